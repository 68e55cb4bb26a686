// Sets of program names: flag vectors (one byte per name) in memory and
// packed sets (one bit per name, least significant bit first) in memory and
// in database files, where a PackedBitSet record is an int32 byte count
// followed by that many bytes.
#pragma once

#include <cstddef>
#include <span>

namespace zarn {

struct NFILE;

using PackedBits = std::span<unsigned char>;
using ConstPackedBits = std::span<const unsigned char>;
using Flags = std::span<unsigned char>;
using ConstFlags = std::span<const unsigned char>;

// Operations on packed sets. A bit index beyond the span, or a null target,
// is an internal error (system message 10), never a write out of bounds.
int Bits_test(ConstPackedBits b, int i);
void Bits_set(PackedBits b, int i);
void Bits_clear(PackedBits b, int i);
void Bits_or(PackedBits a, ConstPackedBits b, int n);
int Bits_meet(ConstPackedBits a, ConstPackedBits b);  // over the stage's P bytes
int Bits_meetN(ConstPackedBits a, ConstPackedBits b, int n);
void Bits_pack(PackedBits b, ConstFlags f, int n);
void Bits_unpack(Flags f, ConstPackedBits b, int n);

// Operations on flag vectors over their first n bytes.
void Flags_union(Flags a, ConstFlags b, int n);
void Flags_or(Flags a, ConstFlags b, int n);
void Flags_and(Flags a, ConstFlags b, int n);
void Flags_intersect(Flags a, ConstFlags b, int n);
void Flags_andNot(Flags a, ConstFlags b, int n);
void Flags_minus(Flags a, ConstFlags b, int n);
int Flags_meet(ConstFlags a, ConstFlags b);  // over the stage's T names

// Readers of PackedBitSet records into flag vectors of T bytes. 1 when a set
// was read, 0 at the end of the file, on a short read, or (local) an empty set.
int Db_readGlobalSet(Flags f, NFILE* file);
int Db_readLocalSet(Flags f, NFILE* file);

}  // namespace zarn
