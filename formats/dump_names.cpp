// Name texts of the dumps.
#include "formats/dump_names.h"

#include "formats/syntax/name_ids.h"

namespace zarn {

std::string DumpNames::global(std::int32_t id) const {
    if (id == kGotoNameId) return "zarn_goto";
    if (id >= 0 && static_cast<std::size_t>(id) < globals_.size()) return globals_[static_cast<std::size_t>(id)];
    return "#" + std::to_string(id);
}

std::string DumpNames::name(std::int32_t id) const {
    if (id == kNoName) return "*";
    if (id < kLocalBase) return global(id);
    std::size_t k = static_cast<std::size_t>(id - kLocalBase);
    if (k < locals_.size()) return locals_[k];
    // The control pseudo-name follows the locals (a DO WHILE's variable).
    if (k == locals_.size()) return "_control";
    return "#" + std::to_string(id);
}

}  // namespace zarn
