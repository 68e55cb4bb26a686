// Whole-file reads for the decoders, and the text of a decoding error.
#include "formats/file_bytes.h"

#include "formats/decoded.h"
#include "zivid/nfile.h"

namespace zarn {

std::string describe(const FormatError& error) {
    return error.what + " at byte " + std::to_string(error.offset);
}

std::vector<std::uint8_t> readRest(NFILE* file) {
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[4096];
    // Only the n bytes just read are appended, so a short last chunk brings no stale buffer bytes
    // along; a read of 0 ends the loop.
    for (std::size_t n; (n = nfread(chunk, 1, sizeof chunk, file)) > 0;) out.insert(out.end(), chunk, chunk + n);
    return out;
}

std::optional<std::vector<std::uint8_t>> readFileBytes(std::string_view path, std::string_view mode) {
    NFILE* file = nfopen(path, mode);
    // An empty file that opens gives an empty vector, distinct from nullopt.
    if (file == nullptr) return std::nullopt;
    std::vector<std::uint8_t> out = readRest(file);
    nfclose(file);
    return out;
}

}  // namespace zarn
