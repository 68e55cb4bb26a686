// The expression store of zarn.san: expression trees of fixed-size nodes,
// texts cut into string chunks, and the constructors the parser calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "san/core/state.h"

namespace zarn {

// Operator codes of expression nodes.
enum ExprOp : std::int32_t {
    opAdd = 1, opSubtract = 2, opMultiply = 3, opDivide = 4, opPower = 5, opNegate = 6,
    opOr = 7, opAnd = 8, opEqv = 9, opNeqv = 10, opNot = 11, opConcat = 12,
    opLt = 13, opEq = 14, opGt = 15, opLe = 16, opNe = 17, opGe = 18,
    opNameRef = -1,    // a = name, b = argument list (0 none, -1 "()"), c = substring list
    opIntConst = -2,   // a = value
    opTextConst = -3,  // a = constant type, b = chunk count, c = first chunk
    opComplex = -4,    // a = real part node, b = imaginary part node
    opImpliedDo = -5,  // a = item list, b = control cell {variable, next: bounds list}
};

// Constant types of text constants (and 2000 for integer constants).
enum ConstType : std::int32_t {
    constComment = -1,
    constCharacter = 14,
    constInteger = 2000,
    constReal = 2001,
    constDouble = 2002,
    constLogical = 2004,
    constBits = 2005,
};

// Expression node (16 bytes): four int32 {op, a, b, c}.
struct ExprNode {
    std::int32_t op = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};
ExprNode exprNode(SanState& s, std::int32_t index);
void storeExprNode(SanState& s, std::int32_t index, const ExprNode& node);
std::int32_t appendExprNode(SanState& s, const ExprNode& node);

// A string chunk holds 50 characters and a NUL.
inline constexpr std::size_t kChunkChars = 50;

std::int32_t newOperator(SanState& s, int op, std::int32_t a, std::int32_t b);
std::int32_t newImpliedDo(SanState& s, std::int32_t items, std::int32_t control);
// The parser's name reference: expands statement functions and checks
// function references (messages 129, 132).
std::int32_t newNameRef(SanState& s, std::int32_t name, std::int32_t arguments, std::int32_t substring);
// A name reference without any check (copies).
std::int32_t newNameRefRaw(SanState& s, std::int32_t name, std::int32_t arguments, std::int32_t substring);
std::int32_t newIntConst(SanState& s, std::int32_t value);
std::int32_t newTextConst(SanState& s, std::string_view text, std::int32_t constType);
std::int32_t newComplexConst(SanState& s, std::int32_t real, std::int32_t imaginary);

// The whole text of a text-constant node.
std::string textOf(SanState& s, std::int32_t node);

}  // namespace zarn
