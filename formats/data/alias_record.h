// %d.ALS: what the callers of a module found about shared storage at their
// call sites. One record per set of arguments of a call site that share
// storage with one another or with a global, appended by the caller in
// pass 1 and read when the module itself is loaded. The bytes lie
// over the callee's name numbering: byte g < G flags global g (a COMMON
// block or a member name) as sharing storage with some argument, byte G (the
// callee's own name) stays 0, byte G + 1 + j flags argument position j.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

struct AliasRecord {
    std::int32_t argumentCount = 0;   // n: argument items of the call
    std::vector<std::uint8_t> flags;  // G + n + 1 bytes, 0 or 1
};

void encodeAliasRecord(ByteWriter& out, const AliasRecord& r);
// The records of a whole file of a program with G global names.
Decoded<std::vector<AliasRecord>> decodeAliasRecords(std::span<const std::uint8_t> bytes, std::int32_t G);
// "  alias n=<n>: <names> args <positions>"
std::string dumpAliasRecord(const AliasRecord& r, std::int32_t G, const DumpNames& names);

}  // namespace zarn
