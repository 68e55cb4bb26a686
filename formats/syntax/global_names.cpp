// 0.gn (text): one global name per line, "\n" after each.
//   line 0           "_file"
//   line 1           "_stop"
//   lines 2 ..       "_<block>@<j>" per member j of each block with members
//   lines FB ..      the COMMON block names ("anonymous_common" for blank)
//   lines FU ..      the units ("anonymous_data" for one without a name)
//   then             the external procedures in the order first met
#include "formats/syntax/global_names.h"

#include "formats/text_lines.h"

namespace zarn {

std::string databaseName(std::string_view name) { return std::string(name.substr(0, kMaxDatabaseName)); }

std::string commonMemberLine(std::string_view blockName, std::int32_t j) {
    return "_" + databaseName(blockName) + "@" + std::to_string(j);
}

std::string commonMemberBlock(std::string_view line) {
    if (line.size() < 3 || line.front() != '_') return {};
    const std::size_t at = line.rfind('@');
    if (at == std::string_view::npos || at < 2 || at + 1 == line.size()) return {};
    for (char c : line.substr(at + 1))
        if (c < '0' || c > '9') return {};
    return std::string(line.substr(1, at - 1));
}

void encodeGlobalNames(ByteWriter& out, const std::vector<std::string>& names) {
    for (const auto& name : names) encodeTextLine(out, name);
}

std::vector<std::string> decodeGlobalNames(std::span<const std::uint8_t> bytes) { return decodeTextLines(bytes); }

std::string dumpGlobalName(std::size_t n, const std::string& name, std::int32_t typeCode) {
    return "  " + std::to_string(n) + " " + name + " t=" + std::to_string(typeCode);
}

}  // namespace zarn
