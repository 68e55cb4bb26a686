// Sorting and row texts of the module, level and statement list panes.
#include "xgui/browse/rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

#include "flow/lpf/nodes.h"
#include "xgui/browse/model.h"
#include "zivid/formatted.h"

namespace zarn::xgui {
namespace {

// Descending, with a value that is no number after every number, so the
// order stays a strict weak one whatever a damaged model holds.
int descending(double a, double b) {
    // A NaN compares neither less nor greater than anything, so without these two tests it would
    // count as equal to both 5 and 3 while 5 still sorts before 3, and std::sort may not be given
    // such an order. With them 5, NaN, 3 sorts as 5, 3, NaN, and two NaNs are equal.
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    if (aNan || bNan) return aNan == bNan ? 0 : (aNan ? 1 : -1);
    return a > b ? -1 : a < b ? 1 : 0;
}
int ascending(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }
// strcmp may return a number of any size, so the result is cut to -1, 0 or 1 like that of the
// other two rules. Capitals sort before small letters, as the bytes do.
int bytes(const std::string& a, const std::string& b) {
    const int c = std::strcmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
// A time of 0 is divided as 1, so gain 3 over time 0 gives 3, while gain 1 over time 4 gives 0.25.
double gainShare(double seq, double gain) { return gain / (seq == 0 ? 1.0 : seq); }

// A key read once per item, compared by the mode's rule.
using Key = std::variant<std::string, long, double>;
// The type held by the key picks the direction: text and long ascend, double descends. Both keys
// must come from the same mode, since std::get throws std::bad_variant_access when b holds another
// type than a.
int compareKeys(const Key& a, const Key& b) {
    if (const auto* s = std::get_if<std::string>(&a)) return bytes(*s, std::get<std::string>(b));
    if (const auto* l = std::get_if<long>(&a)) return ascending(*l, std::get<long>(b));
    return descending(std::get<double>(a), std::get<double>(b));
}

template <class T, class KeyOf>
void sortByKey(std::vector<T*>& items, KeyOf&& keyOf) {
    // The keys stand beside their pointers, so keyOf runs once per item and not at each
    // comparison. Only the key is compared, never the pointer, and because std::sort is not
    // stable, items with equal keys may change places.
    std::vector<std::pair<Key, T*>> keyed;
    keyed.reserve(items.size());
    for (T* item : items) keyed.emplace_back(keyOf(item), item);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return compareKeys(a.first, b.first) < 0; });
    // The pointers go back into the same vector, which keeps its length and its set of items; only
    // their order changes.
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

// Mode 2 is the default branch. The file of a module is the one that holds its first line, so only
// mode 1 has to ask the model for it.
Key moduleKey(Model& model, const Mod* m, int mode) {
    switch (mode) {
        case 0:
            return DynMod_name(model, m);
        case 1:
            return DynPrj_fileName(model, DynMod_firstLine(m));
        case 3:
            return gainShare(DynMod_seqTime(m), DynMod_gain(m));
        default:
            return DynMod_seqTime(m);
    }
}
// The casts matter here: the start line goes in as long to sort from the top of the program down,
// the number of parts as double to put the largest first. Dropping or changing a cast would turn
// the order round or fail to compile.
Key levelKey(const Lev* l, int mode) {
    switch (mode) {
        case 0:
            return static_cast<long>(DynLev_start(l));
        case 1:
            return static_cast<double>(Node_Parts(l));
        case 3:
            return gainShare(DynLev_seqTime(l), DynLev_gain(l));
        default:
            return DynLev_seqTime(l);
    }
}
// This follows the same rule as levelKey, with long for the ascending line and double for the
// descending values, so a change to the modes of one belongs in the other too.
Key statementKey(const Ins* i, int mode) {
    switch (mode) {
        case 0:
            return static_cast<long>(DynIns_start(i));
        case 1:
            return static_cast<double>(Node_Parts(i));
        case 3:
            return gainShare(DynIns_seqTime(i), DynIns_gain(i));
        default:
            return DynIns_seqTime(i);
    }
}

// Cells are at most 49 characters.
std::string cell(std::string text) {
    if (text.size() > 49) text.resize(49);
    return text;
}
std::string flags(std::initializer_list<std::pair<bool, char>> marks) {
    std::string out;
    for (const auto& [set, letter] : marks) out += set ? letter : ' ';
    return out;
}

// These tables run in step with the cells the Format functions return: the index is the column and
// the value its sort mode. A column without a mode of its own, such as the share of the program's
// time or the flags, holds 0 and so sorts by name or line. Moving a cell means moving its entry
// here.
constexpr int kModuleColumns[] = {0, 1, 2, 0, 3, 0};
constexpr int kLevelColumns[] = {0, 1, 2, 0, 3, 0};
constexpr int kStatementColumns[] = {0, 2, 0, 3, 0, 0, 0, 0, 1};

}  // namespace

// Modes 0 to 3 pass unchanged; -1 or 7 becomes kDefaultSortMode.
int Checked_Sort_Mode(int mode) { return mode >= 0 && mode <= 3 ? mode : kDefaultSortMode; }

// Each comparator fixes the mode and builds both keys anew on every call, then uses the same rule
// as the sorts, so the two cannot disagree on an order.
int Cmp_Module_Name(Model& model, const Mod* a, const Mod* b) { return compareKeys(moduleKey(model, a, 0), moduleKey(model, b, 0)); }
int Cmp_Module_File(Model& model, const Mod* a, const Mod* b) { return compareKeys(moduleKey(model, a, 1), moduleKey(model, b, 1)); }
int Cmp_Module_Time(Model& model, const Mod* a, const Mod* b) { return compareKeys(moduleKey(model, a, 2), moduleKey(model, b, 2)); }
int Cmp_Module_Gain(Model& model, const Mod* a, const Mod* b) { return compareKeys(moduleKey(model, a, 3), moduleKey(model, b, 3)); }
int Cmp_Level_Line(Model&, const Lev* a, const Lev* b) { return compareKeys(levelKey(a, 0), levelKey(b, 0)); }
int Cmp_Level_Parts(Model&, const Lev* a, const Lev* b) { return compareKeys(levelKey(a, 1), levelKey(b, 1)); }
int Cmp_Level_Time(Model&, const Lev* a, const Lev* b) { return compareKeys(levelKey(a, 2), levelKey(b, 2)); }
int Cmp_Level_Gain(Model&, const Lev* a, const Lev* b) { return compareKeys(levelKey(a, 3), levelKey(b, 3)); }
int Cmp_Statement_Line(Model&, const Ins* a, const Ins* b) { return compareKeys(statementKey(a, 0), statementKey(b, 0)); }
int Cmp_Statement_Parts(Model&, const Ins* a, const Ins* b) { return compareKeys(statementKey(a, 1), statementKey(b, 1)); }
int Cmp_Statement_Time(Model&, const Ins* a, const Ins* b) { return compareKeys(statementKey(a, 2), statementKey(b, 2)); }
int Cmp_Statement_Gain(Model&, const Ins* a, const Ins* b) { return compareKeys(statementKey(a, 3), statementKey(b, 3)); }

void Sort_Modules(Model& model, std::vector<Mod*>& items, int mode) {
    // The mode is settled before the lambda captures it by reference, so every item gets a key of
    // the same type, as compareKeys requires.
    mode = Checked_Sort_Mode(mode);
    sortByKey(items, [&](const Mod* m) { return moduleKey(model, m, mode); });
}
void Sort_Levels(Model&, std::vector<Lev*>& items, int mode) {
    mode = Checked_Sort_Mode(mode);
    sortByKey(items, [&](const Lev* l) { return levelKey(l, mode); });
}
void Sort_Statements(Model&, std::vector<Ins*>& items, int mode) {
    mode = Checked_Sort_Mode(mode);
    sortByKey(items, [&](const Ins* i) { return statementKey(i, mode); });
}

// Modules and levels share one answer because both tables have six entries; statements have nine.
// If the level table alone changes length, it needs its own case here, since Column_Sort_Mode
// trusts this count as its bound.
int Column_Count(PaneKind kind) {
    return kind == PaneKind::Statement ? static_cast<int>(std::size(kStatementColumns))
                                       : static_cast<int>(std::size(kModuleColumns));
}

int Column_Sort_Mode(PaneKind kind, int column) {
    const int* table = kind == PaneKind::Module ? kModuleColumns : kind == PaneKind::Level ? kLevelColumns : kStatementColumns;
    // Statement column 8 gives mode 1, parts; column 9 or -1 is taken as column 0 and gives mode
    // 0, the line.
    if (column < 0 || column >= Column_Count(kind)) column = 0;
    return table[column];
}

std::string File_Column_Text(const std::string& path) {
    // "src/flow/a.f" becomes "a.f". A path without a slash, or one that ends in a slash and so has
    // no name after it, is returned whole rather than as an empty cell.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

const char* Statement_Kind(int savedType) {
    // The order here is that of the saved type and differs from the user type's below: 0 is
    // "SeqDO" here but "Block" there, so the two tables cannot be merged.
    static constexpr const char* kinds[] = {"SeqDO", "ParDO", "Block", "PlcSeq", "PlcPar", "Undef"};
    return savedType >= 0 && savedType <= 5 ? kinds[savedType] : "Strange";
}

const char* User_Type_Kind(int utype) {
    static constexpr const char* kinds[] = {"Block", "SeqDO", "ParDO", "PlcSeq", "PlcPar", " "};
    return utype >= 0 && utype <= 5 ? kinds[utype] : "Strange";
}

std::vector<std::string> Format_Module_Row(Model& model, Mod* m) {
    const double seq = DynMod_seqTime(m);
    // The first percentage is the module's share of the whole program's time, the second its gain
    // as a share of its own time. The name and file are cut by cell, as their length depends on
    // the program.
    return {cell(DynMod_name(model, m)),
            cell(File_Column_Text(DynPrj_fileName(model, DynMod_firstLine(m)))),
            Time_Text(Seconds(model, seq)),
            Percent_Text(Percent(seq, DynProg_seqTime(model))),
            Percent_Text(Percent(DynMod_gain(m), seq)),
            flags({{DynMod_hasWrk(model, m), 'W'},
                   {DynMod_hasUser(m), 'U'},
                   {DynMod_inPragPath(m), 'P'},
                   {DynMod_inInhibPath(m), 'I'}})};
}

std::vector<std::string> Format_Level_Row(Model& model, Lev* l) {
    const double seq = DynLev_seqTime(l);
    return {formatted("%5d-%-5d", DynPrj_oriLine(model, DynLev_start(l)), DynPrj_oriLine(model, DynLev_end(l))),
            formatted("%u", Node_Parts(l)),
            Time_Text(Seconds(model, seq)),
            Percent_Text(Percent(seq, DynProg_seqTime(model))),
            Percent_Text(Node_Relative_Gain(l)),
            flags({{DynLev_hasWrk(l), 'W'},
                   {DynLev_isUserPar(l), 'U'},
                   {DynLev_inPragPath(l), 'P'},
                   {DynLev_inInhibPath(l), 'I'}})};
}

std::vector<std::string> Format_Statement_Row(Model& model, Ins* i) {
    const double seq = DynIns_seqTime(i);
    const int place = DynIns_place(i);
    static constexpr const char* places[] = {"Master", "Worker", "Mixed", "Undef"};
    return {formatted("%6s(%5d-%-5d)", Statement_Kind(DynIns_savedType(i)), DynPrj_oriLine(model, DynIns_start(i)),
                   DynPrj_oriLine(model, DynIns_end(model, i))),
            Time_Text(Seconds(model, seq)),
            Percent_Text(Percent(seq, DynProg_seqTime(model))),
            Percent_Text(Node_Relative_Gain(i)),
            Percent_Text(Node_Relative_Gain_If_Par(i)),
            flags({{DynIns_inPragPath(i), 'P'}, {DynIns_inInhibPath(i), 'I'}}),
            User_Type_Kind(DynIns_utype(i)),
            place >= 0 && place <= 3 ? places[place] : "Strange",
            formatted("%u", Node_Parts(i))};
}

}  // namespace zarn::xgui
