// %d.ALS: what the callers of a module found about shared storage at their
// call sites. One record per set of arguments of a call site that share
// storage with one another or with a global, appended by the caller in
// pass 1 and read when the module itself is loaded. The bytes lie
// over the callee's name numbering: byte g < G flags global g (a COMMON
// block or a member name) as sharing storage with some argument, byte G (the
// callee's own name) stays 0, byte G + 1 + j flags argument position j.
// A position's byte is kAliasSameActual instead of kAliasShares when every
// position of the record receives one and the same actual argument (the
// same variable, or the same element by the same subscripts): those dummies
// start at one address, so they are one array wherever their declarations
// agree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

inline constexpr std::uint8_t kAliasShares = 1;
inline constexpr std::uint8_t kAliasSameActual = 2;

struct AliasRecord {
    std::int32_t argumentCount = 0;   // n: argument items of the call
    std::vector<std::uint8_t> flags;  // G + n + 1 bytes, 0, kAliasShares or kAliasSameActual
};

void encodeAliasRecord(ByteWriter& out, const AliasRecord& r);
// The records of a whole file of a program with G global names.
Decoded<std::vector<AliasRecord>> decodeAliasRecords(std::span<const std::uint8_t> bytes, std::int32_t G);
// "  alias n=<n>: <names> args <positions>"
std::string dumpAliasRecord(const AliasRecord& r, std::int32_t G, const DumpNames& names);

}  // namespace zarn
