// The schedule reports of a scheduled program model: <project>.SCH, the
// schedule of the level-parallel form with the sequential and parallel time
// of every level and instruction, and <project>.RES, in which only what was
// chosen for parallel execution shows parallel times. One layout serves
// both, and the information collector reads .SCH by its fixed texts and
// columns, so every text below is part of the format.
#pragma once

#include <ctime>
#include <string>


namespace zarn {

struct Ins;
struct Lev;
struct Mod;
struct Prog;

// Writes <tgDir>/<project name>.RES (isRes 1) or .SCH (isRes 0).
void Lpf_wrtReport(Prog* prog, int isRes);
// The report's path in the target directory.
std::string Lpf_reportPath(const Prog* prog, int isRes);

// The steps of the report, each appending to the text of the report.
void Lpf_wrtReportHead(Prog* prog, std::string& out, int isRes);
void Lpf_wrtReportMod(Prog* prog, std::string& out, Mod* mod);
void Lpf_wrtReportLev(Prog* prog, std::string& out, Lev* lev, int isRes);
void Lpf_wrtReportFile(Prog* prog, std::string& out, Ins* ins, int isRes);
void Lpf_wrtReportIns(Prog* prog, std::string& out, Ins* ins, int isRes);
// The levels kept sequential for want of loop counts the program does not
// state, each with those loops (nothing when there is none).
void Lpf_wrtReportUnstated(Prog* prog, std::string& out);

// The clock of the head's date and time (UTC) in the run in use; time()
// unless a test sets another. Returns the previous one.
using ReportClock = std::time_t (*)();
ReportClock Lpf_setReportClock(ReportClock clock);

}  // namespace zarn
