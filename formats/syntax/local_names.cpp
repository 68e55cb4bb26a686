// The local names file %d.ln (text): per local "[%]<name>\n", the name at
// most 32 characters, "anonymous_common" for the unit's blank COMMON entry.
#include "formats/syntax/local_names.h"

#include "formats/text_lines.h"

namespace zarn {

std::string localNameLine(const LocalName& local) {
    return local.parameter ? kParameterMark + local.name : local.name;
}

void encodeLocalName(ByteWriter& out, const LocalName& local) { encodeTextLine(out, localNameLine(local)); }

std::vector<LocalName> decodeLocalNames(std::span<const std::uint8_t> bytes) {
    std::vector<LocalName> out;
    for (std::string& line : decodeTextLines(bytes)) {
        bool parameter = !line.empty() && line[0] == kParameterMark;
        out.push_back({parameter ? line.substr(1) : std::move(line), parameter});
    }
    return out;
}

}  // namespace zarn
