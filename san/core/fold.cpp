// Integer folding, linear forms and expression texts. All integer
// arithmetic wraps as 32-bit two's complement and is done on unsigned
// values, so no input can make the compiler's signed overflow rules apply.
#include "san/core/fold.h"
#include "san/core/expression_depth.h"

#include <cstring>
#include <limits>
#include <string>

#include "san/core/expr.h"
#include "san/core/names.h"

namespace zarn {

namespace {

// Warning for a division by zero or INT_MIN / -1 in a constant expression.

std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
// The sum is formed modulo 2**32 and read back as signed, so 2147483647 + 1 gives -2147483648. By
// the same rule neg of -2147483648 gives -2147483648 again.
std::int32_t add(std::int32_t a, std::int32_t b) { return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
std::int32_t sub(std::int32_t a, std::int32_t b) { return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)); }
std::int32_t mul(std::int32_t a, std::int32_t b) { return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)); }
std::int32_t neg(std::int32_t a) { return wrap(0u - static_cast<std::uint32_t>(a)); }

// Zero and negative indices stand for no node. The tree walks call this before exprNode, so a
// missing operand ends the run here instead of being looked up in the store.
void checkNode(SanState& s, std::int32_t node) {
    if (node <= 0) s.diag.fatal(SanMessage::InternalError2);
}

// Folds a PARAMETER name's value with the cycle and depth checks.
std::optional<std::int32_t> foldParameter(SanState& s, std::int32_t value) {
    // The nesting limit is tested before anything is pushed, so parameterStack never grows past
    // kMaxParameterNesting through this function, and the refused value is reported without being
    // folded.
    if (s.parameterStack.size() >= static_cast<std::size_t>(kMaxParameterNesting)) {
        s.diag.diag(SanMessage::ParameterTooDeep);
        return std::nullopt;
    }
    // The stack holds the value nodes being folded at this moment. If N is defined as M+1 and M as
    // N, folding N pushes N's node, then M's, and then meets N's node again, which is reported
    // here instead of recursing further.
    for (std::int32_t held : s.parameterStack) {
        if (held == value) {
            s.diag.diag(SanMessage::ParameterWronglyDefined);
            return std::nullopt;
        }
    }
    // The entry must stay on the stack while foldInt runs, because nested names come back through
    // this function and are compared with it. Popping it afterwards lets the same PARAMETER be
    // used twice side by side, as in N*N.
    s.parameterStack.push_back(value);
    auto result = foldInt(s, value);
    s.parameterStack.pop_back();
    return result;
}

}  // namespace

// Callers rule out negative exponents first, since this function gives 1 for them as it does for
// 0.
std::int32_t intPower(std::int32_t base, std::int32_t exponent) {
    // 0**0 is 1 here as in folding and in Fortran compilers.
    if (exponent <= 0) return 1;
    if (base == 0 || base == 1) return base;
    // Square and multiply over the bits of the exponent. For 3**5 the bits are 101: result becomes
    // 3, factor goes to 9 and then 81, and the last bit makes result 3*81 = 243. Unsigned
    // arithmetic keeps the wrapping defined.
    std::uint32_t result = 1, factor = static_cast<std::uint32_t>(base);
    for (auto e = static_cast<std::uint32_t>(exponent); e != 0; e >>= 1) {
        if (e & 1u) result *= factor;
        factor *= factor;
    }
    return wrap(result);
}

// An empty result means that the tree has no integer constant value. Most causes, such as a plain
// variable or a function call, are silent; a division that cannot be done, a PARAMETER cycle and
// too deep nesting also give a message.
std::optional<std::int32_t> foldInt(SanState& s, std::int32_t node) {
    ExpressionDepthGuard level(s);
    checkNode(s, node);
    ExprNode n = exprNode(s, node);
    switch (n.op) {
        case opAdd:
        case opSubtract:
        case opMultiply:
        case opDivide:
        case opPower: {
            // Both operands are folded before either result is tested, so a problem in the right
            // operand is reported even when the left one is not constant.
            auto a = foldInt(s, n.a);
            auto b = foldInt(s, n.b);
            if (!a || !b) return std::nullopt;
            switch (n.op) {
                case opAdd: return add(*a, *b);
                case opSubtract: return sub(*a, *b);
                case opMultiply: return mul(*a, *b);
                case opDivide:
                    // The second condition covers -2147483648 / -1, whose quotient 2147483648 does
                    // not fit in 32 bits and would be undefined in C++, so it shares the message
                    // for a zero divisor.
                    if (*b == 0 || (*a == std::numeric_limits<std::int32_t>::min() && *b == -1)) {
                        s.diag.diag(SanMessage::IntegerDivisionByZero);
                        return std::nullopt;
                    }
                    return *a / *b;
                default:
                    if (*b < 0) return std::nullopt;
                    return intPower(*a, *b);
            }
        }
        case opNegate: {
            auto a = foldInt(s, n.a);
            if (!a) return std::nullopt;
            return neg(*a);
        }
        case opIntConst: return n.a;
        case opNameRef: {
            // A nonzero b or c means that the name carries an argument or subscript list or a
            // substring, so it is not a bare PARAMETER name.
            if (n.b != 0 || n.c != 0) return std::nullopt;
            std::int32_t value = nameRecord(s, n.a).parameterValue;
            if (value == 0) return std::nullopt;
            return foldParameter(s, value);
        }
        default: return std::nullopt;
    }
}

// Forms are built from the leaves upward. For 3*(i+2)-i, the inner sum is 1*i+2, the product is
// 3*i+6, and the subtraction leaves 2*i+6. An empty result means that the expression could not be
// put into this shape.
std::optional<LinearForm> linearForm(SanState& s, std::int32_t node) {
    ExpressionDepthGuard level(s);
    checkNode(s, node);
    ExprNode n = exprNode(s, node);
    switch (n.op) {
        case opIntConst: return LinearForm{0, 0, n.a};
        case opNameRef: {
            if (n.b != 0 || n.c != 0) return std::nullopt;
            std::int32_t value = nameRecord(s, n.a).parameterValue;
            // A bare name without a PARAMETER value becomes the variable itself, 1*name+0. This is
            // where the walk differs from foldInt, which gives up on such a name.
            if (value == 0) return LinearForm{n.a, 1, 0};
            auto folded = foldParameter(s, value);
            if (!folded) return std::nullopt;
            return LinearForm{0, 0, *folded};
        }
        case opNegate: {
            auto a = linearForm(s, n.a);
            if (!a) return std::nullopt;
            return LinearForm{a->var, neg(a->coef), neg(a->constant)};
        }
        case opAdd:
        case opSubtract:
        case opMultiply:
        case opPower: {
            auto a = linearForm(s, n.a);
            if (!a) return std::nullopt;
            auto b = linearForm(s, n.b);
            if (!b) return std::nullopt;
            // Subtraction is turned into addition by negating the right form, so the code below
            // handles both operators with the same additions.
            if (n.op == opSubtract) {
                b->coef = neg(b->coef);
                b->constant = neg(b->constant);
            }
            if (n.op == opAdd || n.op == opSubtract) {
                LinearForm r{0, 0, add(a->constant, b->constant)};
                if (a->var == 0 && b->var == 0) return r;
                if (a->var != 0 && b->var != 0) {
                    // One form has room for a single variable, so i+j has no linear form while i+i
                    // becomes 2*i.
                    if (a->var != b->var) return std::nullopt;
                    r.coef = add(a->coef, b->coef);
                    // When the coefficients cancel, as in i-i, var is cleared too, so that the
                    // result equals a plain constant form under the defaulted comparison.
                    r.var = r.coef == 0 ? 0 : a->var;
                    return r;
                }
                const LinearForm& v = a->var != 0 ? *a : *b;
                r.var = v.var;
                r.coef = v.coef;
                return r;
            }
            if (n.op == opMultiply) {
                // The product of the two constants is right for both remaining cases: 4*5 gives
                // 20, and (2*i+3)*5 takes 15 from here and its coefficient 10 from the lines
                // below.
                LinearForm r{0, 0, mul(a->constant, b->constant)};
                if (a->var == 0 && b->var == 0) return r;
                if (a->var != 0 && b->var != 0) return std::nullopt;
                const LinearForm& v = a->var != 0 ? *a : *b;
                const LinearForm& k = a->var != 0 ? *b : *a;
                r.var = v.var;
                r.coef = mul(v.coef, k.constant);
                return r;
            }
            // Power.
            if (a->var == 0) {
                if (b->var == 0) {
                    if (b->constant < 0) return std::nullopt;
                    return LinearForm{0, 0, intPower(a->constant, b->constant)};
                }
                if (a->constant == 0) return LinearForm{0, 0, 0};
                if (a->constant == 1) return LinearForm{0, 0, 1};
                return std::nullopt;
            }
            if (b->var != 0) return std::nullopt;
            // With a variable in the base only the exponents 0 and 1 stay linear: (i+2)**0 is 1
            // and (i+2)**1 is the base form itself. Higher powers have no linear form.
            if (b->constant == 0) return LinearForm{0, 0, 1};
            if (b->constant == 1) return *a;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

namespace {

// The table is indexed by the operator code, so its order must follow the values of the op
// constants. A null result tells convert that the node is not a binary operator and belongs to its
// switch.
const char* operatorText(int op) {
    static const char* const texts[] = {nullptr, "+",      "-",     "*",     "/",    "**",   nullptr,
                                        ".or.",  ".and.",  ".eqv.", ".neqv.", nullptr, "//", ".lt.",
                                        ".eq.",  ".gt.",   ".le.",  ".ne.",  ".ge."};
    return op >= 1 && op <= 18 ? texts[op] : nullptr;
}

// Collects the text of one expression by walking its tree in source order. The pieces are appended
// to a single string, which exprText takes out once the outermost convert has returned.
class TextBuilder {
public:
    explicit TextBuilder(SanState& s) : s_(s) {}

    // Texts have no length limit: the database stores them NUL-ended or
    // counted, and the statement that holds them bounds their size.
    void put(std::string_view piece) { text_ += piece; }

    void convert(std::int32_t node, bool nested) {
        ExpressionDepthGuard level(s_);
        checkNode(s_, node);
        ExprNode n = exprNode(s_, node);
        if (const char* op = operatorText(n.op)) {
            // Parentheses depend on position alone, not on operator precedence: a binary operator
            // inside another operand is always wrapped, so a+b*c reads a+(b*c) and the tree's
            // grouping is kept.
            if (nested) put("(");
            convert(n.a, true);
            put(op);
            convert(n.b, true);
            if (nested) put(")");
            return;
        }
        switch (n.op) {
            case opNegate:
                put("-");
                convert(n.a, true);
                return;
            case opNot:
                put(".not.");
                convert(n.a, true);
                return;
            case opNameRef:
                put(nameRecord(s_, n.a).name);
                // The value -1 marks an empty argument list, which must still print its
                // parentheses, since F() and F are different references.
                if (n.b == -1) {
                    put("()");
                } else if (n.b > 0) {
                    list(n.b, ",", false);
                }
                if (n.c > 0) list(n.c, ":", true);
                return;
            case opIntConst: put(std::to_string(n.a)); return;
            case opTextConst:
                // A character constant is stored as its value: the text
                // must read as the same constant where it is compiled again
                // (a STOP message, a condition, a loop bound).
                if (n.a == constCharacter) {
                    quoted(textOf(s_, node));
                } else {
                    put(textOf(s_, node));
                }
                return;
            case opComplex:
                put("(");
                convert(n.a, false);
                put(",");
                convert(n.b, false);
                put(")");
                return;
            default: s_.diag.fatal(SanMessage::InternalError2);
        }
    }

    std::string take() { return std::move(text_); }

private:
    // An apostrophe inside the value is doubled, as Fortran requires, so the value it's is written
    // as 'it''s'.
    void quoted(const std::string& value) {
        text_.push_back('\'');
        for (char c : value) {
            text_.push_back(c);
            if (c == '\'') text_.push_back(c);
        }
        text_.push_back('\'');
    }

    // "(" item sep item sep ... ")": each item followed by the separator,
    // the last separator replaced by ")".
    void list(std::int32_t first, const char* separator, bool substring) {
        put("(");
        bool any = false;
        for (std::int32_t value : listValues(s_, first)) {
            // A zero entry in a substring is a bound that was left out. It prints nothing but
            // still gets its separator, so bounds 0 and 5 give (:5), and 2 and 0 give (2:).
            if (!(substring && value == 0)) convert(value, false);
            put(separator);
            any = true;
        }
        // The final separator is dropped by removing one character, so separators passed to this
        // method must be a single character long.
        if (any) text_.pop_back();
        put(")");
    }

    SanState& s_;
    std::string text_;
};

}  // namespace

// The outermost operator is converted as not nested and so gets no parentheses of its own.
std::string exprText(SanState& s, std::int32_t node) {
    TextBuilder builder(s);
    builder.convert(node, false);
    return builder.take();
}

}  // namespace zarn
