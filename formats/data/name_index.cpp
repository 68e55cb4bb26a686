// Names of name indexes in the dumps of the data-usage files.
#include "formats/data/name_index.h"

namespace zarn {

std::string dumpNameIndex(const DumpNames& names, std::int32_t G, std::int32_t index) {
    return names.name(nameIdOfIndex(index, G));
}

std::string dumpFlagRow(const DumpNames& names, std::int32_t G, std::span<const std::uint8_t> row) {
    std::string out;
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i] != 0) out += " " + dumpNameIndex(names, G, static_cast<std::int32_t>(i));
    return out;
}

}  // namespace zarn
