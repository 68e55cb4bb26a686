// Efficiency classes of modules, levels and statements for N processors, and
// the filter records every list of the browsers owns: by efficiency class,
// by type, by share of the program's time and, for statements, by kind.
// No X here; the dialogs that edit the records are in filter_dialogs.cpp.
#pragma once

#include <functional>
#include <string>

namespace zarn {
class IniStore;
struct Mod;
struct Lev;
struct Ins;
}  // namespace zarn

namespace zarn::xgui {

class Model;

enum class Efficiency { Extra, High, Medium, Low, Inefficient };

// The natural logarithm, under a name of its own (the C library's log2 is
// the base-2 one).
double Natural_Log(double x);

// The class of an item of sequential time seq and gain for numProcs
// processors: its speed-up seq / (seq - gain) above N / ln N, sqrt N, ln N
// or 1, tested without dividing.
Efficiency Efficiency_Class(double seq, double gain, int numProcs);
// "of EXTRA HIGH efficiency", ... "INEFFICIENT".
const char* Efficiency_Word(Efficiency e);
// The labels of the filter dialog's efficiency toggles; the thresholds only
// while a program (and so N) is known.
std::string Efficiency_Label(Efficiency e, const int* numProcs);

struct TimeFilter {
    bool enable = false;
    int percent = 0;  // tenths of a percent, 0 to 1000
    int minimum = 0;  // the scale's lowest value; while not 0, enable stays as it is
};

struct EfficiencyFilter {
    bool extra = false, high = false, medium = false, low = false;
    bool any() const { return extra || high || medium || low; }
};

struct ModuleFilter {
    bool programModules = false;  // the main window's module pane's own record
    bool hideUndefined = false;   // kept with the record; no test reads them
    bool hideUnused = false;
    TimeFilter time;
    EfficiencyFilter efficiency;
    int type = 0;
    std::function<void()> refresh;
};

struct LevelFilter {
    TimeFilter time;
    EfficiencyFilter efficiency;
    int type = 0;
    std::function<void()> refresh;
};

struct StatementFilter {
    TimeFilter time;
    EfficiencyFilter efficiency;
    int type = 0;
    bool parDO = false, seqDO = false, block = false;  // a set flag hides that kind
    std::function<void()> refresh;
};

// What the tests of a filter read of an item.
struct FilterFacts {
    double seq = 0;
    double gain = 0;
    double programSeq = 0;
    int numProcs = 0;
    bool inInhibPath = false;
    bool pragma = false;  // modules: user-typed or on a pragma path; levels: user-parallel or on one
    bool worker = false;  // modules and levels: worker code; statements: parallel
};

bool Efficiency_Hides(const EfficiencyFilter& f, const FilterFacts& item);
bool Time_Hides(const TimeFilter& f, const FilterFacts& item);
bool Type_Hides(int type, const FilterFacts& item);
// Whether the kind flags hide an instruction of this savedType.
bool Kind_Hides(const StatementFilter& f, int savedType);

// True when the filter hides the item of the loaded model.
bool Filter_Module(Model& model, Mod* mod, const ModuleFilter& f);
bool Filter_Level(Model& model, Lev* lev, const LevelFilter& f);
bool Filter_Statement(Model& model, Ins* ins, const StatementFilter& f);

// INI sections of the records; a missing key keeps the record's value.
void Read_Module_Filter(IniStore& ini, const std::string& path, const std::string& section, ModuleFilter& f);
void Read_Level_Filter(IniStore& ini, const std::string& path, const std::string& section, LevelFilter& f);
void Read_Statement_Filter(IniStore& ini, const std::string& path, const std::string& section, StatementFilter& f);
void Write_Module_Filter(IniStore& ini, const std::string& path, const std::string& section, const ModuleFilter& f);
void Write_Level_Filter(IniStore& ini, const std::string& path, const std::string& section, const LevelFilter& f);
void Write_Statement_Filter(IniStore& ini, const std::string& path, const std::string& section,
                            const StatementFilter& f);

}  // namespace zarn::xgui
