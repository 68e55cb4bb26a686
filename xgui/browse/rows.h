// The rows of the browsers' list panes: how modules, levels and statements
// are sorted (four modes each), which mode a click on a column label
// chooses, and the cell texts of one row. No X here.
#pragma once

#include <string>
#include <vector>

namespace zarn {
struct Mod;
struct Lev;
struct Ins;
}  // namespace zarn

namespace zarn::xgui {

class Model;

enum class PaneKind { Module, Level, Statement };

// Sort modes: modules 0 name, 1 file, 2 time, 3 gain; levels and statements
// 0 line, 1 parts, 2 time, 3 gain. A mode outside 0 to 3 (a hand-edited
// settings file) sorts as the default, 2.
inline constexpr int kDefaultSortMode = 2;
int Checked_Sort_Mode(int mode);

// The comparators: < 0, 0, > 0 as the first item sorts before, with or
// after the second. Names and file names ascending by bytes, line
// ascending, parts, time and gain / seqTime (seqTime 0 taken as 1)
// descending; a time that is no number sorts last.
int Cmp_Module_Name(Model& model, const Mod* a, const Mod* b);
int Cmp_Module_File(Model& model, const Mod* a, const Mod* b);
int Cmp_Module_Time(Model& model, const Mod* a, const Mod* b);
int Cmp_Module_Gain(Model& model, const Mod* a, const Mod* b);
int Cmp_Level_Line(Model& model, const Lev* a, const Lev* b);
int Cmp_Level_Parts(Model& model, const Lev* a, const Lev* b);
int Cmp_Level_Time(Model& model, const Lev* a, const Lev* b);
int Cmp_Level_Gain(Model& model, const Lev* a, const Lev* b);
int Cmp_Statement_Line(Model& model, const Ins* a, const Ins* b);
int Cmp_Statement_Parts(Model& model, const Ins* a, const Ins* b);
int Cmp_Statement_Time(Model& model, const Ins* a, const Ins* b);
int Cmp_Statement_Gain(Model& model, const Ins* a, const Ins* b);

// Sort in place with the comparator of the mode. The key of each item is
// read once, so sorting by file name asks for each module's file once.
void Sort_Modules(Model& model, std::vector<Mod*>& items, int mode);
void Sort_Levels(Model& model, std::vector<Lev*>& items, int mode);
void Sort_Statements(Model& model, std::vector<Ins*>& items, int mode);

// The sort mode of a clicked column; a column past the table sorts by the
// first column's mode.
int Column_Sort_Mode(PaneKind kind, int column);
int Column_Count(PaneKind kind);

// The cells of one row.
std::vector<std::string> Format_Module_Row(Model& model, Mod* mod);
std::vector<std::string> Format_Level_Row(Model& model, Lev* lev);
std::vector<std::string> Format_Statement_Row(Model& model, Ins* ins);

// What a file column shows of a source's path: the file's own name, which
// a column of any width starts with; its folder is the project's business.
std::string File_Column_Text(const std::string& path);
// The kind words of a statement row and of its user type.
const char* Statement_Kind(int savedType);
const char* User_Type_Kind(int utype);

}  // namespace zarn::xgui
