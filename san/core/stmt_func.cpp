// Statement-function expansion: deep copies of expression trees and the
// substitution of formal arguments by actual argument expressions.
#include "san/core/stmt_func.h"
#include "san/core/expression_depth.h"

#include <vector>

#include "san/core/expr.h"
#include "san/core/names.h"

namespace zarn {

namespace {


bool isBinary(int op) { return (op >= opAdd && op <= opPower) || (op >= opOr && op <= opGe && op != opNot); }

// Whether the tree under `node`, counted as a tree (a subtree shared by two
// parents counts twice, as every later walk meets it twice), has more than
// `limit` nodes. Stops counting at the limit, so it costs at most `limit`
// steps whatever the tree.
bool treeLargerThan(SanState& s, std::int32_t node, std::size_t limit) {
    std::vector<std::int32_t> pending{node};
    std::size_t count = 0;
    while (!pending.empty()) {
        std::int32_t at = pending.back();
        pending.pop_back();
        if (at <= 0) continue;
        if (++count > limit) return true;
        ExprNode n = exprNode(s, at);
        if (isBinary(n.op) || n.op == opComplex) {
            pending.push_back(n.a);
            pending.push_back(n.b);
        } else if (n.op == opNegate || n.op == opNot) {
            pending.push_back(n.a);
        } else if (n.op == opNameRef) {
            for (std::int32_t list : {n.b, n.c})
                if (list > 0)
                    for (std::int32_t value : listValues(s, list)) pending.push_back(value);
        }
    }
    return false;
}

}  // namespace

std::int32_t copyExpr(SanState& s, std::int32_t node) {
    if (node <= 0) return node;
    ExpressionDepthGuard level(s);
    ExprNode n = exprNode(s, node);
    if (isBinary(n.op)) {
        std::int32_t a = copyExpr(s, n.a);
        std::int32_t b = copyExpr(s, n.b);
        return newOperator(s, n.op, a, b);
    }
    switch (n.op) {
        case opNegate:
        case opNot: return newOperator(s, n.op, copyExpr(s, n.a), 0);
        case opComplex: {
            std::int32_t re = copyExpr(s, n.a);
            std::int32_t im = copyExpr(s, n.b);
            return newComplexConst(s, re, im);
        }
        case opIntConst:
        case opTextConst: return node;  // constants are never changed
        case opNameRef: {
            std::int32_t args = n.b == -1 ? -1 : copyList(s, n.b, false);
            std::int32_t sub = copyList(s, n.c, true);
            return newNameRefRaw(s, n.a, args, sub);
        }
        default: s.diag.fatal(SanMessage::InternalError2);
    }
}

std::int32_t copyList(SanState& s, std::int32_t list, bool substring) {
    ListBuilder copy(s);
    for (std::int32_t value : listValues(s, list)) copy.add((substring && value == 0) ? 0 : copyExpr(s, value));
    return copy.list();
}

void visitNames(SanState& s, std::int32_t node, const std::function<void(std::int32_t)>& visit) {
    if (node <= 0) return;
    ExpressionDepthGuard level(s);
    ExprNode n = exprNode(s, node);
    if (isBinary(n.op) || n.op == opComplex) {
        visitNames(s, n.a, visit);
        visitNames(s, n.b, visit);
        return;
    }
    if (n.op == opNegate || n.op == opNot) {
        visitNames(s, n.a, visit);
        return;
    }
    if (n.op != opNameRef) return;
    // The lists are read before the callback may overwrite the node, so an
    // actual argument put in its place is not visited again.
    std::vector<std::int32_t> arguments = n.b > 0 ? listValues(s, n.b) : std::vector<std::int32_t>{};
    std::vector<std::int32_t> substring = n.c > 0 ? listValues(s, n.c) : std::vector<std::int32_t>{};
    visit(node);
    for (std::int32_t a : arguments) visitNames(s, a, visit);
    for (std::int32_t b : substring) visitNames(s, b, visit);
}

std::int32_t expandStatementFunction(SanState& s, const std::string& name, std::int32_t formals,
                                     std::int32_t actuals, std::int32_t body) {
    // Statement functions that use each other grow by a factor at every
    // level; past the bound the reference is an error, so time and memory
    // stay in proportion to the source.
    auto tooLarge = [&](std::int32_t tree) {
        if (!treeLargerThan(s, tree, kMaxStatementFunctionExpansion)) return false;
        s.diag.diag(SanMessage::StatementFunctionTooLarge, name.c_str(), static_cast<int>(kMaxStatementFunctionExpansion));
        return true;
    };
    if (tooLarge(body)) return newIntConst(s, 0);
    std::int32_t copy = copyExpr(s, body);
    if ((formals == -1) != (actuals == -1)) {
        s.diag.diag(SanMessage::StatementFunctionArgumentCount);
        return copy;
    }
    if (formals == -1) return copy;
    std::vector<std::int32_t> formalNames;
    for (std::int32_t f : listValues(s, formals)) formalNames.push_back(exprNode(s, f).a);
    std::vector<std::int32_t> actualNodes = listValues(s, actuals);
    visitNames(s, copy, [&](std::int32_t node) {
        ExprNode n = exprNode(s, node);
        std::size_t i = 0;
        while (i < formalNames.size() && formalNames[i] != n.a) ++i;
        if (i == formalNames.size()) return;
        if (n.b != 0 || n.c != 0 || i >= actualNodes.size()) {
            s.diag.diag(SanMessage::StatementFunctionArgumentCount);
            return;
        }
        storeExprNode(s, node, exprNode(s, actualNodes[i]));
    });
    // An actual argument used by several formals is shared, not copied: the
    // expansion is small, but every later walk meets it once per use.
    if (tooLarge(copy)) return newIntConst(s, 0);
    return copy;
}

}  // namespace zarn
