// Efficiency classes and the tests and INI sections of the filter records.
#include "xgui/browse/filters.h"

#include <cmath>
#include <cstdio>

#include "flow/lpf/nodes.h"
#include "xgui/browse/model.h"
#include "core/ini_store.h"

namespace zarn::xgui {

// Decides which modules, levels and statements a browser list leaves out, and loads and saves the
// records that say so. Each Filter_ function copies an item's times and path flags from the model
// into a FilterFacts, and the _Hides tests then work on those plain values. The Read_ and Write_
// functions pass one shared key list through a small reader or writer, and reading ends by forcing
// the time values into range.
double Natural_Log(double x) { return std::log(x); }

// Each test compares the speed-up with a threshold, multiplied out so that gain equal to seq needs
// no division by zero. For N above 1 the thresholds fall from test to test, so the first match is
// the best class and the order matters. With N = 16 they are 5.77, 4 and 2.77: seq 100 and gain 80
// leave 20, 277 > 320 fails, 100 > 80 holds, and the class is High.
Efficiency Efficiency_Class(double seq, double gain, int numProcs) {
    const double n = numProcs;
    const double ln = Natural_Log(n);
    const double par = seq - gain;
    if (ln * seq > par * n) return Efficiency::Extra;
    if (seq > std::sqrt(n) * par) return Efficiency::High;
    if (seq > ln * par) return Efficiency::Medium;
    if (gain > 0) return Efficiency::Low;
    return Efficiency::Inefficient;
}

const char* Efficiency_Word(Efficiency e) {
    switch (e) {
        case Efficiency::Extra:
            return "of EXTRA HIGH efficiency";
        case Efficiency::High:
            return "of HIGH efficiency";
        case Efficiency::Medium:
            return "of MEDIUM efficiency";
        case Efficiency::Low:
            return "of LOW efficiency";
        case Efficiency::Inefficient:
            break;
    }
    return "INEFFICIENT";
}

std::string Efficiency_Label(Efficiency e, const int* numProcs) {
    if (e == Efficiency::Low) return "Low (>1)";
    const char* name = e == Efficiency::Extra ? "Extra high" : e == Efficiency::High ? "High" : "Medium";
    if (numProcs == nullptr) return name;
    const double n = *numProcs;
    // Same thresholds as in Efficiency_Class, so the two must change together. For 16 processors
    // the labels read >5.77, >4.00 and >2.77 times.
    const double threshold = e == Efficiency::Extra ? n / Natural_Log(n) : e == Efficiency::High ? std::sqrt(n)
                                                                                                  : Natural_Log(n);
    char text[64];
    std::snprintf(text, sizeof text, "%s (>%.2f times)", name, threshold);
    return text;
}

bool Efficiency_Hides(const EfficiencyFilter& f, const FilterFacts& item) {
    // No flag set means the efficiency filter is off, not that every class is hidden.
    if (!f.any()) return false;
    // Items without gain go first, since the class alone would not catch them for small N: with 2
    // processors ln N is 0.69, and seq 100 with gain 0 passes 100 > 69.3 as Medium.
    if (item.gain <= 0) return true;
    switch (Efficiency_Class(item.seq, item.gain, item.numProcs)) {
        case Efficiency::Extra:
            return !f.extra;
        case Efficiency::High:
            return !f.high;
        case Efficiency::Medium:
            return !f.medium;
        case Efficiency::Low:
            return !f.low;
        case Efficiency::Inefficient:
            break;
    }
    return true;
}

bool Time_Hides(const TimeFilter& f, const FilterFacts& item) {
    // With percent 25 (2.5%) and a program time of 200, 5000 > seq * 1000 hides items below 5 and
    // keeps one at exactly 5. A program time of 0 hides nothing.
    return f.enable && f.percent * item.programSeq > item.seq * 1000;
}

bool Type_Hides(int type, const FilterFacts& item) {
    // 0 shows everything, 1 to 3 each keep only items with one fact set, and any other number
    // hides every item.
    switch (type) {
        case 0:
            return false;
        case 1:
            return !item.inInhibPath;
        case 2:
            return !item.pragma;
        case 3:
            return !item.worker;
        default:
            return true;
    }
}

bool Kind_Hides(const StatementFilter& f, int savedType) {
    // Here a set flag hides, while the efficiency flags name what stays visible; types other than
    // these three are never hidden by kind.
    switch (savedType) {
        case InsType_parDo:
            return f.parDO;
        case InsType_seqDo:
            return f.seqDO;
        case InsType_notDo:
            return f.block;
        default:
            return false;
    }
}

namespace {
template <class Filter>
bool hides(const Filter& f, const FilterFacts& facts) {
    return Efficiency_Hides(f.efficiency, facts) || Type_Hides(f.type, facts) || Time_Hides(f.time, facts);
}
FilterFacts programFacts(const Model& model) {
    FilterFacts facts;
    facts.programSeq = DynProg_seqTime(model);
    facts.numProcs = DynProg_numProcs(model);
    return facts;
}
}  // namespace

bool Filter_Module(Model& model, Mod* mod, const ModuleFilter& f) {
    FilterFacts facts = programFacts(model);
    facts.seq = DynMod_seqTime(mod);
    facts.gain = DynMod_gain(mod);
    facts.inInhibPath = DynMod_inInhibPath(mod);
    facts.pragma = DynMod_hasUser(mod) || DynMod_inPragPath(mod);
    // Type_Hides reads worker only for type 3, so for other types the lookup is skipped and false
    // changes nothing.
    facts.worker = f.type == 3 && DynMod_hasWrk(model, mod);
    return hides(f, facts);
}

bool Filter_Level(Model& model, Lev* lev, const LevelFilter& f) {
    FilterFacts facts = programFacts(model);
    facts.seq = DynLev_seqTime(lev);
    facts.gain = DynLev_gain(lev);
    facts.inInhibPath = DynLev_inInhibPath(lev);
    facts.pragma = DynLev_isUserPar(lev) || DynLev_inPragPath(lev);
    facts.worker = DynLev_hasWrk(lev);
    return hides(f, facts);
}

bool Filter_Statement(Model& model, Ins* ins, const StatementFilter& f) {
    if (Kind_Hides(f, DynIns_savedType(ins))) return true;
    FilterFacts facts = programFacts(model);
    facts.seq = DynIns_seqTime(ins);
    facts.gain = DynIns_gain(ins);
    facts.inInhibPath = DynIns_inInhibPath(ins);
    facts.pragma = DynIns_inPragPath(ins);
    facts.worker = DynIns_isPar(ins);
    return hides(f, facts);
}

// --- INI sections ---------------------------------------------------------------

namespace {

// Holds references only, so it must not outlive the arguments it is built from.
struct Section {
    IniStore& ini;
    const std::string& path;
    const std::string& section;
    // The present value goes in as the default, which is how a missing key leaves it alone. Any
    // nonzero number reads as true and is written back as 1.
    void read(const char* key, bool& flag) { flag = ini.Get_Ini_Int(path, section, key, flag ? 1 : 0) != 0; }
    void read(const char* key, int& value) { value = ini.Get_Ini_Int(path, section, key, value); }
    void write(const char* key, bool flag) { ini.Set_Ini_Int(path, section, key, flag ? 1 : 0); }
    void write(const char* key, int value) { ini.Set_Ini_Int(path, section, key, value); }
};

// The keys the three kinds share, in their order; `io` reads or writes.
template <class Io, class Filter>
void shared(Io&& io, Filter& f) {
    // One list for both directions keeps loading and saving in step. On writing, Filter deduces to
    // a const record.
    io("TimeEnable", f.time.enable);
    io("TimePercent", f.time.percent);
    io("TimeMinimum", f.time.minimum);
    io("Extra", f.efficiency.extra);
    io("High", f.efficiency.high);
    io("Medium", f.efficiency.medium);
    io("Low", f.efficiency.low);
    io("Type", f.type);
}

// A hand-edited file may hold any number: the scale knows 0 to 1000.
void clampTime(TimeFilter& t) {
    t.percent = std::clamp(t.percent, 0, 1000);
    t.minimum = std::clamp(t.minimum, 0, 1000);
    // Runs after both clamps, so that 0 <= minimum <= percent <= 1000 holds at the end: percent 20
    // with minimum 50 becomes 50.
    t.percent = std::max(t.percent, t.minimum);
}

}  // namespace

void Read_Module_Filter(IniStore& ini, const std::string& path, const std::string& section, ModuleFilter& f) {
    Section s{ini, path, section};
    auto io = [&](const char* key, auto& value) { s.read(key, value); };
    io("HideUndefined", f.hideUndefined);
    io("HideUnused", f.hideUnused);
    shared(io, f);
    clampTime(f.time);
}

void Read_Level_Filter(IniStore& ini, const std::string& path, const std::string& section, LevelFilter& f) {
    Section s{ini, path, section};
    shared([&](const char* key, auto& value) { s.read(key, value); }, f);
    clampTime(f.time);
}

void Read_Statement_Filter(IniStore& ini, const std::string& path, const std::string& section, StatementFilter& f) {
    Section s{ini, path, section};
    auto io = [&](const char* key, auto& value) { s.read(key, value); };
    shared(io, f);
    io("SeqDO", f.seqDO);
    io("ParDO", f.parDO);
    io("Block", f.block);
    clampTime(f.time);
}

void Write_Module_Filter(IniStore& ini, const std::string& path, const std::string& section, const ModuleFilter& f) {
    Section s{ini, path, section};
    // Members arrive as const here, and the values are stored as they stand, without clamping.
    auto io = [&](const char* key, const auto& value) { s.write(key, value); };
    io("HideUndefined", f.hideUndefined);
    io("HideUnused", f.hideUnused);
    shared(io, f);
}

void Write_Level_Filter(IniStore& ini, const std::string& path, const std::string& section, const LevelFilter& f) {
    Section s{ini, path, section};
    shared([&](const char* key, const auto& value) { s.write(key, value); }, f);
}

void Write_Statement_Filter(IniStore& ini, const std::string& path, const std::string& section,
                            const StatementFilter& f) {
    Section s{ini, path, section};
    auto io = [&](const char* key, const auto& value) { s.write(key, value); };
    shared(io, f);
    io("SeqDO", f.seqDO);
    io("ParDO", f.parDO);
    io("Block", f.block);
}

}  // namespace zarn::xgui
