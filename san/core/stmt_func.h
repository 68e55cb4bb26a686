// Statement functions: every reference is replaced, while it is parsed, by
// a copy of the function's body with the formal arguments replaced by the
// actual argument expressions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "san/core/state.h"

namespace zarn {

// The most nodes an expanded reference may have, counted as a tree.
inline constexpr std::size_t kMaxStatementFunctionExpansion = 100000;

// The expansion of a reference to statement function `name`; an expansion
// past the bound is error 147 and the integer constant 0.
std::int32_t expandStatementFunction(SanState& s, const std::string& name, std::int32_t formals,
                                     std::int32_t actuals, std::int32_t body);
std::int32_t copyExpr(SanState& s, std::int32_t node);
std::int32_t copyList(SanState& s, std::int32_t list, bool substring);
// Calls `visit` for every name-reference node of the tree, reading the
// node's argument and substring lists before the call.
void visitNames(SanState& s, std::int32_t node, const std::function<void(std::int32_t)>& visit);

}  // namespace zarn
