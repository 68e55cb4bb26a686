// Statement-function expansion while references are parsed.
#include <gtest/gtest.h>

#include "san/core/fold.h"
#include "san/core/stmt_func.h"
#include "san/core/tests/support.h"

namespace zarn::test {
namespace {

// Defines NAME(formals) = body in the current unit ("()" when formals is
// empty and `emptyList` is set).
void define(FrontRun& run, const std::string& name, const std::vector<std::string>& formals, const std::string& body,
            bool emptyList = false) {
    // The list value separates three cases: 0 for no parentheses, -1 for an empty pair and a
    // positive index for a real list.
    std::int32_t list = emptyList ? -1 : 0;
    for (const auto& f : formals) {
        std::int32_t c = newCell(run.s, newNameRefRaw(run.s, lookupName(run.s, f), 0, 0), 0);
        // The first cell becomes the head and only later ones are appended, because appendList
        // stops the run when given 0, and -1 is no cell either.
        list = list > 0 ? appendList(run.s, list, c) : c;
    }
    // The raw form builds the target without the checks and the expansion that an ordinary
    // reference goes through.
    std::int32_t target = newNameRefRaw(run.s, lookupName(run.s, name), list, 0);
    assignmentOrFunction(run.s, target, expr(run.s, body));
}

struct Case {
    const char* reference;
    const char* text;  // expression text of the expansion
    std::vector<std::string> codes;
};

TEST(CoreStatementFunctions, Expansion) {
    FrontRun run;
    startMainProgram(run.s);
    // In this state name(x) = ... among the declarations defines a statement function.
    run.s.parseState = ParseState::declarations;
    // As an array, arr is kept as a reference in the body of k, and only its subscript is
    // replaced.
    setDimensions(run.s, lookupName(run.s, "arr"), {{0, newIntConst(run.s, 9)}});
    define(run, "f", {"x"}, "x*x + 1");
    define(run, "g", {}, "3", true);
    define(run, "s", {"x", "y"}, "x + y");
    define(run, "h", {"x"}, "x(2)");
    define(run, "k", {"x"}, "arr(x) + f(x)");  // uses f, already expanded in k's body
    ASSERT_TRUE(run.sink.messages.empty());
    // Formals are replaced by the actual arguments. In s(1) the formal y has no partner, so it
    // stays and 22133 is raised, while the extra argument of s(1, 2, 3) is dropped silently. In h
    // the formal x is subscripted and cannot be replaced. For f(f(2)) the inner call becomes
    // (2*2)+1 and that text stands for both factors of the outer one.
    const std::vector<Case> cases = {
        {"f(a+b)", "((a+b)*(a+b))+1", {}},
        {"g()", "3", {}},
        {"g(1)", "3", {"22133"}},
        {"s(1)", "1+y", {"22133"}},
        {"s(1, 2, 3)", "1+2", {}},
        {"h(a)", "x(2)", {"22133"}},
        {"k(i+1)", "arr(i+1)+(((i+1)*(i+1))+1)", {}},
        {"f(f(2))", "(((2*2)+1)*((2*2)+1))+1", {}},
    };
    for (const auto& c : cases) {
        run.sink.messages.clear();
        // Parsing already expands the reference, so the node holds the finished expression and not
        // a call.
        std::int32_t node = expr(run.s, c.reference);
        EXPECT_EQ(exprText(run.s, node), c.text) << c.reference;
        EXPECT_EQ(run.sink.codes(), c.codes) << c.reference;
    }
    // Both factors of f(a+b) share the sub-trees of the actual argument, and
    // the definition's body is left as it was.
    std::int32_t node = expr(run.s, "f(a+b)");
    // The root is the outer plus, its operand a is the product x*x, and the operands of the
    // product are the two places where a+b was put in.
    ExprNode product = exprNode(run.s, exprNode(run.s, node).a);
    ExprNode left = exprNode(run.s, product.a), right = exprNode(run.s, product.b);
    EXPECT_EQ(left.op, opAdd);
    EXPECT_EQ(left.a, right.a);
    EXPECT_EQ(left.b, right.b);
    EXPECT_EQ(exprText(run.s, nameRecord(run.s, lookupName(run.s, "f")).functionBody), "(x*x)+1");
    // The expansion is an ordinary tree, so it folds like any other: 3*3 + 1 = 10.
    EXPECT_EQ(foldInt(run.s, expr(run.s, "f(3)")), 10);
}

TEST(CoreStatementFunctions, ReferenceChecks) {
    FrontRun run;
    startUnit(run.s);
    std::int32_t unit = newUnit(run.s, lookupName(run.s, "fn"));
    setUnitProcedure(run.s, unitProcedure, typeReal, 0, unit, 0);
    run.s.parseState = ParseState::declarations;
    define(run, "f", {"x"}, "x + 1");
    std::int32_t one = newCell(run.s, newIntConst(run.s, 1), 0);
    // The substring list stands for (1:2), one cell for each bound.
    std::int32_t sub = newCell(run.s, newIntConst(run.s, 1), newCell(run.s, newIntConst(run.s, 2), 0));
    // A statement function with a substring: 132, still expanded.
    std::int32_t expanded = newNameRef(run.s, lookupName(run.s, "f"), one, sub);
    EXPECT_EQ(exprText(run.s, expanded), "1+1");
    // A function reference with a substring: 132 and the substring dropped.
    std::int32_t call = newNameRef(run.s, lookupName(run.s, "ext"), one, sub);
    // The field c of a name reference holds its substring, and 0 means that there is none.
    EXPECT_EQ(exprNode(run.s, call).c, 0);
    EXPECT_TRUE(flagsOf(run.s, lookupName(run.s, "ext")) & attrProcedure);
    // The unit's own name: recursion.
    newNameRef(run.s, lookupName(run.s, "fn"), one, 0);
    EXPECT_EQ(run.sink.codes(), (std::vector<std::string>{"22132", "22132", "22129"}));
    EXPECT_EQ(run.sink.messages[2].text, "e: Recursive call of \"fn\" function.");
}

TEST(CoreStatementFunctions, CopyIsDeepExceptConstants) {
    FrontRun run;
    std::int32_t original = expr(run.s, "-(a(i, 2) + b)");
    std::int32_t copy = copyExpr(run.s, original);
    EXPECT_NE(copy, original);
    EXPECT_EQ(exprText(run.s, copy), exprText(run.s, original));
    std::vector<std::int32_t> a, b;
    // Both walks go in the same order, so the nodes at one index belong together. The numbers
    // compared are nodes and not name records, which both trees share.
    visitNames(run.s, original, [&](std::int32_t n) { a.push_back(n); });
    visitNames(run.s, copy, [&](std::int32_t n) { b.push_back(n); });
    ASSERT_EQ(a.size(), 3u);  // a, i, b
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NE(a[k], b[k]);
    std::int32_t constant = newIntConst(run.s, 7);
    // Constants are returned as they are, so a changed constant node would show in every
    // expression that shares it.
    EXPECT_EQ(copyExpr(run.s, constant), constant);
    // Operator 99 is no known kind. Copying must stop there, because the meaning of the node's
    // fields is unknown.
    std::int32_t bad = appendExprNode(run.s, {99, 0, 0, 0});
    EXPECT_THROW(copyExpr(run.s, bad), FatalStop);
}

}  // namespace
}  // namespace zarn::test
