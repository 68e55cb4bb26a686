// What the input/output list window shows of a statement: its descriptor
// items as a block and the items a transfer of its DO loop moves, each as a
// row of name, kind, element count and size, and for the chosen item the
// transferred name and section in words. No X here.
#pragma once

#include <string>
#include <vector>

#include "flow/stat/titem_parse.h"
#include "xgui/browse/model.h"

namespace zarn::xgui {

// The two lists of the statement that starts an instruction.
struct IoLists {
    std::vector<IoItem> block;  // the statement's own descriptor
    std::vector<IoItem> loop;   // what a transfer moves
};
IoLists Io_Lists(Model& model, const Ins* ins);

// "Input", "Output", "Recursion", "Induction"; "Strange" for any other kind.
const char* Io_Type_Word(int type);

// The name of an item: a global by its number, a local of the module by
// its number past the globals. A name the model does not hold reads as its
// number ("#12"), so that the row still says which item it is.
std::string Io_Item_Name(const Model& model, const Mod* module, const IoItem& item);

// The column headings and the rows of the two lists.
std::string Block_List_Heading();
std::string Block_List_Row(const Model& model, const Mod* module, const IoItem& item);
std::string Loop_List_Heading();
std::string Loop_List_Row(const Model& model, const Mod* module, const IoItem& item);

// The one-line description of an item of the instruction's statement: a
// COMMON member as /BLOCK.NAME/, its sections, the statements around the
// transfer, "$" read as the copy of the loop variable the generated program
// uses. A text that does not parse comes back raw, with the condition it
// broke in `error`.
TitemDisplay DynDitem_text(Model& model, const IoItem& item, Ins* ins);

}  // namespace zarn::xgui
