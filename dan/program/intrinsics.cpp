// The functions of the compilers, outside the profile's table, that keep
// no state. Generators (RAND, IRAND, SRAND, RANDOM_NUMBER), clocks and
// routines of input and output (FLUSH, GETARG, SYSTEM, EXIT) are not
// among them, whatever their arguments say.
#include "dan/program/intrinsics.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <string>

namespace zarn::dan {
namespace {

constexpr std::string_view kStatelessFunctions[] = {
    // Conversions and complex parts.
    "dfloat", "dfloti", "dflotj", "dflotk", "floati", "floatj", "floatk", "imag", "imagpart", "realpart", "complex",
    "dimag", "zabs", "zsqrt", "zexp", "zlog", "zsin", "zcos", "cdabs", "cdsqrt", "cdexp", "cdlog", "cdsin", "cdcos",
    // Bits.
    "iand", "ior", "ieor", "not", "ishft", "ishftc", "ibset", "ibclr", "ibits", "btest", "lshift", "rshift", "xor",
    "and", "or",
    // Numbers.
    "floor", "ceiling", "modulo", "hypot", "dcotan", "cotan", "asinh", "acosh", "atanh", "dasinh", "dacosh", "datanh",
    "erf", "erfc", "derf", "derfc", "gamma", "dgamma", "lgamma", "algama", "dlgama",
    // Characters.
    "len_trim", "iachar",
};

}  // namespace

bool Intrinsic_keepsNoState(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(std::begin(kStatelessFunctions), std::end(kStatelessFunctions), lower) !=
           std::end(kStatelessFunctions);
}

}  // namespace zarn::dan
