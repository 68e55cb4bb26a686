// %d.EQV (written by zarn.dan in pass 2, read by the parallelism analysis):
// the module's EQUIVALENCE groups after merging, then the alias rows its
// callers recorded (rows of names made equivalent because different dummy
// arguments receive the same actual argument). Every row has one byte per
// name index of the module, the control pseudo-name included.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

struct EquivalenceFile {
    std::vector<std::vector<std::uint8_t>> groups;     // E rows
    std::vector<std::vector<std::uint8_t>> aliasRows;  // A rows
};

void encodeEquivalenceFile(ByteWriter& out, const EquivalenceFile& f);
// Rows of N bytes for a module of N names.
Decoded<EquivalenceFile> decodeEquivalenceFile(std::span<const std::uint8_t> bytes, std::int32_t N);
// "  equivalence <names>" and "  alias <names>" lines.
std::string dumpEquivalenceFile(const EquivalenceFile& f, std::int32_t G, const DumpNames& names);

}  // namespace zarn
