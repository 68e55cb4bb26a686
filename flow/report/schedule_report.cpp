// The writer of the schedule reports .SCH and .RES: the head with the
// program's times, then per module a banner and, for every level worth
// showing, the level's line followed by the lines of its instructions, with
// a banner wherever the source file changes.
#include "flow/report/schedule_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/berror.h"
#include "base/libpath.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/count_reach.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/stat.h"
#include "flow/support/progress.h"
#include "formats/parallel/report_markers.h"
#include "zivid/formatted.h"

namespace zarn {

namespace {

std::time_t systemClock() { return std::time(nullptr); }

// A run's report state: its clock, and the source file and report kind of
// the last file banner (a file's banner is written once in a row).
struct ReportState : RunPart {
    ReportClock clock = systemClock;
    const File* bannerFile = nullptr;
    // -1 is no report kind, so the first instruction reported in a run gets a banner even when its
    // file pointer is null, like bannerFile.
    int bannerKind = -1;
};

// A null prog means the run in use on this thread. There must be one then, since Run_current
// aborts without it.
ReportState& reportState(const Prog* prog) { return Run_of(prog).part<ReportState>(); }

// The rule under the head and at the end.
std::string rule() { return std::string(kSchRuleWidth, kSchRuleChar); }
const char* const dynamicTail = "_______________";

// The model counts time in ticks. A missing options record, or a unit of zero or less, falls back
// to the default: 500 ticks at 1000 per second give 0.5.
double seconds(double ticks) {
    const Env* env = Env_current();
    double unit = env && env->TICKS_PER_SECOND > 0 ? env->TICKS_PER_SECOND : Env_defaultTicksPerSecond();
    return ticks / unit;
}

bool isExtended(int isRes) { return Env_isSwt(isRes ? EnvSwt_lrExtended : EnvSwt_lsExtended) != 0; }

// A node's share of the program's speed-up, in per cent.
double shareOf(const LB* lb, const Prog* prog) {
    // The program's time is the divisor, so it must be positive. A gain of 50 ticks in a program
    // of 200 gives 25 per cent.
    if (lb->seqTime == 0 || !(prog->seqTime > 0)) return 0;
    return lb->gain / prog->seqTime * 100;
}

// The count is signed because callers pass differences; a negative one must not reach the cast,
// where it would become a huge size.
void repeat(std::string& out, char c, long n) {
    if (n > 0) out.append(static_cast<std::size_t>(n), c);
}

// The times and verdict columns of a level's or an instruction's row, so
// that both stand under the same heads: the sequential time, then the
// parallel time and the share, then "PAR" or "seq". An empty node has no
// times; in .RES a node whose parallelism the user asked for has no
// estimate, and one that was not chosen for parallel execution shows no
// parallel time.
void appendRowTimes(std::string& out, const Prog* prog, const LB* lb, bool empty, int isRes, bool userPar,
                    bool parallel) {
    // 32 blanks equal what the other paths put before the verdict, 12 characters of sequential
    // time and 20 of parallel time and share, so the verdict stays in its column.
    if (empty) {
        repeat(out, ' ', 32);
        out.append("seq");
        return;
    }
    appendFormatted(out, " %8.2e   ", seconds(lb->seqTime));
    if (isRes && userPar) {
        repeat(out, ' ', 20);
        out.append("PAR");
        return;
    }
    // The parallel time is the sequential time less the gain. The 20 blanks match the two figures
    // with their gaps: 8 + 2 + 9 + 1.
    if (isRes && !parallel) repeat(out, ' ', 20);
    else appendFormatted(out, "%8.2e  %-+9.0f ", seconds(lb->seqTime - lb->gain), shareOf(lb, prog));
    out.append(parallel ? "PAR" : "seq");
}

const char* placeWord(int place) {
    switch (place) {
    case LBPlace_toMst: return "master  ";
    case LBPlace_toWrk: return "WORKER";
    case LBPlace_mixed: return "WRK+mst ";
    default: return "unused  ";
    }
}

}  // namespace

// Changes the clock of the run in use only. A null clock brings back the system clock, and the
// returned one can be passed in again later.
ReportClock Lpf_setReportClock(ReportClock clock) {
    ReportState& state = reportState(nullptr);
    ReportClock previous = state.clock;
    state.clock = clock ? clock : systemClock;
    return previous;
}

std::string Lpf_reportPath(const Prog* prog, int isRes) {
    const Env* env = Env_current();
    Path* path = Path_new_ddfe("", env ? Str_s(&env->tgDir) : "", Str_s(&prog->prj->name), isRes ? ".RES" : ".SCH");
    std::string text = path ? Path_merge(path) : "";
    Path_del(path);
    return text;
}

void Lpf_wrtReportHead(Prog* prog, std::string& out, int isRes) {
    const Env* env = Env_current();
    std::time_t now = reportState(prog).clock();
    if (now == static_cast<std::time_t>(-1)) berror(ErrSystem, "time");
    std::tm utc{};
    gmtime_r(&now, &utc);
    bool dynamic = is1src() != 0;
    double S = seconds(prog->seqTime);
    double P = seconds(prog->seqTime - prog->gain);
    long numProcs = env ? env->numProcs : 0;
    const char* scheme = dynamic ? "dynamic (SPMD)" : is2src() ? "flow" : "";

    std::string speedup;
    // S / numProcs above P means a speed-up greater than the number of processors. With S = 8, P =
    // 1.5 and 4 processors, 2 exceeds 1.5 and .RES gives no figure; .SCH gives one in any case.
    // The division is in floating point, so a count of 0 does not trap.
    if (isRes && (S / static_cast<double>(numProcs) > P || prog->hasPrag)) {
        speedup = "unknown (program has pragmas)";
    } else {
        // A program without time, or one whose parallel time would be
        // nothing, has no speed-up to show: 1 and 0 per cent, not a division
        // by zero.
        double ratio = P > 0 ? S / P : 1;
        // The percentage is the part of the sequential time saved: S = 10 and P = 4 give the ratio
        // 2.5 and 60 per cent.
        double percent = S > 0 ? (S - P) / S * 100 : 0;
        appendFormatted(speedup, "%-+8.3f (%-+4.0f%%)", ratio, percent);
    }
    // The first and last piece lengthen the two rules, the middle three head the broadcast
    // columns. Left empty, they let the other schemes use the same format.
    const char* tail[5] = {"", "", "", "", ""};
    if (dynamic) {
        tail[0] = dynamicTail;
        tail[1] = "Bcast    Bcast";
        tail[2] = "gain     size";
        tail[3] = "(sec.)   (bytes)";
        tail[4] = dynamicTail;
    }
    // The arguments must keep the order of the format, the tail pieces interleaved with the rules
    // at the end. Both titles are 49 characters long, which keeps the box's right wall in line.
    // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 124 prints as 24.
    appendFormatted(out,
        "\n"
        "  +---------------------------------------------------------------------+\n"
        "  |                                                                     |\n"
        "  |           %s         |\n"
        "  |                                                                     |\n"
        "  +---------------------------------------------------------------------+\n"
        "\n"
        "                          %s %s\n"
        "                             date: %02d/%02d/%02d\n"
        "                             time: %02d:%02d:%02d\n"
        "\n"
        "       estimated  %s %9.3e (sec.)\n"
        "       number of nodes in network: %ld\n"
        "       estimated  parallel   time: %9.3e (sec.)\n"
        "       scheme   of  parallelizing: %s\n"
        "       project  has  user  pragma: %s\n"
        "\n"
        "                          speedup: %s\n"
        "\n"
        "%s%s\n"
        "\n"
        "        Line   Type       N    Sequence   Parallel  Part of  Result  Place   %s\n"
        "      +-begin           parts    time       time    general                  %s\n"
        "      |                         (sec.)     (sec.)   speedup                 %s\n"
        "      +-[end]                                         (%%)\n"
        "%s%s\n",
        isRes ? "Results of time scheduling of Level Parallel Form"
              : "        Scheduling of Level Parallel Form        ",
        kSchProjectLabel, Str_s(&prog->prj->name), utc.tm_mon + 1, utc.tm_mday, utc.tm_year % 100, utc.tm_hour, utc.tm_min,
        utc.tm_sec, kSchSequentialTimeLabel, S, numProcs, P, scheme, prog->hasPrag ? "yes" : "no", speedup.c_str(),
        rule().c_str(), tail[0], tail[1], tail[2], tail[3], rule().c_str(), tail[4]);
}

void Lpf_wrtReportMod(Prog* prog, std::string& out, Mod* mod) {
    const char* name = Mod_name(mod, prog);
    long n = static_cast<long>(std::strlen(name));
    const char* text = "";
    // Parallelism is tested first, so a module that is unused and also has no parallel level gets
    // the first text. If neither holds, the text stays empty.
    if (!Mod_hasParLev(mod, prog)) text = "has no massive parallelism";
    else if (Vec_bit(&prog->isUnusedMod, static_cast<std::uint32_t>(mod->num))) text = "is not used";
    out.append("\n\n       +-");
    repeat(out, '-', n);
    out.append("-+\n");
    appendFormatted(out, "%s %s | %s", kSchModuleMark, name, text);
    out.append("\n       +-");
    repeat(out, '-', n);
    out.append("-+\n");
}

// The level must have its lb, which is read without a test. The verdict follows LBFlag_par, except
// that an empty level reads seq and, in .RES, a level the user made parallel reads PAR without a
// part count.
void Lpf_wrtReportLev(Prog* prog, std::string& out, Lev* lev, int isRes) {
    const LB* lb = lev->lb.get();
    bool userPar = Lev_isUserPar(lev) != 0;
    bool par = LB_isFlag(lb, LBFlag_par) != 0;
    out.append("\n  ");
    out.append(kSchLevelMark);
    out.append("::::::::::::::::: ");
    if (isRes && userPar) out.append("    ");
    else appendFormatted(out, "%-4ld", static_cast<long>(lb->numParts));
    appendRowTimes(out, prog, lb, Lev_isEmpty(lev) != 0, isRes, userPar, par);
    // The twelve blanks pass over the place column, which a level's line does not fill: four
    // blanks and a word of eight such as "master  ".
    if (is1src() && lev->bcastSize != 0)
        appendFormatted(out, "            %8.2e %ld", seconds(lev->bcastGain), static_cast<long>(lev->bcastSize));
    out.append("\n");
}

void Lpf_wrtReportFile(Prog* prog, std::string& out, Ins* ins, int isRes) {
    const File* file = Prog_fileOfLine(prog, static_cast<std::int32_t>(ins->start));
    ReportState& state = reportState(prog);
    // Files are compared by address. The kind is compared too, so .RES opens with its own banner
    // even when .SCH ended in the same file.
    if (file == state.bannerFile && isRes == state.bannerKind) return;
    state.bannerFile = file;
    state.bannerKind = isRes;
    const char* name = file ? Str_s(&file->name) : "";
    long n = static_cast<long>(std::strlen(name));
    long width = is1src() ? 92 : 77;
    out.append("     #=");
    repeat(out, '=', n);
    out.append("=#");
    appendFormatted(out, "\n%s %s # ", kSchFileMark, name);
    // The filler shrinks as the name grows: at width 77 a name of 6 characters leaves 62, and from
    // 68 characters on repeat() writes none.
    repeat(out, '=', width - n - 9);
    out.append("\n     #=");
    repeat(out, '=', n);
    out.append("=#\n");
}

void Lpf_wrtReportIns(Prog* prog, std::string& out, Ins* ins, int isRes) {
    HeldStat stat(prog, ins);
    // An instruction whose stat cannot be had is left out of the report without a message.
    if (!stat) return;
    const LB* lb = ins->lb.get();
    bool empty = !Node_isEstimated(ins);
    bool loopWrk = Ins_wtype(ins) == InsWType_loopWrk;
    bool user = Ins_utype(ins) != InsUType_undef;
    // What .RES shows as parallel without times: a user's parallel pragma,
    // not a SEQDO, which keeps its loop sequential.
    bool userPar = user && Ins_utype(ins) != InsUType_userSeqDo;

    // A loop takes three lines, and its columns continue after the one with its end; without a dol
    // the end prints as 0. Both forms put the line number in columns 9 to 14, so what follows
    // lines up.
    if (Ins_type(ins) != InsType_notDo) {
        long endLine = stat->dol ? static_cast<long>(Prog_oriLine(prog, stat->dol->end)) : 0;
        appendFormatted(out, "      +-%-6ld\n      |\n      +-%-6ld", static_cast<long>(stat->oriStart), endLine);
    } else {
        appendFormatted(out, "        %-6ld", static_cast<long>(stat->oriStart));
    }

    if (empty) {
        long parts = !isRes || loopWrk ? static_cast<long>(lb->numParts) : 1;
        appendFormatted(out, " %.10s %-4ld", InsType_reportWord(Ins_savedType(ins)), parts);
    } else if (user) {
        appendFormatted(out, " %.10s %-4s", InsUType_reportWord(Ins_utype(ins)),
                       Ins_split(ins) == InsSplit_ontoProc ? "#wrk" : "    ");
    } else {
        const std::string parts = !isRes || loopWrk ? Stat_partsText(stat.get()) : "1";
        appendFormatted(out, " %.10s %-4s", InsType_reportWord(Ins_savedType(ins)), parts.c_str());
    }

    appendRowTimes(out, prog, lb, empty, isRes, userPar, loopWrk);
    appendFormatted(out, "    %s", placeWord(LB_place(lb)));
    if (is1src() && stat->bcastSize != 0)
        appendFormatted(out, "%8.2e %ld", seconds(stat->bcastGain), static_cast<long>(stat->bcastSize));
    out.append("\n");
}

// The loops whose guessed counts carry the estimated time, with that time.
void Lpf_wrtReportEstimateLoops(Prog* prog, std::string& out) {
    const std::vector<std::int32_t> loops = Prog_estimateLoops(prog);
    if (loops.empty()) return;
    appendFormatted(out,
                    "\n  The estimated times rest on the guessed counts of these loops, each\n"
                    "  %g %% of the sequential time or more. Give each count with a pragma\n"
                    "  C$ZARN DO REPEATED(n) too (zarn -pio writes the patterns):\n\n",
                    kEstimateShare * 100);
    for (std::int32_t line : loops) {
        HeldStat stat(prog, line);
        const double time = stat ? Stat_time(stat.get()) : 0;
        appendFormatted(out, "      %s (%8.2e sec.)\n", Prog_loopText(prog, line).c_str(), seconds(time));
    }
}

void Lpf_wrtReportUnstated(Prog* prog, std::string& out) {
    const std::vector<UnstatedLevel> levels = Prog_unstatedLevels(prog);
    // The estimate section is written on both paths, after the list of levels when there is one.
    if (levels.empty()) {
        Lpf_wrtReportEstimateLoops(prog, out);
        return;
    }
    out.append("\n  Kept sequential: the gain of these levels rests on loop counts the\n"
               "  program does not state. Give each count with a pragma\n"
               "  C$ZARN DO REPEATED(n) after the loop's DO statement (zarn -pio writes\n"
               "  the patterns):\n");
    for (const UnstatedLevel& level : levels) {
        File* file = nullptr;
        std::int32_t line = 0;
        Prog_oriPos(prog, static_cast<std::int32_t>(level.lev->start), &file, &line);
        appendFormatted(out, "\n    level at line %ld in file %s (%s, %8.2e sec.):\n", static_cast<long>(line),
                        file ? Str_s(&file->name) : "?", Mod_name(level.mod, prog), seconds(level.lev->lb->seqTime));
        for (std::int32_t loop : level.loops) appendFormatted(out, "      %s\n", Prog_loopText(prog, loop).c_str());
    }
    Lpf_wrtReportEstimateLoops(prog, out);
}

void Lpf_wrtReport(Prog* prog, int isRes) {
    if (!Prog_check(prog)) return;
    std::string path = Lpf_reportPath(prog, isRes);
    // The file is opened before any text is built, so a path that cannot be opened costs no work
    // and ends the report here.
    FS* fs = FS_open(path.c_str(), "w");
    if (!FS_isOpen(fs)) {
        FS_close(&fs);
        return;
    }
    Mes_progress(prog, isRes ? MesProgress_writingLpf : MesProgress_writingSch);
    std::string text;
    Lpf_wrtReportHead(prog, text, isRes);
    bool extended = isExtended(isRes);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        Lpf_wrtReportMod(prog, text, mod);
        // The return leaves only the callback: an unused module gets its banner and nothing more,
        // and the next module follows.
        if (Vec_bit(&prog->isUnusedMod, static_cast<std::uint32_t>(mod->num))) return;
        Own<LpfI, LpfI_del> li(LpfI_new(prog, LpfI_subtree, mod));
        // The iterator walks the module's whole subtree and nodes other than levels are passed
        // over. Instructions are reached through their level below, which keeps their rows under
        // its line.
        while (li && LpfI_cont(li.get())) {
            Obj* node = LpfI_tnext(li.get());
            if (node->isA != LevClass) continue;
            auto* lev = static_cast<Lev*>(node);
            if (!Lev_hasPar(lev) && !extended) continue;
            Lpf_wrtReportLev(prog, text, lev, isRes);
            // The file banner has to come before the row it introduces. The children are cast to
            // Ins without a test.
            Node_forEachChild(lev, false, [&](Obj* ins) {
                Lpf_wrtReportFile(prog, text, static_cast<Ins*>(ins), isRes);
                Lpf_wrtReportIns(prog, text, static_cast<Ins*>(ins), isRes);
            });
        }
    });
    text.append("\n");
    text.append(rule());
    if (is1src()) text.append(dynamicTail);
    text.append("\n");
    Lpf_wrtReportUnstated(prog, text);
    FS_write(fs, text.data(), text.size());
    FS_close(&fs);
}

}  // namespace zarn
