// 0.LEN and %d.LEN: byte lengths of names. %d.LEN holds one length per name
// index of a module (globals first, then its locals; written in pass 1, so
// without the control pseudo-name); 0.LEN one per global name, where a
// negative value is a COMMON block length kept with a sign and readers take
// its absolute value. %d.ASZ (zarn.dan, pass 2) has the layout of %d.LEN:
// per name index the bytes every call passes to that dummy, 0 where
// unknown; %d.AST (the same pass) the byte, counted from 1, where the
// latest-starting actual of a dummy starts in its array, 0 where unknown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

void encodeLengths(ByteWriter& out, std::span<const std::int32_t> lengths);
// The count must be 0 or more and match the lengths that follow exactly.
Decoded<std::vector<std::int32_t>> decodeLengths(std::span<const std::uint8_t> bytes);
// "  <name> <length>" per non-zero length, the names by name index of a
// module with G global names.
std::string dumpLengths(std::span<const std::int32_t> lengths, std::int32_t G, const DumpNames& names);

}  // namespace zarn
