// Rows over the names of a module, as the data-usage files store them.
// Packed rows (%d.IO, %d.DIO, %d.DHI): (N + 7) / 8 bytes, bit i of the row is
// bit i % 8 of byte i / 8, no count. Flag rows (the scratch file 0.TMP and the
// row blocks of IO.SWP): one byte per name, 0 or 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

using FlagRow = std::vector<std::uint8_t>;

inline std::size_t packedRowBytes(std::int32_t N) { return static_cast<std::size_t>(N + 7) / 8; }

// Packs the first N flags of `flags` (a flag not 0 is a member).
void encodePackedRow(ByteWriter& out, std::span<const std::uint8_t> flags, std::int32_t N);
// A file of whole packed rows, unpacked to flag rows of N bytes.
Decoded<std::vector<FlagRow>> decodePackedRows(std::span<const std::uint8_t> bytes, std::int32_t N);

void encodeFlagRow(ByteWriter& out, std::span<const std::uint8_t> flags);
// A file of whole flag rows of N bytes.
Decoded<std::vector<FlagRow>> decodeFlagRows(std::span<const std::uint8_t> bytes, std::int32_t N);

// "  <label>:<names>" for one row.
std::string dumpRow(const std::string& label, const FlagRow& row, std::int32_t G, const DumpNames& names);

}  // namespace zarn
