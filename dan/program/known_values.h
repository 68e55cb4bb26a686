// Integer values known when the program is compiled: PARAMETERs, variables
// set once from such values (by an assignment or DATA), COMMON members set
// once anywhere in the program, and dummies whose callers pass such values.
// Most of them feed only the time estimates (a loop's iteration count in
// place of the mean array extent): there a value that is wrong at run time
// costs speed, never an answer. What the analysis concludes about data rests
// only on values that hold on every run: what a call's text passes
// (passedConstant) and dummies every call passes alike (fixedDummy).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::dan {

// One statement of the project as the front end classified it.
struct KnownStatement {
    int module = 0;     // module number (global name index of its unit)
    int kind = 0;       // a ModLineKind
    std::string text;   // the statement from column 7 on, continuation cards joined
    int line = 0;       // its first line in 0.src (0 when not known)
};

class KnownValues {
public:
    // `moduleNames` maps a module number to its lower-case name.
    KnownValues(const std::vector<KnownStatement>& statements, const std::map<int, std::string>& moduleNames);

    // The value of a name in a module, when it is known.
    [[nodiscard]] std::optional<std::int64_t> value(int module, std::string_view name) const;
    // The value of an integer expression text in a module, when every name
    // it uses is known and it holds nothing but + - * / ** and parentheses.
    [[nodiscard]] std::optional<std::int64_t> evaluate(int module, std::string_view text) const;

    // The value the CALL of `callee` on 0.src line `line` of the module
    // passes as argument `position` (from 0), when that argument is an
    // integer expression of literals, the module's PARAMETERs, its fixed
    // locals (fixedLocal) and its dummies that every call passes alike
    // (fixedDummy): the same on every run, so that what the analysis
    // concludes about data may rest on it. Empty when the line holds no such
    // call or several calls of the callee that pass different texts there.
    [[nodiscard]] std::optional<std::int64_t> passedConstant(int module, int line, std::string_view callee,
                                                             std::size_t position) const;
    // Whether the CALL of `callee` on 0.src line `line` of the module passes
    // one and the same actual argument at positions `a` and `b`: the same
    // text, a variable or an element of an array whose subscripts name only
    // variables and arrays of the module (no function, which could answer
    // differently the second time), so both dummies get the same address.
    // False when the line holds no such call, or several that differ there.
    [[nodiscard]] bool sameActual(int module, int line, std::string_view callee, std::size_t a, std::size_t b) const;

    // The value of an integer expression text in a module by the reading
    // passedConstant gives an argument: the same on every run, or nothing.
    [[nodiscard]] std::optional<std::int64_t> fixedValue(int module, std::string_view text) const {
        return constantValue(module, text, 0);
    }
    // Whether an integer expression text of a module gives one value
    // wherever the module reads it during one run, though maybe another on
    // the next: every name in it is a PARAMETER, a dummy the routine keeps
    // (dummyKeepsValue) or a fixed local, and it holds no array element or
    // function, whose value may change between two readings.
    [[nodiscard]] bool keepsValue(int module, std::string_view text) const;

    // How many statements on 0.src lines first..last of the module halve or
    // double a variable the text names: `N = N / 2`, `N = 2 * M`,
    // `N = M * 2`, with copies (`M = N`) joining the variables that take
    // part, each of which gets its value there. Zero unless every assignment
    // there to one of those variables has one of these forms. Repeated over
    // those lines, the variable's values spread geometrically.
    [[nodiscard]] int scalings(int module, int first, int last, std::string_view text) const;

    // Whether every executable statement on 0.src lines first..last of the
    // module that names `variable` keeps a running largest or smallest value
    // in it, `X = MAX(X, E)` (MIN and the typed names alike, X once among the
    // arguments and in none of the others), also under a logical IF whose
    // condition does not name it; and at least one does. Each step then
    // waits only for the last comparison, which the processor overlaps with
    // the rest of the body as it does a sum's addition.
    [[nodiscard]] bool onlyExtremum(int module, int first, int last, std::string_view variable) const;

private:
    [[nodiscard]] std::optional<std::int64_t> constantValue(int module, std::string_view text, int depth) const;
    [[nodiscard]] int scalingsOf(int module, int first, int last, const std::string& name) const;
    // The value of a local variable that holds one value on every run: no
    // dummy, COMMON member or ENTRY argument, defined once (an assignment or
    // DATA) from literals, PARAMETERs and such locals, and named nowhere it
    // could change besides (fixedUses).
    [[nodiscard]] std::optional<std::int64_t> fixedLocal(int module, const std::string& name, int depth) const;
    [[nodiscard]] bool fixedUses(int module, const std::string& name, int depth) const;
    // The value of a dummy of a subroutine that holds one value on every
    // run: every CALL of it in the project passes that value (by this same
    // reading, in the caller), the routine keeps it (dummyKeepsValue), and
    // nothing but those CALLs names the routine.
    [[nodiscard]] std::optional<std::int64_t> fixedDummy(int module, std::size_t position, int depth) const;
    [[nodiscard]] std::optional<std::int64_t> fixedDummyValue(int module, std::size_t position, int depth) const;
    // Whether a routine keeps the value passed for its dummy at `position`,
    // by the same reading of its statements.
    [[nodiscard]] bool dummyKeepsValue(const std::string& routine, std::size_t position, int depth) const;

    struct Assignment {
        int module = 0;
        std::string text;  // right-hand side; empty for a value never known (READ, DO)
        // An assignment and the logical IF right after it that clips the
        // value (`N = E` then `IF (N .GT. C) N = C`), taken as one: MIN(E, C).
        bool clipped = false;
    };
    struct CallSite {
        int caller = 0;
        int line = 0;
        std::string callee;
        std::vector<std::string> args;
    };
    struct Module {
        std::string name;
        std::vector<std::string> dummies;
        std::map<std::string, std::string> parameters;            // name -> its expression
        std::map<std::string, std::pair<std::string, int>> members;  // COMMON member -> block, position
        std::map<std::string, std::int64_t> values;                // what is known, filled by solve()
        std::set<std::string> arrays;                              // declared with dimensions here
        std::vector<std::pair<int, std::string>> texts;            // kind and normalised text of each statement
        std::vector<int> lines;                                    // and its 0.src line
        bool linesInOrder = true;                                  // as 0.src gives them
    };

    // The texts of the module's executable statements on 0.src lines
    // first..last, in their order.
    [[nodiscard]] static std::vector<std::string_view> executables(const Module& mod, int first, int last);
    void scan(const KnownStatement& s);
    void solve();
    [[nodiscard]] std::string key(int module, const std::string& name) const;
    void modifiedDummies();
    // Whether the statement is a logical IF that clips the value the
    // statement before it assigned; if so that definition becomes the clip.
    bool clipsPrevious(int module, std::string_view condition, std::string_view statement);

    std::map<int, Module> modules_;
    std::map<std::string, int> moduleByName_;
    std::map<std::string, std::vector<Assignment>> definitions_;  // key -> every definition
    // The definition the statement just scanned made (its key), empty when
    // that statement was no assignment.
    std::string previousDefinition_;
    std::vector<CallSite> calls_;
    std::map<std::string, std::vector<std::size_t>> callsTo_;  // callee -> its sites in calls_
    std::set<std::pair<int, std::size_t>> modified_;           // dummies (module, position) a routine may change
    // fixedUses of each local asked about, since every call site asks again.
    mutable std::map<std::pair<int, std::string>, bool> fixedUses_;
    // Every name that occurs by itself in the statements of the project.
    std::set<std::string> mentions_;
    // fixedDummy of each dummy asked about from a call's argument.
    mutable std::map<std::pair<int, std::size_t>, std::optional<std::int64_t>> fixedDummies_;
};

// The statements of the project's database (0.mod and 0.src), each with the
// text the analysis stages fetch for it.
[[nodiscard]] std::vector<KnownStatement> KnownValues_readStatements();

}  // namespace zarn::dan
