// The tables of file names the pipeline writes, one per directory. Stages
// that come to write new files extend these tables; nothing else in the
// driver decides what it may delete.
#include "core/pipeline_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/stage_table.h"
#include "zivid/trusted_open.h"
#include "zivid/ext_table.h"
#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"

namespace fs = std::filesystem;

namespace zarn {

bool holdsLineBreak(std::string_view name) { return name.find_first_of("\n\r") != std::string_view::npos; }
namespace {

// Files of the database directory with fixed names.
constexpr std::string_view kDatabaseNames[] = {
    ".zarn",                 // the driver's mark of its own directory
    "project.prj", "stage",  // the driver (and the GUI): input list and resume point
    kDatabaseRecordName,     // the files each completed stage left (database_record.h)
    "status.zarn",           // the stages' status file (switch -*)
    "0.ext",                 // the file layer's extension table
    "all.out", "io.out", "parser.out", "gen.out",  // the file layer's containers
    "COMMON.ZRN",            // zarn.san's paged working store
    "IO.SWP",                // zarn.dan's section swap file
    "$$cflow$$.swap",        // the program model's statement swap file
};

// The saved program models (of the normal pass, the draft pass and the
// largest gain).
constexpr std::string_view kModelFileNames[] = {"$$cflow$$.fls", "$$draft_cflow$$.fls", "$$maxGain_cflow$$.fls"};

// Extensions of the numbered database files (0.<ext> and <module>.<ext>) that
// are plain files; every extension of the file layer's table counts as well,
// since such a name is a plain file whenever virtual files are off.
constexpr std::string_view kDatabaseExtensions[] = {
    "src", "ver", "prt",               // zarn.san: joined source, version file, lexemes
    "tm0", "dt0",                      // zarn.dan: statement and region times
    "knc",                             // zarn.dan: loops of a count known when compiled
    "asz",                             // zarn.dan: bytes every call passes to a dummy
    "dpd",                             // the program model's pragma store
    "sps",                             // specification files of the program model
};

// Files of the target directory with fixed names (the Makefile's own name is
// an option and is added by the caller).
constexpr std::string_view kTargetNames[] = {
    ".zarn",                                           // the driver's mark of its own directory
    "LOAD", "libZARN.a",                               // the profile's runtime files, copied by the driver
    "support.f",                                       // zarn.gen's support routines
    "master.prj", "worker.prj", "Makefile.cfg",        // zarn.gen's project lists and Makefile settings
    "error.inc", "packet.inc", "split.inc", "warning.inc",      // include files copied by zarn.gen
    "profile.inc", "net.inc", "memory.inc", "conv.inc",         // include files written by zarn.gen
};

// What the generated Makefile builds besides the objects of the numbered
// sources.
constexpr std::string_view kBuiltNames[] = {"master", "worker", "support.o"};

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
    // Every extension the stage table dates is a file some stage writes, so
    // a database holding one is still the run's own and is removed with it.
    return databaseFileWriters("0." + std::string(extension)).known;
}

// A generated source: <kind><two or more digits>.<suffix>.
bool isNumberedFile(std::string_view text, std::string_view suffix) {
    for (std::string_view kind : kNumberedKinds) {
        if (!text.starts_with(kind) || text.size() < kind.size() + 2 + suffix.size()) continue;
        const std::string_view number = text.substr(kind.size(), text.size() - kind.size() - suffix.size());
        if (allDigits(number) && text.ends_with(suffix)) return true;
    }
    return false;
}

// A file of the target is read to decide whether the run may remove or
// replace it: never through a link, and never waiting on a pipe, either of
// which may stand at the name since the directory was listed.
CheckedFile openTargetFile(const std::string& path) {
    return openCheckedFile(path, OpenRules{TrustedOwner::anyone, false, false});
}

// The comment mark of the tag line a generated file of `name` begins with
// when this version wrote it, though a file of an earlier version may lack
// it: the include files ('C'), the project lists and Makefile.cfg ('#').
// 0 for a name of no such file.
char optionalTagComment(const std::string& name) {
    if (name.ends_with(".inc")) return 'C';
    if (name == "master.prj" || name == "worker.prj" || name == "Makefile.cfg") return '#';
    return 0;
}

// Does the file at `path` begin with the tag line of the comment mark (or
// hold nothing, what a writer stopped before its first byte left)?
bool carriesTag(const std::string& path, char comment) {
    const CheckedFile file = openTargetFile(path);
    return file && isReplaceableGenerated(file.fd.get(), comment);
}

}  // namespace

bool carriesGeneratorTag(const std::string& path, const std::string& name, const std::string& makefileName) {
    char comment = 0;
    if (!makefileName.empty() && name == makefileName) comment = '#';
    if (name == "support.f" || isNumberedFile(name, ".f")) comment = 'C';
    if (comment == 0) return true;
    const CheckedFile file = openTargetFile(path);
    return file && isReplaceableGenerated(file.fd.get(), comment);
}

bool isDatabaseTemporaryName(const std::string& name) {
    return Tmp_isTemporaryName(name) || Tmp_isTemporaryOf(name, kDatabaseRecordName);
}

bool isTargetTemporaryName(const std::string& name, const std::string& makefileName) {
    if (!makefileName.empty() && Tmp_isTemporaryOf(name, makefileName)) return true;
    for (std::string_view finalName : kTemporaryFinalNames) {
        const bool inTarget = finalName == kDirectoryMarkName ||
                              targetFileKind(std::string(finalName), std::string()) != TargetFileKind::none;
        if (inTarget && Tmp_isTemporaryOf(name, finalName)) return true;
    }
    return false;
}

bool isDatabaseFileName(const std::string& name) {
    for (std::string_view known : kDatabaseNames) {
        if (sameIgnoringCase(name, known)) return true;
    }
    for (std::string_view known : kModelFileNames) {
        if (name == known) return true;
    }
    if (isDatabaseTemporaryName(name)) return true;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    return allDigits(std::string_view(name).substr(0, dot)) && isDatabaseExtension(std::string_view(name).substr(dot + 1));
}

TargetFileKind targetFileKind(const std::string& name, const std::string& makefileName) {
    if (!makefileName.empty() && name == makefileName) return TargetFileKind::generated;
    for (std::string_view known : kBuiltNames) {
        if (name == known) return TargetFileKind::built;
    }
    for (std::string_view known : kTargetNames) {
        if (name == known) return TargetFileKind::generated;
    }
    const std::string_view text(name);
    if (isNumberedFile(text, ".f")) return TargetFileKind::generated;
    if (isNumberedFile(text, ".o")) return TargetFileKind::built;
    for (std::string_view extension : kReportExtensions) {
        if (text.size() > extension.size() && text.ends_with(extension)) return TargetFileKind::report;
    }
    return TargetFileKind::none;
}

bool isTargetFileName(const std::string& name, const std::string& makefileName) {
    return targetFileKind(name, makefileName) != TargetFileKind::none;
}

std::optional<FileFingerprint> fingerprintFile(const std::string& path) {
    const CheckedFile file = openTargetFile(path);
    if (!file) return std::nullopt;
    FileFingerprint print;
    const struct stat& info = file.info;
    print.write = FileWrite{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                            static_cast<std::int64_t>(info.st_ctim.tv_sec), static_cast<std::int64_t>(info.st_ctim.tv_nsec),
                            static_cast<std::int64_t>(info.st_mtime)};
    print.hash = 1469598103934665603ull;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(file.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            print.hash = (print.hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        }
        print.size += static_cast<std::uint64_t>(n);
    }
    return print;
}

std::string encodeMark(PipelineDirectory kind, const TargetRecord& record) {
    std::string text = directoryMarkText(kind);
    for (const auto& [name, print] : record) {
        char fields[64];
        std::snprintf(fields, sizeof fields, "%llu %016llx ", static_cast<unsigned long long>(print.size),
                      static_cast<unsigned long long>(print.hash));
        text += fields + name + "\n";
    }
    return text;
}

TargetRecord decodeMarkRecord(const std::string& held) {
    TargetRecord record;
    std::istringstream in(held);
    std::string line;
    std::getline(in, line);  // the mark's own line
    while (std::getline(in, line)) {
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos || second + 1 >= line.size()) continue;
        const std::string size = line.substr(0, first);
        const std::string hash = line.substr(first + 1, second - first - 1);
        if (!allDigits(size) || hash.size() != 16 ||
            hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
            continue;
        }
        FileFingerprint print;
        print.size = std::stoull(size);
        print.hash = std::stoull(hash, nullptr, 16);
        record[line.substr(second + 1)] = print;
    }
    return record;
}

bool listEntries(const std::string& dir, std::vector<DirectoryEntry>& entries) {
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) return false;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) return false;
        const fs::file_status status = it->symlink_status(error);
        if (error) return false;
        entries.push_back({it->path().filename().string(), status.type()});
    }
    if (error) return false;
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return true;
}

TargetVerdict judgeTargetEntry(const std::string& dir, const DirectoryEntry& entry, const TargetRecord& record,
                               const std::string& makefileName) {
    if (entry.kind == fs::file_type::directory) return TargetVerdict::users;
    const bool regular = entry.kind == fs::file_type::regular;
    // The replacement of the mark or of a runtime copy, left by a writer
    // killed on the way.
    if (regular && isTargetTemporaryName(entry.name, makefileName)) return TargetVerdict::pipelines;
    const TargetFileKind kind = targetFileKind(entry.name, makefileName);
    const std::string path = dir + "/" + entry.name;
    // Only a name the pipeline writes is judged by the record: a record
    // line naming any other file (planted, or from a damaged mark) never
    // makes a file of the user's the pipeline's to remove or rename.
    const auto listed = kind == TargetFileKind::none ? record.end() : record.find(entry.name);
    if (listed != record.end() && regular) {
        // Written by the pipeline: the pipeline's while it is still as
        // written, the user's edit when it was changed since.
        return fingerprintFile(path) == listed->second ? TargetVerdict::pipelines : TargetVerdict::mayBeEdited;
    }
    // The user's, or a report of a run that left no record: never touched.
    if (kind == TargetFileKind::none || kind == TargetFileKind::report) return TargetVerdict::users;
    const bool tagged = entry.name == makefileName || entry.name.ends_with(".f");
    // A stage would write through a link, or over the user's own Makefile
    // or source.
    if (!regular || (tagged && !carriesGeneratorTag(path, entry.name, makefileName))) return TargetVerdict::inTheWay;
    // What the generated Makefile builds is made again; a Makefile or
    // source with its generator's tag is a generated one, and so is an
    // include file, a project list or Makefile.cfg that carries it (a run
    // stopped before it recorded them, by a kill or a full disk, left them
    // unlisted). A file of a kind that carries no tag (the runtime copies,
    // the include files copied from the installation, whose record is
    // written before they are) or that lacks it (from an earlier version)
    // may be the user's, written into a target of a run that recorded
    // nothing.
    const char comment = optionalTagComment(entry.name);
    const bool taggedToo = comment != 0 && carriesTag(path, comment);
    return kind == TargetFileKind::built || tagged || taggedToo ? TargetVerdict::pipelines
                                                                : TargetVerdict::mayBeEdited;
}

TargetClearing planTargetClearing(const std::string& dir, const std::string& makefileName) {
    TargetClearing plan;
    std::vector<DirectoryEntry> entries;
    if (!listEntries(dir, entries)) {
        plan.unreadable = true;
        return plan;
    }
    const TargetRecord record = decodeMarkRecord(readMark(dir));
    for (const DirectoryEntry& entry : entries) {
        if (entry.name == kDirectoryMarkName) continue;
        switch (judgeTargetEntry(dir, entry, record, makefileName)) {
            case TargetVerdict::users: break;
            case TargetVerdict::pipelines: plan.remove.push_back(entry.name); break;
            // Kept aside rather than lost.
            case TargetVerdict::mayBeEdited: plan.setAside.push_back(entry.name); break;
            case TargetVerdict::inTheWay: plan.refused = entry.name; return plan;
        }
    }
    return plan;
}

std::vector<std::string> editedTargetFiles(const std::string& dir, const std::string& makefileName) {
    std::vector<std::string> edited;
    std::vector<DirectoryEntry> entries;
    (void)listEntries(dir, entries);
    const TargetRecord record = decodeMarkRecord(readMark(dir));
    for (const DirectoryEntry& entry : entries) {
        // An unlisted file is left to the stage that writes it, as a
        // resumed run always has: the stage before it was killed may have
        // written it without its tag line (an earlier version's).
        if (entry.name == kDirectoryMarkName || record.count(entry.name) == 0) continue;
        if (judgeTargetEntry(dir, entry, record, makefileName) == TargetVerdict::mayBeEdited)
            edited.push_back(entry.name);
    }
    return edited;
}

std::string asideNameFor(const std::string& dir, const std::string& name) {
    for (int n = 0;; ++n) {
        const std::string candidate = name + ".edited" + (n == 0 ? "" : std::to_string(n));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(dir + "/" + candidate, error))) return candidate;
    }
}

bool keepTargetFilesAside(const std::string& dir, const std::vector<std::string>& names,
                          std::vector<std::pair<std::string, std::string>>& keptAside, std::string& failed) {
    for (const std::string& name : names) {
        const std::string aside = asideNameFor(dir, name);
        if (os_rename((dir + "/" + name).c_str(), (dir + "/" + aside).c_str()) != 0) {
            failed = dir + "/" + name;
            return false;
        }
        keptAside.emplace_back(name, aside);
    }
    return true;
}

TargetRecord targetFingerprints(const std::string& dir, const std::string& makefileName) {
    TargetRecord prints;
    std::vector<DirectoryEntry> entries;
    (void)listEntries(dir, entries);
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind != fs::file_type::regular || entry.name == kDirectoryMarkName ||
            !isTargetFileName(entry.name, makefileName)) {
            continue;
        }
        if (const auto print = fingerprintFile(dir + "/" + entry.name)) prints[entry.name] = *print;
    }
    return prints;
}

namespace {

// Replaces the target's mark with `record` below its line. Replaced whole,
// so that a writer killed on the way never leaves a target without its
// mark, through a temporary made exclusively: the target may be a directory
// others can write, and a link planted at a name that could be guessed
// would be written through.
bool writeTargetRecord(const std::string& dir, const TargetRecord& record, std::string& failed) {
    const std::string mark = dir + "/" + std::string(kDirectoryMarkName);
    const std::string text = encodeMark(PipelineDirectory::target, record);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (os_replace_file(mark, std::span(bytes, text.size()), os_default_file_mode()) != 0) {
        failed = mark;
        return false;
    }
    return true;
}

}  // namespace

bool recordTargetFiles(const std::string& dir, const std::string& makefileName, const TargetRecord& before,
                       std::string& failed) {
    const std::string held = readMark(dir);
    if (!isMark(held, PipelineDirectory::target)) return true;
    const TargetRecord record = decodeMarkRecord(held);
    TargetRecord updated;
    for (const auto& [name, print] : targetFingerprints(dir, makefileName)) {
        const auto old = before.find(name);
        // Written since `before`, with new bytes or the same: a file a killed
        // run wrote before it could record it is the pipeline's once the
        // resumed step writes it again.
        if (old == before.end() || !(old->second == print) || old->second.write != print.write) {
            updated[name] = print;
        } else if (const auto listed = record.find(name); listed != record.end()) {
            updated[name] = listed->second;
        }
    }
    if (updated == record) return true;
    return writeTargetRecord(dir, updated, failed);
}

bool recordTargetFile(const std::string& dir, const std::string& name, const FileFingerprint& print,
                      std::optional<FileFingerprint>& previous, std::string& failed) {
    const std::string held = readMark(dir);
    if (!isMark(held, PipelineDirectory::target)) return true;
    TargetRecord record = decodeMarkRecord(held);
    const auto listed = record.find(name);
    previous = listed == record.end() ? std::nullopt : std::optional(listed->second);
    if (previous == print) return true;
    record[name] = print;
    return writeTargetRecord(dir, record, failed);
}

bool recordComingFiles(const std::string& dir, const TargetRecord& coming, std::string& failed) {
    const std::string held = readMark(dir);
    if (!isMark(held, PipelineDirectory::target)) return true;
    TargetRecord record = decodeMarkRecord(held);
    const TargetRecord old = record;
    for (const auto& [name, print] : coming) record[name] = print;
    if (record == old) return true;
    return writeTargetRecord(dir, record, failed);
}

bool restoreTargetRecord(const std::string& dir, const std::string& name,
                         const std::optional<FileFingerprint>& previous, std::string& failed) {
    const std::string held = readMark(dir);
    if (!isMark(held, PipelineDirectory::target)) return true;
    TargetRecord record = decodeMarkRecord(held);
    if (previous)
        record[name] = *previous;
    else
        record.erase(name);
    return writeTargetRecord(dir, record, failed);
}

}  // namespace zarn
