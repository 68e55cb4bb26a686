// The tables of file names the pipeline writes, one per directory. Stages
// that come to write new files extend these tables; nothing else in the
// driver decides what it may delete.
#include "driver/pipeline_files.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "zivid/ext_table.h"
#include "zivid/nfile_os.h"

namespace zarn {
namespace {

// Files of the database directory with fixed names.
constexpr std::string_view kDatabaseNames[] = {
    "project.prj", "stage",  // the driver (and the GUI): input list and resume point
    "status.zarn",           // the stages' status file (switch -*)
    "0.ext",                 // the file layer's extension table
    "all.out", "io.out", "parser.out", "gen.out",  // the file layer's containers
    "COMMON.ZRN",            // zarn.san's paged working store
    "IO.SWP",                // zarn.dan's section swap file
    "$$cflow$$.fls", "$$draft_cflow$$.fls", "$$maxGain_cflow$$.fls",  // saved program models
    "$$cflow$$.swap",        // the program model's statement swap file
};

// Extensions of the numbered database files (0.<ext> and <module>.<ext>) that
// are plain files; every extension of the file layer's table counts as well,
// since such a name is a plain file whenever virtual files are off.
constexpr std::string_view kDatabaseExtensions[] = {
    "src", "ver", "prt",               // zarn.san: joined source, version file, lexemes
    "tm0", "dt0",                      // zarn.dan: statement and region times
    "dpd",                             // the program model's pragma store
    "sps",                             // specification files of the program model
};

// Files of the target directory with fixed names (the Makefile's own name is
// an option and is added by the caller).
constexpr std::string_view kTargetNames[] = {
    "LOAD", "libZARN.a",                               // the profile's runtime files, copied by the driver
    "support.f", "support.o",                          // zarn.gen's support routines
    "master.prj", "worker.prj", "Makefile.cfg",        // zarn.gen's project lists and Makefile settings
    "master", "worker",                                // the programs the generated Makefile builds
    "error.inc", "packet.inc", "split.inc", "warning.inc",      // include files copied by zarn.gen
    "profile.inc", "net.inc", "memory.inc", "conv.inc",         // include files written by zarn.gen
};

// Generated sources numbered from 00: <kind><number>.f, and their objects.
constexpr std::string_view kNumberedKinds[] = {"master", "mstspr", "worker", "wrkspr"};

// Reports, named after the project or a source file: <name>.<EXT>.
constexpr std::string_view kReportExtensions[] = {
    ".PAR",  // zarn.pan: parallelism listing
    ".SCH", ".RES",  // zarn.tan: schedule reports
    ".INF",  // zarn.inf: heaviest levels
    ".PRG",  // zarn.gen: sources with pragma comments
    ".PRF",  // the generated program's time profile
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool isDatabaseExtension(std::string_view extension) {
    for (std::string_view known : kDatabaseExtensions) {
        if (sameIgnoringCase(extension, known)) return true;
    }
    for (std::size_t row = 0; row < ext_rows; ++row) {
        if (sameIgnoringCase(extension, ext_array[row].extension)) return true;
    }
    return false;
}

}  // namespace

bool isDatabaseFileName(const std::string& name) {
    for (std::string_view known : kDatabaseNames) {
        if (sameIgnoringCase(name, known)) return true;
    }
    // A replacement of 0.ext cut short leaves its temporary file.
    if (os_is_replace_temporary(name, "0.ext")) return true;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    return allDigits(std::string_view(name).substr(0, dot)) && isDatabaseExtension(std::string_view(name).substr(dot + 1));
}

bool isTargetFileName(const std::string& name, const std::string& makefileName) {
    if (!makefileName.empty() && name == makefileName) return true;
    for (std::string_view known : kTargetNames) {
        if (name == known) return true;
    }
    const std::string_view text(name);
    for (std::string_view kind : kNumberedKinds) {
        if (!text.starts_with(kind) || text.size() < kind.size() + 4) continue;
        const std::string_view number = text.substr(kind.size(), text.size() - kind.size() - 2);
        const std::string_view suffix = text.substr(text.size() - 2);
        if (number.size() >= 2 && allDigits(number) && (suffix == ".f" || suffix == ".o")) return true;
    }
    for (std::string_view extension : kReportExtensions) {
        if (text.size() > extension.size() && text.ends_with(extension)) return true;
    }
    return false;
}

}  // namespace zarn
