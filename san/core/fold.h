// Evaluations over expression trees: integer constant folding with
// PARAMETER substitution, linear forms coef * var + const for subscripts, and
// the Fortran-like text of an expression for bounds and 0.prt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "san/core/state.h"

namespace zarn {

// Integer arithmetic wraps as 32-bit two's complement.
std::optional<std::int32_t> foldInt(SanState& s, std::int32_t node);

// coef * var + const; var is a name index or 0 (then coef is 0).
struct LinearForm {
    std::int32_t var = 0;
    std::int32_t coef = 0;
    std::int32_t constant = 0;
    bool operator==(const LinearForm&) const = default;
};
std::optional<LinearForm> linearForm(SanState& s, std::int32_t node);

// base ** exponent for exponent >= 0, wrapping; 0**0 is 1.
std::int32_t intPower(std::int32_t base, std::int32_t exponent);

// Text of an expression, whole, however long.
std::string exprText(SanState& s, std::int32_t node);

}  // namespace zarn
