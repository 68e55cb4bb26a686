// The rows and the detail text of the input/output list window.
#include "xgui/browse/io_list.h"

#include "gen/names/snames.h"
#include "zivid/formatted.h"

namespace zarn::xgui {

// Turns the input/output items of a statement into list rows and a line of detail text. The model
// supplies both item lists; each row joins an item's resolved name, the word for its type and its
// sizes, under a heading with the same column widths. The detail text is built separately, for a
// single item.
IoLists Io_Lists(Model& model, const Ins* ins) { return IoLists{DynStat_desItems(model, ins), DynStat_transfer(model, ins)}; }

const char* Io_Type_Word(int type) {
    static constexpr const char* words[] = {"Input", "Output", "Recursion", "Induction"};
    return type >= 0 && type < 4 ? words[type] : "Strange";
}

std::string Io_Item_Name(const Model& model, const Mod* module, const IoItem& item) {
    const std::uint32_t globals = DynProg_nvg(model);
    // Numbers below the global count index the globals, the rest the module's locals: with 100
    // globals, 105 is local 5.
    std::string name =
        item.name < globals ? DynGname_name(model, item.name) : DynLname_name(module, item.name - globals);
    return name.empty() ? "#" + std::to_string(item.name) : name;
}

std::string Block_List_Heading() { return formatted("%-12s%-10s %-9s %-6s", "Name", "Type", "Size", "ESize"); }

std::string Block_List_Row(const Model& model, const Mod* module, const IoItem& item) {
    return formatted("%-12s%-10s %-9ld %-6ld", Io_Item_Name(model, module, item).c_str(), Io_Type_Word(item.type),
                     item.size, item.esize);
}

std::string Loop_List_Heading() {
    // Widths must match those in Loop_List_Row, or the headings no longer stand over their
    // columns.
    return formatted("%-12s%-10s %-9s %-6s%10s", "Name", "Type", "Size", "ESize", "Do Result");
}

std::string Loop_List_Row(const Model& model, const Mod* module, const IoItem& item) {
    return formatted("%-12s%-10s %-9ld %-6ld%10s", Io_Item_Name(model, module, item).c_str(), Io_Type_Word(item.type),
                     item.size, item.esize, item.forLastOnly ? "Yes" : "No");
}

TitemDisplay DynDitem_text(Model& model, const IoItem& item, Ins* ins) {
    // Asked for only when a text holds "$": the name is the one the
    // generated program gives the copy of this loop's variable.
    auto loopCopy = [&model, ins] { return Sname_ofLoop(model.prog, Sname_copy, ins); };
    return Titem_displayText(item.str1, item.str2, item.str3, loopCopy);
}

}  // namespace zarn::xgui
