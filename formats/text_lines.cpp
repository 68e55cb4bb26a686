// Line texts of the database's text files.
#include "formats/text_lines.h"

namespace zarn {

// Writes lines with a newline after each and splits bytes at newlines again; other bytes, a
// carriage return included, stay in the text.
void encodeTextLine(ByteWriter& out, std::string_view line) {
    out.bytes(line);
    out.u8('\n');
}

std::vector<std::string> decodeTextLines(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> out;
    std::string line;
    for (std::uint8_t c : bytes) {
        if (c == '\n') {
            out.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is emptied before reuse.
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) out.push_back(std::move(line));
    return out;
}

}  // namespace zarn
