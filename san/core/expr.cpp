// Expression nodes and string chunks of the working store, and the node
// constructors the parser calls.
#include "san/core/expr.h"

#include <cstring>

#include "san/core/names.h"
#include "san/core/stmt_func.h"
#include "san/core/units.h"

namespace zarn {

// Builds expression trees as fixed 16-byte nodes in the working store, where nodes refer to each
// other by index. The constructors fill in an operator code and up to three operands and append
// the node, so operands must exist before their parent. Long texts lie outside the nodes, in a run
// of chunks that a text node points to.
ExprNode exprNode(SanState& s, std::int32_t index) {
    const std::uint8_t* p = s.ws().element(StoreArray::expression, index);
    return {loadI32(p), loadI32(p + 4), loadI32(p + 8), loadI32(p + 12)};
}

void storeExprNode(SanState& s, std::int32_t index, const ExprNode& n) {
    std::uint8_t* p = s.ws().element(StoreArray::expression, index);
    storeI32(p, n.op);
    storeI32(p + 4, n.a);
    storeI32(p + 8, n.b);
    storeI32(p + 12, n.c);
    s.ws().elementChanged(StoreArray::expression, index);
}

std::int32_t appendExprNode(SanState& s, const ExprNode& node) {
    std::int32_t index = s.ws().append(StoreArray::expression);
    storeExprNode(s, index, node);
    return index;
}

std::int32_t newOperator(SanState& s, int op, std::int32_t a, std::int32_t b) {
    return appendExprNode(s, {op, a, b, 0});
}

std::int32_t newImpliedDo(SanState& s, std::int32_t items, std::int32_t control) {
    return appendExprNode(s, {opImpliedDo, items, control, 0});
}

std::int32_t newNameRefRaw(SanState& s, std::int32_t name, std::int32_t arguments, std::int32_t substring) {
    return appendExprNode(s, {opNameRef, name, arguments, substring});
}

// Arguments decide the meaning of the name: a statement function is replaced by its expanded body,
// a name without dimensions becomes a function reference, and a dimensioned one stays an array
// element. Without arguments nothing is checked.
std::int32_t newNameRef(SanState& s, std::int32_t name, std::int32_t arguments, std::int32_t substring) {
    if (arguments != 0) {
        NameRecord r = nameRecord(s, name);
        if (r.functionBody != 0) {
            if (substring != 0) s.diag.diag(SanMessage::StatementFunctionSubstring, r.name.c_str());
            return expandStatementFunction(s, r.name, r.functionFormals, arguments, r.functionBody);
        }
        if (r.dimensions == 0) {
            if (substring != 0) s.diag.diag(SanMessage::StatementFunctionSubstring, r.name.c_str());
            // The unit's name is held as a name index, so comparing indexes is enough to spot a
            // function calling itself.
            if (s.currentUnit > 0 && unitRecord(s, s.currentUnit).name == name) s.diag.diag(SanMessage::RecursiveFunction, r.name.c_str());
            setFlags(s, name, attrProcedure);
            // A function result takes no substring, so the reported one is dropped from the node.
            substring = 0;
        }
    }
    return newNameRefRaw(s, name, arguments, substring);
}

std::int32_t newIntConst(SanState& s, std::int32_t value) { return appendExprNode(s, {opIntConst, value, 0, 0}); }

std::int32_t newTextConst(SanState& s, std::string_view text, std::int32_t constType) {
    // Rounds up: 120 characters need 3 chunks, holding 50, 50 and 20. An empty text gets no chunk,
    // and its first index stays 0.
    std::int32_t count = static_cast<std::int32_t>((text.size() + kChunkChars - 1) / kChunkChars);
    std::int32_t first = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // The chunks must be consecutive, since the node records only the first index and the
        // count.
        std::int32_t chunk = s.ws().append(StoreArray::chunk);
        if (i == 0) first = chunk;
        std::uint8_t* p = s.ws().element(StoreArray::chunk, chunk);
        storeText(p, kChunkChars + 1, text.substr(static_cast<std::size_t>(i) * kChunkChars, kChunkChars));
        s.ws().elementChanged(StoreArray::chunk, chunk);
    }
    return appendExprNode(s, {opTextConst, constType, count, first});
}

std::int32_t newComplexConst(SanState& s, std::int32_t real, std::int32_t imaginary) {
    return appendExprNode(s, {opComplex, real, imaginary, 0});
}

// Gives an empty string for a node that is not a text constant, so callers cannot tell it from an
// empty text.
std::string textOf(SanState& s, std::int32_t node) {
    ExprNode n = exprNode(s, node);
    std::string out;
    if (n.op != opTextConst) return out;
    for (std::int32_t i = 0; i < n.b; ++i) out += loadText(s.ws().element(StoreArray::chunk, n.c + i), kChunkChars + 1);
    return out;
}

}  // namespace zarn
