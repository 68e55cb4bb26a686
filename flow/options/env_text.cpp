// The about and usage texts of the programs that hold the program model.
#include <cstdio>
#include <cstring>
#include <string>

#include "flow/options/env.h"
#include "flow/support/pager.h"

namespace zarn {

namespace {

// Prints the module information and the option list. Env_about writes straight to standard output,
// while Env_showUsage collects its text in a PageStream and shows it once all of it has been
// accepted. Both return to their caller; Env_usage is the variant that ends the program after the
// list. The option list is laid out from a table whose texts carry their own line breaks.
struct UsageEntry {
    const char* option;
    const char* lines;  // the lines of the text, separated by '\n'
};

// Entries are printed in this order and are only text: the parser does not read them, so a new
// option needs its own branch there as well. Neither string may be null, and a '\n' belongs
// between lines, not at the end, where it would add an empty one.
const UsageEntry usageEntries[] = {
    {"-?", "for help;"},
    {"-about", "module information;"},
    {"-npN", "N is used number of processors in network;"},
    {"-npmN", "N is max number of processors in network (default 1024);"},
    {"-Fc<comp>", "FORTRAN compiler to be used for parallel program compilation\n(f77 by default);"},
    {"-m<path>", "directory for ZARN database files;"},
    {"-tg<path>", "target directory;"},
    {"-f", "DAVA turned off;"},
    {"-an", "analyze only and generate full information;"},
    {"-pio[e][f]", "generate a copy of the user's program with pragma patterns\n[extended][in frame];"},
    {"-Pn<n>", "generate user's program with pragmas for <n> heaviest levels;"},
    {"-Pp<p>",
     "generate user's program with pragmas for levels\nhaving weight at least of <p> percentages ( -Pp20 or -Pp0.7 );"},
    {"-tm[p][s][i]",
     "insert time profiling statements in text of parallel programs;\np = for print on stdout;\ns = save in file "
     "<project>.PRF;\ni = print integral time. Set default for p and s;"},
    {"-cb", "insert ZARN comments in text of parallel programs;"},
    {"-cu", "save user comments in text of parallel programs;"},
    {"-vm", "run-time visualisation of module processing;"},
    {"-vw", "run-time visualisation of workers processing;"},
    {"-FS<path>", "get path to system time profiling file fun.std\n($ZARN/fun.std by default);"},
    {"-FU<path>", "get path to user time profiling file fun.usr file;"},
    {"-BL<path>", "get path to ZARN low-level library\n($ZARN/libZARN.a by default);"},
    {"-ds[-]", "turn on [turn off] dynamic splitting of parallel loops\n(turn on by default);"},
    {"-nods", "-ds-;"},
    {"-psX", "X is maximum packet size of transferred data in Kb.\n(Default is 4 Kbytes);"},
    {"-iosX", "X is size of I/O buffer for data transfer in Kb.\n(Default is 65 Kbytes);"},
    {"-im", "insert IMPLICIT NONE statement in each module."},
    {"-1[2]sf",
     "generate parallel Fortran sources in accordance with\nDYNAMIC (SPMD) [FLOW] model\n(an automatic model "
     "choice by default);"},
    {"-shmem", "generate FORTRAN sources for shared memory machine."},
    {"-swap", "use internal swapping of 1/2  tdu gnRAM;"},
    {"-rpdt<n>",
     "repeat data transfer <n> times for every data packet.\nUseful for measuring of data transfer times. (Default "
     "is 1);"},
    {"-MessageList", "print message list."},
};

}  // namespace

void Env_about() {
    std::printf("%s %s\n", Env_programName(), Env_version);
    std::printf("%s\n", Env_notice);
    std::printf("\n");
    std::printf("        FACILITY: %s\n", "Parallel programs generator.");
    std::printf("         PURPOSE: %s\n", "Generation parallel programs.");
    std::printf("         AUTHORS: %s\n", "the ZARN developers");
    std::printf("   CREATION DATE: Jun  6 1992\n");
    std::printf("   REVISION DATE: Nov 18 1993\n");
    std::printf("COMPILATION DATE: %s\n", "Oct 20 2006");
    std::printf("           USAGE: %s <fiErrCode_name> [-<options>]\n", Env_programName());
    // The option parser ends the program right after this call, so the text is pushed out here and
    // does not depend on how that exit treats open streams.
    std::fflush(stdout);
}

void Env_showUsage() {
    PageStream* ps = PageStream_new(1, 25);
    // A page the stream cannot take has been reported by it; the rest of
    // the text would fail the same way, so the text ends there.
    bool ok = PageStream_printf(ps, "%s %s\nUsage : %s [<options>]\n\n", Env_programName(), Env_version,
                                Env_programName()) &&
              PageStream_puts(ps, "Available options:\n");
    for (const UsageEntry& entry : usageEntries) {
        // Walks the text by pointer: each round takes the part up to the next '\n' and moves past
        // it, and the last part, which has none, sets the pointer to null and ends the loop.
        const char* text = entry.lines;
        bool first = true;
        while (text) {
            const char* newline = std::strchr(text, '\n');
            std::string line = newline ? std::string(text, static_cast<std::size_t>(newline - text)) : text;
            if (first) {
                std::string option = entry.option;
                // Pads the option to 11 columns, so that 4 blanks, 11 columns and "= " put the
                // text at column 17, the indent of the continuation lines. "-m<path>" has 8
                // characters and gets 3 blanks. An option of 11 or more, such as "-tm[p][s][i]"
                // with 12, gets one blank and pushes its first line to the right.
                option += option.size() < 11 ? std::string(11 - option.size(), ' ') : std::string(" ");
                ok = ok && PageStream_printf(ps, "    %s= %s\n", option.c_str(), line.c_str());
            } else {
                ok = ok && PageStream_printf(ps, "%17s%s\n", "", line.c_str());
            }
            first = false;
            text = newline ? newline + 1 : nullptr;
        }
    }
    // The pager reports a write that fails; nothing is left to do then.
    if (ok) static_cast<void>(PageStream_show(ps));
    // Reached whether or not the text was accepted, so the stream made above is released on both
    // paths.
    PageStream_del(ps);
}

void Env_usage() {
    Env_showUsage();
    normalExitWithCode(0);
}

}  // namespace zarn
