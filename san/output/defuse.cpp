// Def/use collection over the expression trees of one statement record.
// Statement-level problems are recorded as pending diagnostics and reported
// by the statement writer after the statement's records; while an error is
// pending no further name item is written for the statement.
#include "san/output/defuse.h"
#include "san/core/expression_depth.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "san/core/expr.h"
#include "san/core/file_names.h"
#include "san/core/fold.h"
#include "san/core/names.h"
#include "san/core/units.h"

namespace zarn {

// Turns one executable statement into the words of its names record: the names it defines, the
// names it uses, then a group for each procedure call. collect goes over the statement's operands
// once per section with a different recursive walker, and the walkers have to agree on what is an
// array element, a standard function or a call. During I/O lists walkIoList keeps the variables of
// the open implied DOs in impliedDo_, which subscriptPair consults. callStatement_ tells
// collectCalls that the next name is the callee of a CALL and not a function. The mapping from
// parser kinds to statement type codes stands apart from the collector.
std::optional<StatementType> statementTypeCode(int kind) {
    switch (kind) {
        case stmtAssignment:
        case stmtAssign: return typeAssignment;
        case stmtArithmeticIf: return typeArithmeticIf;
        case stmtIfThen: return typeIfThen;
        case stmtElse: return typeElse;
        case stmtElseIf: return typeElseIf;
        case stmtEndIf: return typeEndIf;
        case stmtDo: return typeDo;
        case stmtContinue: return typeContinue;
        case stmtReturn: return typeReturn;
        case stmtComputedGoto: return typeComputedGoto;
        case stmtGoto:
        case stmtAssignedGoto:
        case stmtAssignedGotoList: return typeGoto;
        case stmtStop: return typeStop;
        case stmtCall: return typeCall;
        case stmtFileControl:
        case stmtRead:
        case stmtWrite: return typeIo;
        case stmtEndDo: return typeEndDo;
        case stmtExit: return typeExit;
        default: return std::nullopt;
    }
}

bool DefUseCollector::isProfileFunction(std::int32_t name) {
    NameRecord r = nameRecord(s_, name);
    return findStdFunction(costs_, r.name) != nullptr && (r.marks & markExternal) == 0 &&
           (r.attributes & attrFormal) == 0;
}

// Reduces a subscript to two words by way of its linear form. The constant 5 gives (0, 5) and I+3
// gives (id of I, 3). A subscript with no linear form, with a coefficient other than 0 or 1, or
// with a constant at either end of the int32 range gives (1, 0), which says nothing about the
// element.
std::pair<std::int32_t, std::int32_t> DefUseCollector::subscriptPair(std::int32_t subscript, bool implied) {
    auto form = linearForm(s_, subscript);
    if (!form || (form->coef != 0 && form->coef != 1) || form->constant == std::numeric_limits<std::int32_t>::max() ||
        form->constant == std::numeric_limits<std::int32_t>::min())
        return {1, 0};
    if (form->coef == 0 || form->var == 0) return {0, form->constant};
    // An implied DO variable runs through many values within the one statement, so variable plus
    // offset would not describe a single element.
    if (implied && std::find(impliedDo_.begin(), impliedDo_.end(), form->var) != impliedDo_.end()) return {1, 0};
    return {unit_.nameId(form->var), form->constant};
}

// A positive `subscripts` is a list handle, and its pairs go between two markers: A(I+3,5) becomes
// id of A, kSubscriptsBegin, id of I, 3, 0, 5, kSubscriptsEnd. With 0 or -1 the bare id is
// written.
void DefUseCollector::nameItem(Words& out, std::int32_t name, std::int32_t subscripts, bool implied) {
    out.push_back(unit_.nameId(name));
    if (subscripts <= 0) return;
    out.push_back(kSubscriptsBegin);
    for (std::int32_t sub : listValues(s_, subscripts)) {
        auto [v, c] = subscriptPair(sub, implied);
        out.push_back(v);
        out.push_back(c);
    }
    out.push_back(kSubscriptsEnd);
}

// Checks that the name can receive a value, then writes its item. PendingDiagnostics keeps the
// first error, so the order of the checks decides which message is reported: a name without
// dimensions and with subscripts -1 gives FunctionAsOutput, not LackOfIndices. A warning does not
// hold the item back, but an error does, even one left by an earlier name of the same statement.
void DefUseCollector::defineName(Words& out, std::int32_t name, std::int32_t subscripts, bool implied) {
    NameRecord r = nameRecord(s_, name);
    if (subscripts != 0) {
        if (r.dimensions == 0) pending_.setError(SanMessage::FunctionAsOutput);
        if (r.functionBody != 0) pending_.setWarning(SanMessage::StatementFunctionIgnored);
        if (r.parameterValue != 0) pending_.setError(SanMessage::ParameterWithIndices);
        if (subscripts == -1) pending_.setError(SanMessage::LackOfIndices);
    }
    if (r.parameterValue != 0) pending_.setError(SanMessage::ParameterAsOutput);
    if (!pending_.error) nameItem(out, name, subscripts, implied);
}

void DefUseCollector::useName(Words& out, std::int32_t name, std::int32_t subscripts, bool implied) {
    NameRecord r = nameRecord(s_, name);
    if (subscripts != 0 && r.functionBody != 0) pending_.setWarning(SanMessage::StatementFunctionIgnored);
    // A named constant is no variable and gets no item. It is an error here only when it carries
    // subscripts.
    if (r.parameterValue != 0) {
        if (subscripts != 0) pending_.setError(SanMessage::ParameterWithIndices);
        return;
    }
    // Both callers pass a subscript list here only for names that have dimensions, so this error
    // means that a caller broke that rule.
    if (subscripts > 0 && r.dimensions == 0) pending_.setError(SanMessage::InternalError1);
    if (subscripts == -1) pending_.setError(SanMessage::LackOfIndices);
    if (!pending_.error) nameItem(out, name, subscripts, implied);
}

// Moves the source position to the statement first, so that the fatal message points at it. Does
// not return, which lets defineTarget go on without checking the node again.
void DefUseCollector::nonVariable(const StatementRecord& r) {
    setSourcePosition(s_, r.file, r.line);
    s_.diag.fatal(SanMessage::AssignmentToNonVariable);
}

// Writes the name and subscripts of an assigned operand. A substring in n.c is not looked at here;
// collectTargetUses handles it in the used section.
void DefUseCollector::defineTarget(Words& out, std::int32_t node, const StatementRecord& r) {
    if (node <= 0) nonVariable(r);
    ExprNode n = exprNode(s_, node);
    if (n.op != opNameRef) nonVariable(r);
    defineName(out, n.a, n.b, false);
}

void DefUseCollector::collectUses(Words& out, std::int32_t node, bool implied) {
    if (node <= 0) return;
    ExpressionDepthGuard level(s_);
    ExprNode n = exprNode(s_, node);
    switch (n.op) {
        case opNameRef: {
            NameRecord r = nameRecord(s_, n.a);
            // Parentheses after a name without dimensions mean a function reference. The
            // function's own name is not written as used; its arguments are handled here, and the
            // call group is written later by collectCalls.
            if (n.b != 0 && r.dimensions == 0) {
                if (n.c != 0) pending_.setError(SanMessage::StatementFunctionSubstring, r.name);
                if (n.b <= 0) return;
                bool profile = isProfileFunction(n.a);
                for (std::int32_t argument : listValues(s_, n.b)) {
                    ExprNode a = exprNode(s_, argument);
                    if (!profile && a.op == opNameRef && a.c == 0) {
                        // Passed by reference: recorded in the call group.
                        if (a.b > 0)
                            for (std::int32_t sub : listValues(s_, a.b)) collectUses(out, sub, implied);
                    } else {
                        collectUses(out, argument, implied);
                    }
                }
                return;
            }
            // References without dimensions have returned above, so this is an array whose
            // subscripts are missing.
            if (n.b == -1) {
                pending_.setError(SanMessage::LackOfIndices);
                return;
            }
            useName(out, n.a, n.b, implied);
            if (n.b > 0)
                for (std::int32_t sub : listValues(s_, n.b)) collectUses(out, sub, implied);
            if (n.c > 0)
                for (std::int32_t bound : listValues(s_, n.c)) collectUses(out, bound, implied);
            return;
        }
        case opIntConst:
        case opTextConst:
        case opImpliedDo: return;
        default:
            collectUses(out, n.a, implied);
            // Negation and NOT have a single operand, in n.a, so n.b must not be followed as a
            // node. collectCalls makes the same exception.
            if (n.op != opNegate && n.op != opNot) collectUses(out, n.b, implied);
            return;
    }
}

void DefUseCollector::collectTargetUses(Words& out, std::int32_t node, bool callee, bool implied) {
    if (node <= 0) return;
    ExpressionDepthGuard level(s_);
    ExprNode n = exprNode(s_, node);
    if (n.op != opNameRef) return collectUses(out, node, implied);
    // Assigning a substring leaves the other characters as they were, so the old value still
    // matters and the whole reference, name included, counts as used.
    if (n.c != 0) {
        if (callee) s_.diag.fatal(SanMessage::InternalError2);
        return collectUses(out, node, implied);
    }
    if (callee) return collectUses(out, node, implied);
    if (n.b == -1) {
        pending_.setError(SanMessage::LackOfIndices);
        return;
    }
    if (n.b > 0)
        for (std::int32_t sub : listValues(s_, n.b)) collectUses(out, sub, implied);
}

// Writes the call groups below a node and returns their number. A group comes before the groups of
// its own arguments, so in CALL S(F(X)) the group of S precedes that of F and the count is 2.
std::int32_t DefUseCollector::collectCalls(Words& out, std::int32_t node) {
    if (node <= 0) return 0;
    ExpressionDepthGuard level(s_);
    ExprNode n = exprNode(s_, node);
    switch (n.op) {
        case opNameRef: {
            std::int32_t count = 0;
            bool callee = callStatement_;
            // Cleared before the arguments are walked, so that names nested in a CALL's argument
            // list are taken as functions.
            callStatement_ = false;
            NameRecord r = nameRecord(s_, n.a);
            if (n.b != 0) {
                if (r.dimensions != 0) {
                    if (n.b == -1) pending_.setError(SanMessage::LackOfIndices);
                } else if (n.c != 0) {
                    pending_.setError(SanMessage::StatementFunctionSubstring, r.name);
                } else {
                    bool standard = findStdFunction(costs_, r.name) != nullptr;
                    // This is the exact negation of isProfileFunction. It has to stay so:
                    // collectUses leaves out the plain name arguments of just these calls and
                    // relies on the group written here to record them.
                    if ((r.attributes & attrFormal) != 0 || (standard && (r.marks & markExternal) != 0) || !standard) {
                        writeCallGroup(out, n.a, n.b, !callee);
                        ++count;
                    }
                }
                // Arguments and subscripts are searched even when the name itself got no group,
                // since a standard function or an array element may contain a call.
                if (n.b > 0)
                    for (std::int32_t argument : listValues(s_, n.b)) count += collectCalls(out, argument);
            }
            if (n.c > 0)
                for (std::int32_t bound : listValues(s_, n.c)) count += collectCalls(out, bound);
            return count;
        }
        case opIntConst:
        case opTextConst:
        case opImpliedDo: return 0;
        default: {
            std::int32_t count = collectCalls(out, n.a);
            if (n.op != opNegate && n.op != opNot) count += collectCalls(out, n.b);
            return count;
        }
    }
}

// Writes callee, kCallArguments, the arguments in order and kEndCall. CALL S(X, A(3), Y+1) gives
// the number of S, kCallArguments, id of X, the item of A with the pair 0, 3, then kNoName and
// kEndCall. Subscripts of -1 give a group without arguments.
void DefUseCollector::writeCallGroup(Words& out, std::int32_t name, std::int32_t arguments, bool function) {
    NameRecord r = nameRecord(s_, name);
    if (r.functionBody != 0) pending_.setWarning(SanMessage::StatementFunctionIgnored);
    std::int32_t callee;
    // A formal argument stands for a procedure known only at run time, so it is written with its
    // local id. Other names get a module number, created here on first sight.
    if ((r.attributes & attrFormal) != 0) {
        callee = unit_.nameId(name);
    } else {
        callee = moduleOfName(s_, globals_, r.name, true, function, function ? dbTypeCode(r.type, r.length) : 0);
    }
    addCallee(s_, globals_, callee);
    out.push_back(callee);
    out.push_back(kCallArguments);
    if (arguments > 0) {
        for (std::int32_t argument : listValues(s_, arguments)) {
            ExprNode a = exprNode(s_, argument);
            if (a.op != opNameRef) {
                out.push_back(kNoName);
                continue;
            }
            NameRecord ar = nameRecord(s_, a.a);
            if (a.b != 0) {
                // useName writes nothing while an error is pending, and a function reference does
                // not reach it; the unchanged size reveals both cases.
                std::size_t before = out.size();
                if (ar.dimensions != 0 && a.b > 0) useName(out, a.a, a.b, false);
                // An argument always holds its place, so argument positions
                // stay right for the callee.
                if (out.size() == before) out.push_back(kNoName);
            } else if (ar.parameterValue != 0) {
                out.push_back(kNoName);
            } else {
                out.push_back(unit_.nameId(a.a));
            }
        }
    }
    out.push_back(kEndCall);
}

std::int32_t DefUseCollector::walkIoList(std::int32_t list,
                                         const std::function<std::int32_t(std::int32_t control)>& control,
                                         const std::function<std::int32_t(std::int32_t item)>& item) {
    std::int32_t sum = 0;
    for (std::int32_t element : listValues(s_, list)) {
        ExprNode n = exprNode(s_, element);
        if (n.op != opImpliedDo) {
            sum += item(element);
            continue;
        }
        if (impliedDo_.size() >= kMaxImpliedDoDepth) s_.diag.fatal(SanMessage::ImpliedDoTooDeep);
        impliedDo_.push_back(cell(s_, n.b).value);
        sum += control(n.b);
        sum += walkIoList(n.a, control, item);
        impliedDo_.pop_back();
    }
    return sum;
}

std::int32_t DefUseCollector::collect(std::int32_t statement, std::vector<std::int32_t>& out,
                                      const std::function<void()>& doLoop) {
    StatementRecord r = statementRecord(s_, statement);
    impliedDo_.clear();
    bool io = r.kind == stmtFileControl || r.kind == stmtRead || r.kind == stmtWrite;
    // A control cell holds the loop variable, and its next cell holds the list of bounds. This
    // does not fit a DO WHILE, whose value is 0 and whose next is the condition itself, so callers
    // test for that first.
    auto bounds = [&](std::int32_t control) { return listValues(s_, cell(s_, cell(s_, control).next).value); };
    auto isNameRef = [&](std::int32_t node) { return node > 0 && exprNode(s_, node).op == opNameRef; };

    // Defined names.
    switch (r.kind) {
        case stmtDo: {
            Cell control = cell(s_, r.op1);
            out.push_back(control.value == 0 ? unit_.controlId() : unit_.nameId(control.value));
            break;
        }
        case stmtAssign:
        case stmtAssignment: defineTarget(out, r.op1, r); break;
        case stmtStop: out.push_back(kStopPseudoName); break;
        case stmtFileControl:
        case stmtRead:
        case stmtWrite:
            for (std::int32_t e : listValues(s_, r.op2)) defineTarget(out, e, r);
            if (r.kind != stmtFileControl) {
                bool read = r.kind == stmtRead;
                walkIoList(
                    r.op3,
                    [&](std::int32_t control) {
                        // The loop variable is defined by WRITE lists too, although their items
                        // define nothing.
                        defineName(out, cell(s_, control).value, 0, false);
                        return 0;
                    },
                    [&](std::int32_t item) {
                        if (!read) return 0;
                        if (isNameRef(item)) {
                            ExprNode n = exprNode(s_, item);
                            defineName(out, n.a, n.b, true);
                        } else {
                            pending_.setError(SanMessage::ExpressionAsOutput);
                        }
                        return 0;
                    });
            }
            // Each I/O statement defines this name, so any two of them share a defined name
            // whatever variables they transfer.
            out.push_back(kFilePseudoName);
            break;
        default: break;
    }
    out.push_back(kEndDefined);

    // Used names.
    collectUses(out, r.condition, false);
    switch (r.kind) {
        case stmtDo: {
            // Runs after the uses of the condition and before those of the loop bounds.
            if (doLoop) doLoop();
            Cell control = cell(s_, r.op1);
            if (control.value == 0) {
                collectUses(out, control.next, false);
            } else {
                for (std::int32_t b : bounds(r.op1)) collectUses(out, b, false);
            }
            break;
        }
        case stmtCall: collectTargetUses(out, r.op1, true, false); break;
        case stmtAssignment:
            collectTargetUses(out, r.op1, false, false);
            collectUses(out, r.op2, false);
            break;
        case stmtFileControl:
        case stmtRead:
        case stmtWrite: {
            for (std::int32_t e : listValues(s_, r.op1)) collectUses(out, e, false);
            for (std::int32_t e : listValues(s_, r.op2)) collectTargetUses(out, e, false, false);
            bool read = r.kind == stmtRead;
            walkIoList(
                r.op3,
                [&](std::int32_t control) {
                    for (std::int32_t b : bounds(control)) collectUses(out, b, false);
                    return 0;
                },
                [&](std::int32_t item) {
                    if (!read) {
                        collectUses(out, item, true);
                    } else if (isNameRef(item)) {
                        collectTargetUses(out, item, false, true);
                    } else {
                        pending_.setError(SanMessage::ExpressionAsOutput);
                    }
                    return 0;
                });
            break;
        }
        default:
            collectUses(out, r.op1, false);
            collectUses(out, r.op2, false);
            break;
    }
    // Written for each statement, while only STOP defines the name, which ties the other
    // statements to any STOP in the unit.
    out.push_back(kStopPseudoName);
    out.push_back(kEndUsed);

    // Call groups.
    std::int32_t calls = collectCalls(out, r.condition);
    if (r.kind == stmtDo) {
        Cell control = cell(s_, r.op1);
        if (control.value == 0) {
            calls += collectCalls(out, control.next);
        } else {
            for (std::int32_t b : bounds(r.op1)) calls += collectCalls(out, b);
        }
    } else if (io) {
        for (std::int32_t e : listValues(s_, r.op1)) calls += collectCalls(out, e);
        for (std::int32_t e : listValues(s_, r.op2)) calls += collectCalls(out, e);
        calls += walkIoList(
            r.op3,
            [&](std::int32_t control) {
                std::int32_t n = 0;
                for (std::int32_t b : bounds(control)) n += collectCalls(out, b);
                return n;
            },
            [&](std::int32_t item) { return collectCalls(out, item); });
    } else {
        // Set after the condition has been walked, so that in IF (F(X)) CALL S(Y) the function F
        // is not taken for the callee. The reset below covers an operand that held no name to
        // consume the flag.
        callStatement_ = r.kind == stmtCall;
        calls += collectCalls(out, r.op1);
        callStatement_ = false;
        calls += collectCalls(out, r.op2);
    }
    return calls;
}

}  // namespace zarn
