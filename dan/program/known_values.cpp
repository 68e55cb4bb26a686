// Integer values known when the program is compiled, read from the
// statements' texts. The reading is deliberately plain (names, integer
// constants, + - * / ** and a few intrinsics): a loop bound that needs more
// keeps the estimate from the array extents. Every way a variable can
// change besides its one definition (a second assignment, a DO, a READ, an
// EQUIVALENCE, being passed to a routine that changes that argument or that
// lies outside the project) makes it unknown.
#include "dan/program/known_values.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "dan/program/db_files.h"
#include "formats/syntax/mod_line_record.h"
#include "stage/source.h"
#include "stage/tokenizer.h"

namespace zarn::dan {
namespace {

// Turns statement texts into integer values at two levels of certainty. The constructor scans the
// statements into parameters, definitions, COMMON members and calls, then finds which dummies are
// changed, then solves for values round by round until a round adds nothing. Those solved values
// are estimates, since a dummy whose callers differ takes the largest. The constant queries search
// the same tables on demand and answer when the texts show one definition and no use that could
// change the name. All of this works on normalised text, where keywords are glued to the names
// after them.
constexpr std::int64_t kLargest = std::int64_t{1} << 62;

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Lower case, blanks dropped outside character constants (fixed form
// ignores them).
std::string normalised(std::string_view text) {
    std::string out;
    char quote = 0;
    for (char c : text) {
        // Case and blanks inside a constant stay as written. A doubled quote closes the constant
        // and reopens it at once, so 'it''s' is still copied as one piece.
        if (quote != 0) {
            out += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        if (c == ' ' || c == '\t') continue;
        // Keywords end up joined to what follows: `CALL Foo (A, B)` becomes callfoo(a,b) and `DO
        // 10 I = 1, N` becomes do10i=1,n. The prefix tests in the rest of the code depend on this
        // form.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The text split at commas outside parentheses and character constants.
std::vector<std::string> splitTop(std::string_view t) {
    std::vector<std::string> parts;
    int depth = 0;
    char quote = 0;
    std::string cur;
    for (char c : t) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // An empty text has no parts, but a trailing comma leaves an empty last one: "a,b," gives a, b
    // and "". fixedUses relies on this to turn the text before an argument into its position.
    if (!t.empty()) parts.push_back(cur);
    return parts;
}

bool isBareName(std::string_view t) {
    return !t.empty() && isNameStart(t[0]) && std::all_of(t.begin(), t.end(), isNameChar);
}

// The leading name of a text, "" when it does not start with one.
std::string leadingName(std::string_view t) {
    std::size_t i = 0;
    if (t.empty() || !isNameStart(t[0])) return {};
    while (i < t.size() && isNameChar(t[i])) ++i;
    return std::string(t.substr(0, i));
}

// Every name in a text outside character constants.
std::vector<std::string> namesIn(std::string_view t) {
    std::vector<std::string> out;
    char quote = 0;
    for (std::size_t i = 0; i < t.size();) {
        char c = t[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            ++i;
        } else if (c == '\'' || c == '"') {
            quote = c;
            ++i;
        } else if (isNameStart(c) && (i == 0 || !isNameChar(t[i - 1]))) {
            // A letter right after a digit starts no name, so the exponent of 1e3 is not mistaken
            // for a variable e3. A glued keyword becomes part of the name: do10i is found as one
            // name, not as i.
            std::size_t j = i;
            while (j < t.size() && isNameChar(t[j])) ++j;
            out.emplace_back(t.substr(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool startsWith(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// An integer expression; names are looked up through `lookup`.
template <typename Lookup>
class Evaluator {
public:
    // Both the text and the lookup are held by reference, so they must outlive the evaluator. The
    // text has to be normalised already, since no blank or capital is skipped here.
    Evaluator(std::string_view t, const Lookup& lookup) : t_(t), lookup_(lookup) {}

    std::optional<std::int64_t> run() {
        // The whole text must be consumed. A partial reading is refused, so "n.gt.3" does not pass
        // for the value of n just because its first name could be evaluated.
        auto v = expr();
        if (!v || pos_ != t_.size()) return std::nullopt;
        return v;
    }

private:
    // Operands lie within plus or minus 2**62, so a sum or product of two of them fits in 128 bits
    // and can be tested after it is computed. The range is symmetric, which lets a result be
    // negated without overflow.
    static std::optional<std::int64_t> checked(__int128 v) {
        if (v > kLargest || v < -kLargest) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }

    bool eat(char c) {
        if (pos_ < t_.size() && t_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::optional<std::int64_t> expr() {
        std::optional<std::int64_t> v;
        // The sign covers the whole first term, as in Fortran: -2**2 is read as -(2**2) = -4.
        // Later terms take their sign from the loop below, and a second sign such as in a+-b makes
        // the text unreadable.
        if (eat('-')) {
            auto t = term();
            if (!t) return std::nullopt;
            v = -*t;
        } else {
            eat('+');
            v = term();
        }
        while (v && pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) {
            bool minus = t_[pos_++] == '-';
            auto r = term();
            if (!r) return std::nullopt;
            v = checked(minus ? __int128{*v} - *r : __int128{*v} + *r);
        }
        return v;
    }

    std::optional<std::int64_t> term() {
        auto v = power();
        while (v && pos_ < t_.size() && (t_[pos_] == '*' || t_[pos_] == '/') &&
               !(t_[pos_] == '*' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '*')) {
            bool divide = t_[pos_++] == '/';
            auto r = power();
            if (!r) return std::nullopt;
            if (divide) {
                if (*r == 0) return std::nullopt;
                // Integer division truncates toward zero in both languages, and the loop goes left
                // to right: 7/2*2 gives 3*2 = 6, not 7. Rearranging the factors would change
                // results.
                v = *v / *r;
            } else {
                v = checked(__int128{*v} * *r);
            }
        }
        return v;
    }

    std::optional<std::int64_t> power() {
        auto base = primary();
        if (!base || pos_ + 1 >= t_.size() || t_[pos_] != '*' || t_[pos_ + 1] != '*') return base;
        pos_ += 2;
        std::optional<std::int64_t> exponent;
        // A negative exponent, written or computed, gives no value. The written sign is caught
        // here and a computed one such as 2**(1-3) by the test below.
        if (eat('-')) return std::nullopt;
        eat('+');
        // Recursing for the exponent makes ** group from the right, as Fortran does: 2**3**2 first
        // computes 3**2 = 9 and then 2**9 = 512.
        exponent = power();
        if (!exponent || *exponent < 0) return std::nullopt;
        __int128 v = 1;
        for (std::int64_t k = 0; k < *exponent; ++k) {
            v *= *base;
            if (v > kLargest || v < -kLargest) return std::nullopt;
            if (v == 0 || v == 1) break;
        }
        return checked(v);
    }

    std::optional<std::int64_t> primary() {
        if (pos_ >= t_.size()) return std::nullopt;
        char c = t_[pos_];
        if (c == '(') {
            ++pos_;
            auto v = expr();
            if (!v || !eat(')')) return std::nullopt;
            return v;
        }
        if (isDigit(c)) {
            std::int64_t v = 0;
            while (pos_ < t_.size() && isDigit(t_[pos_])) {
                v = v * 10 + (t_[pos_++] - '0');
                if (v > kLargest) return std::nullopt;
            }
            // A real constant (1.5, 1e3, 1d0) is no integer.
            if (pos_ < t_.size() && (t_[pos_] == '.' || isNameStart(t_[pos_]))) return std::nullopt;
            return v;
        }
        if (!isNameStart(c)) return std::nullopt;
        std::string name = leadingName(t_.substr(pos_));
        pos_ += name.size();
        // Any name with a parenthesis goes to intrinsic(), which refuses names it does not handle.
        // An array element n(3) is therefore unknown and never takes the value of a scalar looked
        // up as n.
        if (pos_ < t_.size() && t_[pos_] == '(') return intrinsic(name);
        return lookup_(name);
    }

    // MAX, MIN, MOD and ABS of integers, the intrinsics loop bounds use.
    std::optional<std::int64_t> intrinsic(const std::string& name) {
        std::size_t end = Tok_closingParenthesis(t_, pos_);
        if (end == std::string_view::npos) return std::nullopt;
        std::vector<std::int64_t> args;
        // Tok_closingParenthesis gives the position just after the closing parenthesis. For
        // max(n,64) the open one is at 3 and end is 9, hence the length end - pos_ - 2 = 4 for the
        // text "n,64". The other callers use the same arithmetic.
        for (const std::string& a : splitTop(t_.substr(pos_ + 1, end - pos_ - 2))) {
            // Each argument gets an evaluator of its own, so it must be a complete expression by
            // itself. One unknown argument makes the whole call unknown, even where a MIN could be
            // bounded by the others.
            auto v = Evaluator(a, lookup_).run();
            if (!v) return std::nullopt;
            args.push_back(*v);
        }
        pos_ = end;
        if (args.empty()) return std::nullopt;
        if ((name == "max" || name == "max0") && args.size() >= 2) return *std::max_element(args.begin(), args.end());
        if ((name == "min" || name == "min0") && args.size() >= 2) return *std::min_element(args.begin(), args.end());
        // The remainder takes the sign of the first argument in C++ as in Fortran's MOD: mod(-7,3)
        // is -1. A zero divisor falls through to no value.
        if (name == "mod" && args.size() == 2 && args[1] != 0) return args[0] % args[1];
        if ((name == "abs" || name == "iabs") && args.size() == 1) return args[0] < 0 ? -args[0] : args[0];
        return std::nullopt;
    }

    std::string_view t_;
    const Lookup& lookup_;
    std::size_t pos_ = 0;
};

}  // namespace

KnownValues::KnownValues(const std::vector<KnownStatement>& statements, const std::map<int, std::string>& moduleNames) {
    for (const auto& [number, name] : moduleNames) {
        // Names are normalised like the texts, because they are compared with callees and headers
        // cut out of normalised statements. If two modules share a name, the one with the higher
        // number wins in moduleByName_, as the map is walked in ascending order.
        modules_[number].name = normalised(name);
        moduleByName_[modules_[number].name] = number;
    }
    for (const KnownStatement& s : statements) {
        // A module number without a name still gets an entry here, with an empty name. texts and
        // lines grow together and are read by the same index, so neither may be filtered or sorted
        // alone.
        modules_[s.module].texts.emplace_back(s.kind, normalised(s.text));
        modules_[s.module].lines.push_back(s.line);
        scan(s);
    }
    // The index is built once the scan has collected the calls. It stores positions in calls_, so
    // that list must keep its order and length from here on.
    for (std::size_t i = 0; i < calls_.size(); ++i) callsTo_[calls_[i].callee].push_back(i);
    for (const auto& [number, mod] : modules_)
        for (const auto& [kind, text] : mod.texts)
            for (std::string& name : namesIn(text)) mentions_.insert(std::move(name));
    for (auto& [number, mod] : modules_) mod.linesInOrder = std::is_sorted(mod.lines.begin(), mod.lines.end());
    // This must follow the scan, which supplies definitions and calls, and precede solve(). It
    // adds unknown definitions for variables that a callee may change, and solve() never takes
    // back a value once it has found one.
    modifiedDummies();
    solve();
}

// A COMMON member is keyed by block and slot, everything else by module and name. With
// common/a/x,y in one module and common/a/p,q in another, y and q are both "/a/1" and share their
// definitions, while a local n of module 3 is "3:n". The answer depends on the members read so
// far, so a COMMON statement has to be scanned before statements that define its names.
std::string KnownValues::key(int module, const std::string& name) const {
    auto m = modules_.find(module);
    if (m != modules_.end()) {
        auto member = m->second.members.find(name);
        if (member != m->second.members.end())
            return "/" + member->second.first + "/" + std::to_string(member->second.second);
    }
    return std::to_string(module) + ":" + name;
}

void KnownValues::scan(const KnownStatement& s) {
    Module& mod = modules_[s.module];
    std::string t = normalised(s.text);
    // Only an assignment sets it again, at the end.
    const std::string previous = std::move(previousDefinition_);
    previousDefinition_.clear();
    // An empty text stands for a value that cannot be known. One such entry is enough: solve()
    // finds no agreement for the key, and fixedLocal refuses the name.
    auto unknown = [&](const std::string& name) { definitions_[key(s.module, name)].push_back({s.module, {}}); };
    switch (static_cast<ModLineKind>(s.kind)) {
    case ModLineKind::unitHeader: {
        // Searching for the name with its parenthesis works for any glued prefix:
        // subroutinesolve(a,n) and integerfunctionsolve(a,n) both give the dummies a and n, in the
        // order calls pass them. A header without a parenthesis leaves the list empty.
        std::size_t at = t.find(mod.name + "(");
        if (at == std::string::npos || mod.name.empty()) return;
        std::size_t open = at + mod.name.size();
        std::size_t end = Tok_closingParenthesis(t, open);
        if (end == std::string::npos) return;
        mod.dummies = splitTop(std::string_view(t).substr(open + 1, end - open - 2));
        return;
    }
    case ModLineKind::specification: {
        if (startsWith(t, "parameter(")) {
            std::size_t end = Tok_closingParenthesis(t, 9);
            if (end == std::string::npos) return;
            // The parenthesis opens at 9, so the list starts at 10. For parameter(n=10,m=2*n) this
            // stores n as "10" and m as "2*n". The texts are kept unevaluated because they may use
            // names whose values are found later.
            for (const std::string& item : splitTop(std::string_view(t).substr(10, end - 11))) {
                std::size_t eq = item.find('=');
                if (eq != std::string::npos) mod.parameters[item.substr(0, eq)] = item.substr(eq + 1);
            }
        } else if (startsWith(t, "common")) {
            // common/a/x,y(10)/b/z or common x,y (blank COMMON)
            std::string block;
            std::map<std::string, int> next;
            std::string_view rest = std::string_view(t).substr(6);
            std::size_t i = 0;
            while (i < rest.size()) {
                if (rest[i] == '/') {
                    std::size_t close = rest.find('/', i + 1);
                    if (close == std::string_view::npos) return;
                    block = std::string(rest.substr(i + 1, close - i - 1));
                    i = close + 1;
                    continue;
                }
                if (rest[i] == ',') {
                    ++i;
                    continue;
                }
                std::string name = leadingName(rest.substr(i));
                // Anything other than a name at this point ends the reading. Members already
                // entered stay, and the remaining ones are treated as locals of the module.
                if (name.empty()) return;
                i += name.size();
                if (i < rest.size() && rest[i] == '(') {
                    std::size_t end = Tok_closingParenthesis(rest, i);
                    if (end == std::string_view::npos) return;
                    i = end;
                    mod.arrays.insert(name);
                }
                mod.members[name] = {block, next[block]++};
            }
        } else if (startsWith(t, "equivalence")) {
            // Variables that share storage can change through each other without an assignment to
            // their own name. Every name in the statement becomes unknown, including any used in a
            // subscript.
            for (const std::string& name : namesIn(std::string_view(t).substr(11))) unknown(name);
        }
        return;
    }
    case ModLineKind::declaration: {
        // integer n, a(10) / doubleprecision u(n1, n2) / character*8 c(4)*8 /
        // dimension b(5): the names declared with dimensions are arrays. A
        // declaration read otherwise names none, which only makes fewer
        // values fixed (fixedUses).
        static constexpr std::string_view kTypes[] = {"doubleprecision", "doublecomplex", "integer", "real",
                                                      "complex", "logical", "character", "dimension", "byte"};
        std::string_view rest = t;
        for (std::string_view type : kTypes)
            if (startsWith(rest, type)) {
                rest.remove_prefix(type.size());
                break;
            }
        // An unchanged length means that no type keyword matched, so the statement declares
        // nothing this reading understands.
        if (rest.size() == t.size()) return;
        // Steps over a length between type and names: real*8x(10) leaves x(10), and character*(*)s
        // leaves s. The digits must go first, as a name cannot start with one and leadingName
        // would return nothing.
        if (!rest.empty() && rest[0] == '*') {
            rest.remove_prefix(1);
            if (!rest.empty() && rest[0] == '(') {
                std::size_t end = Tok_closingParenthesis(rest, 0);
                if (end == std::string_view::npos) return;
                rest.remove_prefix(end);
            } else {
                while (!rest.empty() && isDigit(rest[0])) rest.remove_prefix(1);
            }
            if (!rest.empty() && rest[0] == ',') rest.remove_prefix(1);
        }
        for (const std::string& item : splitTop(rest)) {
            std::string name = leadingName(item);
            // Only an item whose name is followed directly by a parenthesis counts: in
            // integern,a(10) that is a, not n. fixedUses and sameActual later use this set to tell
            // an array reference from a function call.
            if (!name.empty() && name.size() < item.size() && item[name.size()] == '(') mod.arrays.insert(name);
        }
        return;
    }
    case ModLineKind::data: {
        // data n/100/, a,b/2*0/
        std::string_view rest = std::string_view(t).substr(4);
        while (!rest.empty()) {
            if (rest[0] == ',') {
                rest.remove_prefix(1);
                continue;
            }
            std::size_t slash = rest.find('/');
            if (slash == std::string_view::npos) return;
            std::size_t close = rest.find('/', slash + 1);
            if (close == std::string_view::npos) return;
            std::vector<std::string> names = splitTop(rest.substr(0, slash));
            std::vector<std::string> values;
            for (const std::string& v : splitTop(rest.substr(slash + 1, close - slash - 1))) {
                std::size_t star = v.find('*');
                std::int64_t repeat = 1;
                std::string value = v;
                if (star != std::string::npos && star > 0 &&
                    std::all_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(star), isDigit)) {
                    repeat = std::stoll(v.substr(0, star));
                    value = v.substr(star + 1);
                }
                // Stopping one past the number of names limits the work for a large repeat count
                // and still shows a mismatch. For u/100*0/ the list stops at two values against
                // one name, so u is treated as unknown.
                for (std::int64_t k = 0; k < repeat && values.size() <= names.size(); ++k) values.push_back(value);
            }
            // Values can be matched to names by position only if the counts agree and no name is
            // an element or an implied DO. Thus a,b/2*0/ gives a and b the text "0" each.
            // Otherwise the bare names in the list become unknown.
            bool plain = values.size() == names.size() && std::all_of(names.begin(), names.end(), [](const std::string& n) {
                             return isBareName(n);
                         });
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (!isBareName(names[k])) continue;
                definitions_[key(s.module, names[k])].push_back({s.module, plain ? values[k] : std::string()});
            }
            rest.remove_prefix(close + 1);
        }
        return;
    }
    case ModLineKind::executable: {
        // A statement under a logical IF counts as one that may run.
        if (startsWith(t, "if(")) {
            // A block IF, an arithmetic IF such as if(k)10,20,30 and a condition with nothing
            // after it have no guarded statement to read. The test of end against the size comes
            // first because t[end] is read last.
            std::size_t end = Tok_closingParenthesis(t, 2);
            if (end == std::string::npos || end == t.size() || startsWith(std::string_view(t).substr(end), "then") ||
                isDigit(t[end]))
                return;
            // clipsPrevious looks at the member, which was cleared on entry, so the saved key is
            // put back just for this call. It is cleared again on both paths so that a later IF
            // cannot attach to a definition that no longer directly precedes it.
            previousDefinition_ = previous;
            if (clipsPrevious(s.module, std::string_view(t).substr(3, end - 4), std::string_view(t).substr(end))) {
                previousDefinition_.clear();
                return;
            }
            previousDefinition_.clear();
            scan({s.module, s.kind, t.substr(end), s.line});
            return;
        }
        if (startsWith(t, "call")) {
            std::string callee = leadingName(std::string_view(t).substr(4));
            CallSite site{s.module, s.line, callee, {}};
            std::size_t open = 4 + callee.size();
            // A CALL without parentheses is recorded with no arguments. It still counts as a call
            // of the routine, and then no value can be read from it for a dummy.
            if (open < t.size() && t[open] == '(') {
                std::size_t end = Tok_closingParenthesis(t, open);
                if (end == std::string::npos) return;
                site.args = splitTop(std::string_view(t).substr(open + 1, end - open - 2));
            }
            calls_.push_back(std::move(site));
            return;
        }
        if (startsWith(t, "read")) {
            // Names in the control list are caught along with the items read: in
            // read(5,*,iostat=k)n both k and n become unknown. A unit variable is caught too,
            // which can lose a value but cannot give a false one.
            for (const std::string& name : namesIn(std::string_view(t).substr(4))) unknown(name);
            return;
        }
        // do10i=1,n or do10,i=1,n: a DO statement's variable takes many
        // values (an assignment's right-hand side has no comma outside
        // parentheses).
        if (startsWith(t, "do")) {
            std::size_t k = 2;
            while (k < t.size() && isDigit(t[k])) ++k;
            if (k < t.size() && t[k] == ',') ++k;
            std::string var = leadingName(std::string_view(t).substr(k));
            std::size_t eq = k + var.size();
            // The comma decides: do10i=1,n is a loop over i, while do10i=1 is an assignment to a
            // variable do10i, since fixed form ignores blanks. In the second case control goes on
            // to the assignment below.
            if (!var.empty() && eq < t.size() && t[eq] == '=' && splitTop(std::string_view(t).substr(eq + 1)).size() > 1) {
                unknown(var);
                return;
            }
        }
        std::string name = leadingName(t);
        // Only a whole variable is recorded. In a(i)=0 the name is followed by a parenthesis, so
        // element assignments leave no definition.
        if (name.empty() || name.size() >= t.size() || t[name.size()] != '=') return;
        previousDefinition_ = key(s.module, name);
        definitions_[previousDefinition_].push_back({s.module, t.substr(name.size() + 1)});
        return;
    }
    default: return;
    }
}

// `N = E` followed by `IF (N .GT. C) N = C` (or .GE.) leaves MIN(E, C) in
// N, and with .LT. or .LE. MAX(E, C): a block size bounded by a cache or a
// buffer is set that way. Nothing runs between the two statements, and a
// jump to the IF finds N clipped already, so the pair is one definition.
bool KnownValues::clipsPrevious(int module, std::string_view condition, std::string_view statement) {
    if (previousDefinition_.empty()) return false;
    auto defs = definitions_.find(previousDefinition_);
    if (defs == definitions_.end() || defs->second.empty()) return false;
    Assignment& last = defs->second.back();
    // The definition must come from this module, have a known text and not have been clipped
    // before. A second bound on the same variable is left to be scanned as a definition of its
    // own.
    if (last.module != module || last.text.empty() || last.clipped) return false;
    const std::string name = leadingName(condition);
    if (name.empty() || key(module, name) != previousDefinition_) return false;
    std::string_view rest = condition.substr(name.size());
    const char* function = nullptr;
    for (auto [op, f] : {std::pair{".gt.", "min"}, {".ge.", "min"}, {".lt.", "max"}, {".le.", "max"}})
        if (startsWith(rest, op)) {
            function = f;
            rest.remove_prefix(4);
            break;
        }
    if (function == nullptr || rest.empty()) return false;
    // The assigned text must be exactly the bound that was tested, which also rules out longer
    // conditions. For if(n.gt.64)n=64 the rest is "64" and the statement "n=64" has length 1+1+2;
    // n.gt.64.and.k.eq.1 leaves a rest that does not match.
    if (statement.size() != name.size() + 1 + rest.size() || !startsWith(statement, name) ||
        statement[name.size()] != '=' || statement.substr(name.size() + 1) != rest)
        return false;
    // With n=4*m before if(n.gt.64)n=64 the text becomes min(4*m,64). When m is 100 it evaluates
    // to min(400,64) = 64. The mark keeps fixedLocal from treating n as fixed, since n holds 4*m
    // until the IF has run.
    last.text = std::string(function) + "(" + last.text + "," + std::string(rest) + ")";
    last.clipped = true;
    return true;
}

// A dummy that its routine changes, or passes on to one that does or to one
// outside the project, passes no value back to what its callers know: each
// bare variable its callers pass there gets a definition of unknown value.
void KnownValues::modifiedDummies() {
    std::set<std::pair<int, std::size_t>>& modified = modified_;
    // A worklist: each dummy found changed revisits only the calls of its own
    // routine, so the pass grows with the calls, not with calls times depth.
    std::vector<std::pair<int, std::size_t>> work;
    // Only a dummy marked for the first time enters the worklist, so recursive routines cannot
    // keep the loop below running.
    auto mark = [&](int module, std::size_t position) {
        if (modified.insert({module, position}).second) work.push_back({module, position});
    };
    // A changed argument matters to the caller's own dummies only when the caller passes one by
    // itself. An expression such as n+1 matches no dummy name and ends the chain.
    auto passesOn = [&](const CallSite& site, std::size_t a) {
        const Module& caller = modules_[site.caller];
        auto p = std::find(caller.dummies.begin(), caller.dummies.end(), site.args[a]);
        if (p != caller.dummies.end()) mark(site.caller, static_cast<std::size_t>(p - caller.dummies.begin()));
    };
    // Starting points: dummies with a definition of their own, whatever its value. An assignment
    // of a known constant still overwrites what the caller passed.
    for (const auto& [number, mod] : modules_)
        for (std::size_t p = 0; p < mod.dummies.size(); ++p)
            if (definitions_.count(key(number, mod.dummies[p]))) mark(number, p);
    // The other starting points: a routine outside the project may change any argument, so each
    // dummy handed to one is marked.
    for (const CallSite& site : calls_)
        if (!moduleByName_.count(site.callee))
            for (std::size_t a = 0; a < site.args.size(); ++a) passesOn(site, a);
    while (!work.empty()) {
        auto [module, position] = work.back();
        work.pop_back();
        auto sites = callsTo_.find(modules_[module].name);
        if (sites == callsTo_.end()) continue;
        // If b(y) assigns y and a(x) calls b(x), the entry for y reaches this call and marks x.
        // The callers of a are then visited in turn.
        for (std::size_t index : sites->second)
            if (position < calls_[index].args.size()) passesOn(calls_[index], position);
    }
    auto isModified = [&](const std::string& callee, std::size_t position) {
        auto m = moduleByName_.find(callee);
        if (m == moduleByName_.end()) return true;
        return modified.count({m->second, position}) != 0;
    };
    // Runs after the worklist is empty, so that changes several calls deep are known. The empty
    // definition joins any real ones: a caller with n=100 that passes n to such a routine no
    // longer has a known n.
    for (const CallSite& site : calls_)
        for (std::size_t a = 0; a < site.args.size(); ++a)
            if (isBareName(site.args[a]) && isModified(site.callee, a))
                definitions_[key(site.caller, site.args[a])].push_back({site.caller, {}});
}

void KnownValues::solve() {
    std::map<std::string, std::int64_t> byKey;
    // No count can equal this start value, so the first round is never taken for the last.
    std::size_t before = static_cast<std::size_t>(-1);
    // Each round can only add values; it ends when one adds none. The bound
    // keeps a pathological chain of definitions from taking long.
    for (int round = 0; round < 64; ++round) {
        for (auto& [number, mod] : modules_) {
            // Evaluation reads the module's values, so a parameter built on another may need a
            // further round, depending on the order of their names in the map.
            for (const auto& [name, text] : mod.parameters)
                if (!mod.values.count(name))
                    if (auto v = evaluate(number, text)) mod.values[name] = *v;
        }
        // Several definitions that all give one value are as good as one.
        for (const auto& [k, defs] : definitions_) {
            // A value, once found, is not computed again. This is what makes the number of known
            // values grow steadily and lets the comparison at the end of a round detect that
            // nothing changed.
            if (byKey.count(k)) continue;
            std::optional<std::int64_t> agreed;
            for (const Assignment& def : defs) {
                std::optional<std::int64_t> v;
                if (!def.text.empty()) v = evaluate(def.module, def.text);
                // One unknown or differing definition rejects the key for this round; it is tried
                // again in the next. For n=0 with n=n+1 the second text needs n itself, so n is
                // never settled.
                if (!v || (agreed && *agreed != *v)) {
                    agreed.reset();
                    break;
                }
                agreed = v;
            }
            if (agreed) byKey[k] = *agreed;
        }
        for (auto& [number, mod] : modules_) {
            for (std::size_t p = 0; p < mod.dummies.size(); ++p) {
                const std::string& dummy = mod.dummies[p];
                // A dummy with definitions of its own is left to the step above. The callers'
                // arguments would say nothing about its value after the routine assigns it.
                if (mod.values.count(dummy) || definitions_.count(key(number, dummy))) continue;
                // Callers that pass different values: the largest, since the
                // calls that do the most work decide the program's time.
                std::optional<std::int64_t> largest;
                bool all = true;
                auto sites = callsTo_.find(mod.name);
                if (sites == callsTo_.end()) continue;
                for (std::size_t index : sites->second) {
                    const CallSite& site = calls_[index];
                    std::optional<std::int64_t> v;
                    if (p < site.args.size()) v = evaluate(site.caller, site.args[p]);
                    // One caller still unknown holds the dummy back for this round. Taking the
                    // largest too early would fix a value that a caller resolved later might
                    // exceed, because found values are not revised.
                    if (!v) {
                        all = false;
                        break;
                    }
                    largest = largest ? std::max(*largest, *v) : *v;
                }
                if (all && largest) mod.values[dummy] = *largest;
            }
        }
        for (auto& [number, mod] : modules_)
            for (const auto& [name, member] : mod.members) {
                // COMMON values go to each module under the name that module uses for the slot. If
                // the main program sets nx=100 in a block and a routine has n=2*nx, round 1
                // delivers nx here, round 2 finds n = 200, and the next round that adds nothing
                // ends the loop.
                auto v = byKey.find(key(number, name));
                if (v != byKey.end()) mod.values[name] = v->second;
            }
        for (const auto& [k, v] : byKey) {
            std::size_t colon = k.find(':');
            // Keys that begin with a slash are COMMON slots, delivered just above. The rest have
            // the form module:name and are split at the colon.
            if (k[0] == '/' || colon == std::string::npos) continue;
            modules_[std::stoi(k.substr(0, colon))].values[k.substr(colon + 1)] = v;
        }
        std::size_t known = byKey.size();
        for (const auto& [number, mod] : modules_) known += mod.values.size();
        if (known == before) break;
        before = known;
    }
}

// The name is looked up as given, so it must be in lower case and without blanks. The result is
// the estimate from solve(); where callers differ it is the largest passed value, not one that
// holds for each call.
std::optional<std::int64_t> KnownValues::value(int module, std::string_view name) const {
    auto m = modules_.find(module);
    if (m == modules_.end()) return std::nullopt;
    auto v = m->second.values.find(std::string(name));
    if (v == m->second.values.end()) return std::nullopt;
    return v->second;
}

std::optional<std::int64_t> KnownValues::evaluate(int module, std::string_view text) const {
    // The normalised copy must stay in a variable of its own, as the evaluator keeps only a view
    // of it until run() returns.
    std::string t = normalised(text);
    auto lookup = [&](const std::string& name) { return value(module, name); };
    return Evaluator<decltype(lookup)>(t, lookup).run();
}

// Both ends of the line range are included. The returned views point into the module's stored
// texts and are valid only while those stay unchanged.
std::vector<std::string_view> KnownValues::executables(const Module& mod, int first, int last) {
    // The statements come in the order of their lines: only the range is
    // read, so that asking for every loop of a long routine stays cheap.
    std::size_t from = 0;
    if (mod.linesInOrder)
        from = static_cast<std::size_t>(std::lower_bound(mod.lines.begin(), mod.lines.end(), first) - mod.lines.begin());
    std::vector<std::string_view> texts;
    for (std::size_t i = from; i < mod.texts.size(); ++i) {
        const auto& [kind, text] = mod.texts[i];
        // Stopping at the first line past the range is right only for sorted lines. Otherwise the
        // loop starts at 0 and tests every statement.
        if (mod.linesInOrder && mod.lines[i] > last) break;
        if (mod.lines[i] >= first && mod.lines[i] <= last && static_cast<ModLineKind>(kind) == ModLineKind::executable)
            texts.push_back(text);
    }
    return texts;
}

int KnownValues::scalings(int module, int first, int last, std::string_view text) const {
    // Takes the largest count over the names of the text, so one variable that is doubled or
    // halved in the range is enough for a nonzero result.
    int most = 0;
    for (const std::string& name : namesIn(normalised(text)))
        most = std::max(most, scalingsOf(module, first, last, name));
    return most;
}

int KnownValues::scalingsOf(int module, int first, int last, const std::string& name) const {
    auto m = modules_.find(module);
    if (m == modules_.end()) return 0;
    const Module& mod = m->second;
    struct Assigned {
        std::string target, source;  // source empty: any other form
        bool scales = false;
    };
    std::vector<Assigned> body;
    for (std::string_view t : executables(mod, first, last)) {
        // A guarded assignment is taken as if it always ran: the condition is cut off and the rest
        // read like any other statement.
        if (startsWith(t, "if(")) {
            std::size_t end = Tok_closingParenthesis(t, 2);
            if (end == std::string_view::npos || end == t.size()) continue;
            t.remove_prefix(end);
        }
        const std::string target = leadingName(t);
        if (target.empty() || target.size() >= t.size() || t[target.size()] != '=') continue;
        std::string_view rhs = t.substr(target.size() + 1);
        Assigned a{target, {}, false};
        if (isBareName(rhs)) {
            // A copy links two variables without counting as a scaling. For mmax=istep and
            // istep=2*mmax the first is a link and the second a link that scales.
            a.source = rhs;
        } else if (startsWith(rhs, "2*") && isBareName(rhs.substr(2))) {
            a.source = rhs.substr(2);
            a.scales = true;
        } else if (rhs.size() > 2 && (rhs.substr(rhs.size() - 2) == "*2" || rhs.substr(rhs.size() - 2) == "/2") &&
                   isBareName(rhs.substr(0, rhs.size() - 2))) {
            a.source = rhs.substr(0, rhs.size() - 2);
            a.scales = true;
        }
        body.push_back(std::move(a));
    }
    // The variables joined to `name` by copies and scalings.
    std::set<std::string> group{name};
    for (bool grew = true; grew;) {
        grew = false;
        for (const Assigned& a : body) {
            // Acts only when exactly one of the two names is in the group, so each pass that
            // continues adds a name and the loop must end. Links work in both directions: a target
            // brings in its source and a source its target.
            if (a.source.empty() || (group.count(a.target) != 0) == (group.count(a.source) != 0)) continue;
            group.insert(a.target);
            group.insert(a.source);
            grew = true;
        }
    }
    // Each of them must get its value there, from the others: `N = 2 * M`
    // with M set before the loop is the same N every iteration.
    for (const std::string& v : group)
        if (std::none_of(body.begin(), body.end(), [&](const Assigned& a) { return a.target == v; })) return 0;
    int count = 0;
    for (const Assigned& a : body) {
        if (!group.count(a.target)) continue;
        // Any other assignment to a member, such as n=k+1, breaks the chain of factors of two and
        // makes the result 0. For the pair mmax=istep, istep=2*mmax neither has one, and the count
        // is 1.
        if (a.source.empty()) return 0;
        if (a.scales) ++count;
    }
    return count;
}

namespace {

// The intrinsic functions that give the largest or the smallest of their
// arguments, by their generic and specific names.
bool isExtremumFunction(std::string_view f) {
    static constexpr std::string_view names[] = {"max", "max0", "amax0", "max1", "amax1", "dmax1",
                                                 "min", "min0", "amin0", "min1", "amin1", "dmin1"};
    return std::find(std::begin(names), std::end(names), f) != std::end(names);
}

// Whether `t` is `name = F(args)` with F one of those functions, `name`
// one of its arguments by itself and named in no other.
bool isExtremumUpdate(std::string_view t, const std::string& name) {
    // The statement must assign the plain variable: for big=max(big,abs(x(i))) the target is big
    // and the right-hand side starts with a listed function. The closing parenthesis must also end
    // the text, so max(big,y)+1 is refused.
    if (leadingName(t) != name || t.size() <= name.size() || t[name.size()] != '=') return false;
    std::string_view rhs = t.substr(name.size() + 1);
    const std::string f = leadingName(rhs);
    if (!isExtremumFunction(f) || rhs.size() <= f.size() || rhs[f.size()] != '(' ||
        Tok_closingParenthesis(rhs, f.size()) != rhs.size())
        return false;
    int bare = 0;
    for (const std::string& arg : splitTop(rhs.substr(f.size() + 1, rhs.size() - f.size() - 2))) {
        if (arg == name) {
            ++bare;
            continue;
        }
        const std::vector<std::string> names = namesIn(arg);
        if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    }
    // Exactly one bare occurrence is required. With none, as in big=max(x,y), the old value is
    // lost and the statement is no running extremum.
    return bare == 1;
}

}  // namespace

bool KnownValues::onlyExtremum(int module, int first, int last, std::string_view variable) const {
    auto m = modules_.find(module);
    if (m == modules_.end()) return false;
    const std::string name = normalised(variable);
    int updates = 0;
    for (std::string_view t : executables(m->second, first, last)) {
        // Any statement in the range that names the variable must pass the tests below, so a
        // single other use, even just reading it, makes the answer false.
        const std::vector<std::string> names = namesIn(t);
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        // The condition of a logical IF may not name the variable: that
        // would make the next step wait for the comparison too.
        if (startsWith(t, "if(")) {
            std::size_t end = Tok_closingParenthesis(t, 2);
            if (end == std::string_view::npos || end == t.size()) return false;
            const std::vector<std::string> tested = namesIn(t.substr(0, end));
            if (std::find(tested.begin(), tested.end(), name) != tested.end()) return false;
            t.remove_prefix(end);
        }
        if (!isExtremumUpdate(t, name)) return false;
        ++updates;
    }
    // A range that never names the variable gives false, not true, so a caller cannot mistake an
    // absent variable for an extremum.
    return updates > 0;
}

std::optional<std::int64_t> KnownValues::constantValue(int module, std::string_view text, int depth) const {
    auto m = modules_.find(module);
    if (m == modules_.end() || depth > 32) return std::nullopt;
    // Names are resolved by the strict rules instead of through value(): first PARAMETER texts,
    // then dummies, then locals. A result is thus a value the texts show to be the same wherever
    // the name is used, not an estimate. The depth stops definitions that lead back to themselves.
    auto lookup = [&](const std::string& name) -> std::optional<std::int64_t> {
        auto p = m->second.parameters.find(name);
        if (p != m->second.parameters.end()) return constantValue(module, p->second, depth + 1);
        const auto& dummies = m->second.dummies;
        auto d = std::find(dummies.begin(), dummies.end(), name);
        if (d != dummies.end()) return fixedDummy(module, static_cast<std::size_t>(d - dummies.begin()), depth + 1);
        return fixedLocal(module, name, depth + 1);
    };
    // The normalised text is a temporary that lives until the end of this statement. run() must
    // therefore stay in the same expression, as the evaluator keeps only a view of the text.
    return Evaluator<decltype(lookup)>(normalised(text), lookup).run();
}

std::optional<std::int64_t> KnownValues::fixedLocal(int module, const std::string& name, int depth) const {
    auto m = modules_.find(module);
    if (m == modules_.end() || depth > 32) return std::nullopt;
    const Module& mod = m->second;
    // COMMON members are refused outright because other modules can set them. Dummies have their
    // own path through fixedDummy.
    if (mod.members.count(name) || std::find(mod.dummies.begin(), mod.dummies.end(), name) != mod.dummies.end())
        return std::nullopt;
    auto defs = definitions_.find(key(module, name));
    // Even two definitions with the same value are refused here, unlike in solve(). The unknown
    // entries added for reads, loops and changed arguments count as definitions, so they are
    // caught by the same test.
    if (defs == definitions_.end() || defs->second.size() != 1 || defs->second.front().text.empty() ||
        defs->second.front().clipped || defs->second.front().module != module)
        return std::nullopt;
    auto cached = fixedUses_.find({module, name});
    // fixedUses is started at depth 0 here, whatever the depth of this search, so the stored
    // answer does not depend on which query came first.
    if (cached == fixedUses_.end()) cached = fixedUses_.emplace(std::pair{module, name}, fixedUses(module, name, 0)).first;
    if (!cached->second) return std::nullopt;
    return constantValue(module, defs->second.front().text, depth + 1);
}

namespace {

// Intrinsic functions, which never change their arguments.
bool isIntrinsic(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "abs",   "acos",  "aimag", "aint",  "alog",  "alog10", "amax0", "amax1",  "amin0", "amin1", "amod",
        "anint", "asin",  "atan",  "atan2", "cabs",  "ccos",   "cexp",  "char",   "clog",  "cmplx", "conjg",
        "cos",   "cosh",  "csin",  "csqrt", "dabs",  "dacos",  "dasin", "datan",  "datan2", "dble", "dcmplx",
        "dconjg", "dcos", "dcosh", "ddim",  "dexp",  "dim",    "dimag", "dint",   "dlog",  "dlog10", "dmax1",
        "dmin1", "dmod",  "dnint", "dprod", "dsign", "dsin",   "dsinh", "dsqrt",  "dtan",  "dtanh", "exp",
        "float", "iabs",  "ichar", "idim",  "idint", "idnint", "ifix",  "index",  "int",   "isign", "len",
        "lge",   "lgt",   "lle",   "llt",   "log",   "log10",  "max",   "max0",   "max1",  "min",   "min0",
        "min1",  "mod",   "nint",  "real",  "sign",  "sin",    "sinh",  "sngl",   "sqrt",  "tan",   "tanh"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The innermost parenthesis open at `at`, npos when none is.
std::size_t openParenthesis(std::string_view t, std::size_t at) {
    int depth = 0;
    // Walks backwards and skips closed pairs. In a(b(i),n) from n, the parenthesis after i raises
    // depth to 1, the one after b lowers it to 0, and the one after a is the answer.
    for (std::size_t i = at; i-- > 0;) {
        if (t[i] == ')') ++depth;
        else if (t[i] == '(' && depth-- == 0) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// Every place a name may get another value than its one definition, read
// from the statements' texts: a second `name=` (an implied DO, a keyword of
// an input/output list), `=name` inside parentheses (IOSTAT= and its
// kind), an ENTRY, ASSIGN or NAMELIST naming it, and an argument of
// anything but an array of the module or an intrinsic function. An argument
// of a CALL counts only when the routine is in the project and keeps its
// dummy's value by the same reading. Character constants were kept by the
// normalisation; a name inside one is no name, but taking it for one only
// refuses a value.
bool KnownValues::fixedUses(int module, const std::string& name, int depth) const {
    auto m = modules_.find(module);
    if (m == modules_.end() || depth > 16) return false;
    const Module& mod = m->second;
    for (const auto& [kind, t] : mod.texts) {
        const auto k = static_cast<ModLineKind>(kind);
        if (k != ModLineKind::executable && k != ModLineKind::specification) continue;
        std::vector<std::string> names = namesIn(t);
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        if (k == ModLineKind::specification) {
            if (startsWith(t, "namelist") || startsWith(t, "entry")) return false;
            continue;
        }
        if (startsWith(t, "entry") || startsWith(t, "assign")) return false;
        // After a logical IF's condition comes the statement it guards.
        std::size_t start = 0;
        // For a logical IF, start moves to the guarded statement, so that the target of its
        // assignment is recognised as the definition and its CALL is found. With a block IF start
        // stays 0.
        if (startsWith(t, "if(")) {
            std::size_t end = Tok_closingParenthesis(t, 2);
            if (end != std::string::npos && end < t.size() && !startsWith(std::string_view(t).substr(end), "then"))
                start = end;
        }
        std::size_t callOpen = std::string::npos;
        std::string callee;
        if (startsWith(std::string_view(t).substr(start), "call")) {
            callee = leadingName(std::string_view(t).substr(start + 4));
            if (start + 4 + callee.size() < t.size() && t[start + 4 + callee.size()] == '(')
                callOpen = start + 4 + callee.size();
        }
        char quote = 0;
        for (std::size_t p = 0; p < t.size(); ++p) {
            char c = t[p];
            if (quote != 0) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                continue;
            }
            if (!isNameStart(c) || (p > 0 && isNameChar(t[p - 1]))) continue;
            std::size_t q = p;
            while (q < t.size() && isNameChar(t[q])) ++q;
            if (t.compare(p, q - p, name) != 0) {
                p = q - 1;
                continue;
            }
            const char before = p > 0 ? t[p - 1] : 0;
            const char after = q < t.size() ? t[q] : 0;
            const std::size_t open = openParenthesis(t, p);
            // The name directly before an equals sign is accepted only at the start of the
            // statement, where it is the one definition already counted. Anywhere else it is a
            // further way to set the name.
            if (after == '=' && p != start) return false;
            // The parenthesis makes the difference: in x=n the name is only read, while in
            // write(6,*,iostat=n) it receives a value.
            if (before == '=' && open != std::string::npos) return false;
            // Only a name standing alone as an argument can be changed by what it is passed to. In
            // n+1 or 2*n an expression is passed, and the variable itself is not reachable.
            const bool item = (before == '(' || before == ',') && (after == ')' || after == ',');
            if (item && open != std::string::npos) {
                std::string_view head = std::string_view(t).substr(0, open);
                std::size_t h = head.size();
                while (h > 0 && isNameChar(head[h - 1])) --h;
                std::string enclosing(head.substr(h));
                if (open == callOpen) {
                    // The text before the name gives its position: in callfoo(a,b(1,2),n) it is
                    // "a,b(1,2),", which splits into three parts, the last one empty, so the index
                    // is 2. For a first argument the text is empty and the index 0.
                    std::vector<std::string> args = splitTop(std::string_view(t).substr(open + 1, p - open - 1));
                    // Follows the argument into the called routine with the depth raised by one.
                    // Past the limit in fixedUses the answer is false, so recursion between
                    // routines ends in a refusal.
                    if (!dummyKeepsValue(callee, args.empty() ? 0 : args.size() - 1, depth + 1)) return false;
                } else if (!enclosing.empty() && !isDigit(enclosing[0]) && !mod.arrays.count(enclosing) &&
                           !(isIntrinsic(enclosing) && !moduleByName_.count(enclosing))) {
                    return false;
                }
            }
            p = q - 1;
        }
    }
    return true;
}

// A dummy has a constant value only when each recorded call passes the same one. For calls with 64
// and 32 this gives nothing, while solve() would estimate 64.
std::optional<std::int64_t> KnownValues::fixedDummy(int module, std::size_t position, int depth) const {
    auto m = modules_.find(module);
    if (m == modules_.end() || depth > 32 || position >= m->second.dummies.size()) return std::nullopt;
    auto cached = fixedDummies_.find({module, position});
    if (cached != fixedDummies_.end()) return cached->second;
    std::optional<std::int64_t> agreed = fixedDummyValue(module, position, depth);
    // A search cut short by the depth is no answer to keep.
    if (depth == 1) fixedDummies_.emplace(std::pair{module, position}, agreed);
    return agreed;
}

std::optional<std::int64_t> KnownValues::fixedDummyValue(int module, std::size_t position, int depth) const {
    const Module& mod = modules_.at(module);
    const std::string& dummy = mod.dummies[position];
    // Without a name the calls cannot be found, and an array dummy has no single value. The
    // routine must also leave the dummy unchanged, or the passed value would hold only at entry.
    if (mod.name.empty() || mod.arrays.count(dummy) || !dummyKeepsValue(mod.name, position, 0)) return std::nullopt;
    // A subroutine reached only through its CALLs: a function is referenced
    // in expressions, an ENTRY takes other dummies, and a name passed as an
    // argument (EXTERNAL) is called where this reading cannot see.
    bool header = false;
    for (const auto& [kind, text] : mod.texts) {
        const auto k = static_cast<ModLineKind>(kind);
        if (k == ModLineKind::unitHeader) header = startsWith(text, "subroutine" + mod.name + "(");
        if ((k == ModLineKind::executable || k == ModLineKind::specification) && startsWith(text, "entry"))
            return std::nullopt;
    }
    auto sites = callsTo_.find(mod.name);
    if (!header || sites == callsTo_.end() || sites->second.empty()) return std::nullopt;
    // The texts are read without blanks, so a CALL's callee and the header's
    // name are joined to their keywords: any name of its own is a use of
    // the routine elsewhere (an argument, a reference in an expression).
    if (mentions_.count(mod.name) != 0) return std::nullopt;
    std::optional<std::int64_t> agreed;
    for (std::size_t index : sites->second) {
        const CallSite& site = calls_[index];
        // A call with too few arguments gives no value for this dummy, and that alone refuses the
        // whole result.
        if (position >= site.args.size()) return std::nullopt;
        std::optional<std::int64_t> v = constantValue(site.caller, site.args[position], depth + 1);
        if (!v || (agreed && *agreed != *v)) return std::nullopt;
        agreed = v;
    }
    return agreed;
}

bool KnownValues::dummyKeepsValue(const std::string& routine, std::size_t position, int depth) const {
    auto r = moduleByName_.find(routine);
    // A routine outside the project cannot be read, so it is assumed to change its arguments.
    // Dummies found by modifiedDummies are refused before the slower reading of the texts.
    if (r == moduleByName_.end() || modified_.count({r->second, position})) return false;
    const Module& mod = modules_.at(r->second);
    if (position >= mod.dummies.size()) return false;
    return fixedUses(r->second, mod.dummies[position], depth);
}

std::optional<std::int64_t> KnownValues::passedConstant(int module, int line, std::string_view callee,
                                                        std::size_t position) const {
    auto sites = callsTo_.find(normalised(callee));
    if (sites == callsTo_.end() || line <= 0) return std::nullopt;
    const std::string* text = nullptr;
    for (std::size_t index : sites->second) {
        const CallSite& site = calls_[index];
        // Calls are identified by line, and one line may hold several calls of the same routine.
        // They are accepted only if their argument texts are identical, because the caller could
        // not tell which one is meant.
        if (site.caller != module || site.line != line) continue;
        if (position >= site.args.size() || (text != nullptr && *text != site.args[position])) return std::nullopt;
        text = &site.args[position];
    }
    if (text == nullptr) return std::nullopt;
    // Starts at depth 0, which lets fixedDummy store what it finds for a dummy used in the
    // argument.
    return constantValue(module, *text, 0);
}

bool KnownValues::keepsValue(int module, std::string_view text) const {
    auto m = modules_.find(module);
    const std::string t = normalised(text);
    if (m == modules_.end() || t.empty()) return false;
    const Module& mod = m->second;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        // Refuses character constants, real constants and operators such as .gt. with one test on
        // characters. Below, a parenthesis after a name is refused as well, because an array
        // element or a function result may change while its names do not.
        if (c == '\'' || c == '"' || c == '.') return false;
        if (c == '(' && i > 0 && isNameChar(t[i - 1])) return false;
    }
    for (const std::string& name : namesIn(t)) {
        if (mod.parameters.count(name) != 0) continue;
        auto dummy = std::find(mod.dummies.begin(), mod.dummies.end(), name);
        if (dummy != mod.dummies.end()) {
            const auto position = static_cast<std::size_t>(dummy - mod.dummies.begin());
            // The value of a dummy need not be known here; it is enough that the routine leaves it
            // alone. n+1 with an unchanged dummy n therefore passes even when callers pass
            // different values.
            if (mod.name.empty() || !dummyKeepsValue(mod.name, position, 0)) return false;
            continue;
        }
        // A local must have a constant value, not merely a single definition. COMMON members fail
        // here too, and a text without names, such as 64, reaches the end and is accepted.
        if (!fixedLocal(module, name, 0)) return false;
    }
    return true;
}

bool KnownValues::sameActual(int module, int line, std::string_view callee, std::size_t a, std::size_t b) const {
    auto sites = callsTo_.find(normalised(callee));
    auto mod = modules_.find(module);
    if (sites == callsTo_.end() || mod == modules_.end() || line <= 0) return false;
    // Every name followed by a parenthesis must be an array of the module.
    auto plainReference = [&](const std::string& t) {
        // An argument that does not start with a name, such as a constant or a parenthesised
        // expression, is no reference and is refused.
        if (leadingName(t).empty()) return false;
        for (std::size_t i = 0; i < t.size();) {
            if (!isNameStart(t[i]) || (i > 0 && isNameChar(t[i - 1]))) {
                if (t[i] == '\'' || t[i] == '"') return false;
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < t.size() && isNameChar(t[j])) ++j;
            // Equal texts mean equal arguments only if nothing in them is called. u(1,k) passes
            // when u is a declared array, while f(k) with an unknown f could give another result
            // each time.
            if (j < t.size() && t[j] == '(' && mod->second.arrays.count(t.substr(i, j - i)) == 0) return false;
            i = j;
        }
        return true;
    };
    bool found = false;
    for (std::size_t index : sites->second) {
        const CallSite& site = calls_[index];
        if (site.caller != module || site.line != line) continue;
        // Each matching call on the line must satisfy the test, not just one. For
        // callcopy(u(1,k),u(1,k)) positions 0 and 1 hold the same text and the answer is true if u
        // is an array.
        if (a >= site.args.size() || b >= site.args.size() || site.args[a] != site.args[b] ||
            !plainReference(site.args[a]))
            return false;
        found = true;
    }
    return found;
}

std::vector<KnownStatement> KnownValues_readStatements() {
    std::vector<KnownStatement> out;
    // If the file cannot be read or decoded the result is an empty list, the same as for a program
    // without such statements.
    auto bytes = readDatabaseFile("0.MOD");
    if (!bytes) return out;
    auto records = decodeModLineRecords(*bytes);
    if (!records) return out;
    // The map points into the decoded records, which therefore have to stay alive until the loop
    // below has finished. Of two records that begin on the same line the later one is kept.
    std::map<std::int32_t, const ModLineRecord*> byLine;
    for (const ModLineRecord& r : records.value()) {
        auto kind = static_cast<ModLineKind>(r.kind);
        if (kind == ModLineKind::executable || kind == ModLineKind::specification || kind == ModLineKind::unitHeader ||
            kind == ModLineKind::data || kind == ModLineKind::declaration)
            byLine[r.beg] = &r;
    }
    // A reader of its own: the statements are read once, from the top.
    SourceReader source;
    std::string buffer;
    for (int line = Src_nextStatement(source, "0.src", buffer); line > 0;
         line = Src_nextStatement(source, "0.src", buffer)) {
        // Records and source are joined by line number: a statement counts only if a record of one
        // of the chosen kinds begins on the line the reader reports.
        auto r = byLine.find(line);
        if (r == byLine.end()) continue;
        // The statement field: after a tab in the label field, else from column 7.
        std::size_t start = 6;
        // Only a tab within the first six characters ends the label field. For a buffer "10", tab,
        // "X=1" the tab is at 2 and the text starts at 3; without a tab the first six characters
        // are skipped.
        const std::size_t tab = buffer.substr(0, 6).find('\t');
        if (tab != std::string::npos) start = tab + 1;
        // A statement that ends before its field starts gets an empty text instead of an
        // out-of-range substr. It still keeps its module, kind and line.
        out.push_back(
            {r->second->num, r->second->kind, buffer.size() > start ? buffer.substr(start) : std::string(), line});
    }
    return out;
}

}  // namespace zarn::dan
