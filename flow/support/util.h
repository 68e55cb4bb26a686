// Small services of the program model: readers of the counted strings and
// packed bit sets of the analysis database on file streams, the character
// classes of Fortran identifiers, a file copy, and the record Aline.
#pragma once

#include <cstdint>
#include <span>

#include "base/families.h"
#include "base/fs.h"
#include "flow/support/unit.h"

namespace zarn {

// A counted string (int32 n, then n bytes) read into `str`, replacing its
// text; the string, or null when the read failed.
Str* Util_rdStr(FS* fs, Str* str);
// A packed bit set (int32 byte count b, then b bytes) read over the bits of
// `vec`, which is first resized to 8 * b bits when its byte size differs.
Vec* Util_rdVec(FS* fs, Vec* vec);
// Grows `vec` to `count` bits when it is shorter and sets every bit i from 2
// to count - 1 that is set in `bytes` (bits beyond the bytes count as clear);
// returns the larger of count and 2.
std::uint32_t Util_bitsToVec(std::span<const std::uint8_t> bytes, std::uint32_t count, Vec* vec);

// Character classes of identifiers, for the Fortran line writer.
[[nodiscard]] int Util_isNatLetter(int c);
[[nodiscard]] int Util_isIdStart(int c);
[[nodiscard]] int Util_isIdChar(int c);

// Copies a file through the file streams; 1 on success, else 0 after the
// message of what failed (a file that cannot be opened, read or written).
[[nodiscard]] int Util_copyFile(const char* from, const char* to);

// Aline: a line number as a record, with its typed list.
struct Aline : Obj {
    std::int32_t num = 0;

    Aline() : Obj(AlineClass) {}
};

[[nodiscard]] int Aline_check(const Obj* record);
Aline* Aline_new_0();
Aline* Aline_new(std::int32_t num);
void Aline_del(Aline* a);
[[nodiscard]] int Aline_eq(const Aline* a, const Aline* b);
[[nodiscard]] int Aline_less(const Aline* a, const Aline* b);
[[nodiscard]] int Aline_prn(const Aline* a);
SearchKey<Aline> Aline_key(std::int32_t num);

ZARN_LIST_FAMILY(Aline)

}  // namespace zarn
