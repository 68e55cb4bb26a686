// Fortran data types: their keywords and the type-length table.
#include <array>
#include <cctype>
#include <string>

#include "flow/module/mod.h"
#include "flow/run/run.h"

namespace zarn {

namespace {

// Indexed by the data type's number, in step with the names table below: a new type needs an entry
// at the same place in both. A missing entry would still compile, leaving a length of 0 here and a
// null pointer there.
constexpr std::array<std::int32_t, dtypeTableLength> initialLengths = {
    0, 1, 4, 4, 4, 8, 8, 16,    // none, byte, logical, integer, real, double precision, complex, double complex
    1, 2, 4, 8, 16, 32, 64,     // logical*1 .. *64
    1, 2, 4, 8, 16, 32, 64,     // integer*1 .. *64
    4, 8, 16, 32, 64,           // real*4 .. *64
    8, 16, 32, 64,              // doubleprecision*8 .. *64
    8, 16, 32, 64,              // complex*8 .. *64
    16, 32, 64,                 // doublecomplex*16 .. *64
    1};                         // character

// The keywords are lower case and write the double types as one word; Dtype_spelling turns them
// into the spaced upper-case form.
const char* const names[dtypeTableLength] = {
    "",
    "byte",
    "logical",
    "integer",
    "real",
    "doubleprecision",
    "complex",
    "doublecomplex",
    "logical*1",
    "logical*2",
    "logical*4",
    "logical*8",
    "logical*16",
    "logical*32",
    "logical*64",
    "integer*1",
    "integer*2",
    "integer*4",
    "integer*8",
    "integer*16",
    "integer*32",
    "integer*64",
    "real*4",
    "real*8",
    "real*16",
    "real*32",
    "real*64",
    "doubleprecision*8",
    "doubleprecision*16",
    "doubleprecision*32",
    "doubleprecision*64",
    "complex*8",
    "complex*16",
    "complex*32",
    "complex*64",
    "doublecomplex*16",
    "doublecomplex*32",
    "doublecomplex*64",
    "character",
};

}  // namespace

const std::array<std::int32_t, dtypeTableLength>& Dtype_initialLengths() { return initialLengths; }

// The lengths belong to the current run and can be changed through this reference; the constant
// initial table stays as it is.
std::array<std::int32_t, dtypeTableLength>& Dtype_lengths() { return Run_current(unitMod).lengths; }

// An unknown type, or either end marker, quietly has length 0, whereas Dtype_check reports it as
// an internal error.
std::int32_t Dtype_length(int dtype) {
    if (dtype <= __firstDtype || dtype >= __lastDtype) return 0;
    return Dtype_lengths()[static_cast<std::size_t>(dtype)];
}

int Dtype_check(int dtype) {
    if (__firstDtype < dtype && dtype < __lastDtype) return 1;
    Flow_internal(unitMod, "__firstDtype < dtype && dtype < __lastDtype");
    return 0;
}

// The text is static, so it must not be freed; a bad type gives an empty string after the error.
const char* Dtype_name(int dtype) { return Dtype_check(dtype) ? names[dtype] : ""; }

std::string Dtype_spelling(int dtype) {
    std::string text = Dtype_name(dtype);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Inserts the blank after the six letters of DOUBLE: "doubleprecision*8" becomes "DOUBLE
    // PRECISION*8".
    if (text.starts_with("DOUBLE")) text.insert(6, " ");
    return text;
}

}  // namespace zarn
