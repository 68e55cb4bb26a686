// Packed and flag rows of the data-usage files.
//
//   packed row:  (N + 7) / 8 bytes; name i is bit i % 8 of byte i / 8
//   flag row:    N bytes; byte i is 1 when name i is a member
#include "formats/data/packed_rows.h"

#include "formats/data/name_index.h"

namespace zarn {
namespace {

// Turns membership rows into bytes and back, either one bit or one byte per name. Both decoders go
// through one loop that differs in the row size and in how a flag is fetched, and both yield rows
// of N bytes holding 0 or 1. Neither form stores N or a row count: the number of rows follows from
// the size of the input, and empty input gives no rows.
Decoded<std::vector<FlagRow>> rowsOf(std::span<const std::uint8_t> bytes, std::size_t rowBytes, std::int32_t N,
                                     bool packed) {
    if (N <= 0) return FormatError{0, "rows over no names", Damage::badCount};
    if (bytes.size() % rowBytes != 0)
        return FormatError{bytes.size() - bytes.size() % rowBytes, "a part row at the end"};
    std::vector<FlagRow> rows;
    for (std::size_t at = 0; at < bytes.size(); at += rowBytes) {
        FlagRow row(static_cast<std::size_t>(N), 0);
        for (std::int32_t i = 0; i < N; ++i) {
            // In a packed row, name 10 is bit 2 of byte 1.
            std::uint8_t b = packed ? static_cast<std::uint8_t>((bytes[at + static_cast<std::size_t>(i) / 8] >> (i % 8)) & 1)
                                    : bytes[at + static_cast<std::size_t>(i)];
            row[static_cast<std::size_t>(i)] = b != 0 ? 1 : 0;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// For N = 10 this writes 2 bytes, the last 6 bits staying 0. Names past the end of a short flags
// row count as not set, and flags beyond N are ignored.
void encodePackedRow(ByteWriter& out, std::span<const std::uint8_t> flags, std::int32_t N) {
    std::vector<std::uint8_t> packed(packedRowBytes(N), 0);
    for (std::int32_t i = 0; i < N && static_cast<std::size_t>(i) < flags.size(); ++i)
        if (flags[static_cast<std::size_t>(i)] != 0) packed[static_cast<std::size_t>(i) / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    out.bytes(packed);
}

Decoded<std::vector<FlagRow>> decodePackedRows(std::span<const std::uint8_t> bytes, std::int32_t N) {
    // rowsOf refuses an N of 0 or less before it uses the row size, so the 1 is never divided by.
    return rowsOf(bytes, N > 0 ? packedRowBytes(N) : 1, N, true);
}

void encodeFlagRow(ByteWriter& out, std::span<const std::uint8_t> flags) { out.bytes(flags); }

Decoded<std::vector<FlagRow>> decodeFlagRows(std::span<const std::uint8_t> bytes, std::int32_t N) {
    return rowsOf(bytes, N > 0 ? static_cast<std::size_t>(N) : 1, N, false);
}

std::string dumpRow(const std::string& label, const FlagRow& row, std::int32_t G, const DumpNames& names) {
    return "  " + label + ":" + dumpFlagRow(names, G, row);
}

}  // namespace zarn
