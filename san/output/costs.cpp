// Profile cost tables and the cost of expressions and statements. Costs are
// summed in 64 bits, so no sum of table values can overflow, and clamped
// into the int32 field of the statement record at the end.
#include "san/output/costs.h"
#include "san/core/expression_depth.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "san/core/expr.h"
#include "san/core/names.h"
#include "san/core/units.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {


// Types of constants whose size is still open. They start at 2000 to stay clear of the cost types
// 0 to 13 that index the tables, so a constant type must be resolved or filtered out before any
// table lookup. By the order of the array in balance, 2001 is real and 2002 is double.
constexpr int kConstInteger = 2000, kConstComplex = 2003, kConstLogical = 2004, kConstBits = 2005;

// The position of a spelling is the row of the cost table, so each array must keep the order that
// costing uses: the ar and lg enums below, and the row numbers in binaryCost for relations.
const char* const kArithmeticNames[] = {"neg-", "*", "/", "+", "-", "**i", "**"};
const char* const kRelationalNames[] = {">=", "<=", ">", "<", "==", "!="};
const char* const kLogicalNames[] = {"eqv", "neqv", "!", "||", "&&"};
enum { arNeg = 0, arMul, arDiv, arAdd, arSub, arPowInt, arPow };
enum { lgEqv = 0, lgNeqv, lgNot, lgOr, lgAnd };

bool isConst(int t) { return t >= kConstInteger && t <= kConstBits; }
bool isNumericConst(int t) { return t >= kConstInteger && t <= kConstComplex; }
// Numeric types 0 to 9 index their tables directly. Logical types 10 to 13 are stored at type -
// 10, and within the numeric range 0 to 3 are the integers.
bool isNumeric(int t) { return t >= 0 && t <= 9; }
bool isLogical(int t) { return t >= 10 && t <= 13; }
bool isInteger(int t) { return t >= 0 && t <= 3; }

std::string_view skipBlanks(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    return t.substr(i);
}

// A decimal number at the start of the text (optional sign); the rest.
std::int32_t leadingNumber(std::string_view& t) {
    // The view is taken by reference and moved past what was read, so the caller goes on with the
    // rest. Text without digits gives 0; a caller that must tell this from a written 0 asks
    // hasDigits first.
    t = skipBlanks(t);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    std::int64_t v = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        v = v * 10 + (t[i++] - '0');
        // Clamping after each digit keeps v * 10 + 9 well inside 64 bits however long the number
        // is: 99999999999 ends as 2147483647, and with a minus sign as -2147483647.
        if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
    }
    t = t.substr(i);
    return static_cast<std::int32_t>(negative ? -v : v);
}

// Takes its own copy of the view, so the caller's text is still in place for leadingNumber. It
// accepts the same blanks and optional sign.
bool hasDigits(std::string_view t) {
    t = skipBlanks(t);
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t = t.substr(1);
    return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0]));
}

struct LengthKey {
    const char* key;
    int type;
};
// Keys are matched against text already turned to lower case, so they must be lower case here. The
// closing colon is part of the key, which leaves just the number after it.
const LengthKey kLengthKeys[] = {
    {"$doublecomplex_len:", typeDoubleComplex}, {"$integer_len:", typeInteger}, {"$real_len:", typeReal},
    {"$doubleprecision_len:", typeDouble},      {"$complex_len:", typeComplex}, {"$logical_len:", typeLogical},
};

// A line-driven state machine: section_ remembers between lines which kind of section is open, and
// record_ which cost record it fills. Call line for each line in file order and then finish once,
// since lookups need the sorted function list.
class ProfileReader {
public:
    ProfileReader(SanState& s, ProfileCosts& c) : s_(s), c_(c) {}

    void line(std::string text) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::erase(text, '\r');
        // A line of kMaxProfileLine characters is already too long: after the message, the first
        // kMaxProfileLine - 1 are kept and read as usual.
        if (text.size() >= kMaxProfileLine) {
            s_.diag.diag(SanMessage::ProfileLineTooLong, static_cast<int>(kMaxProfileLine));
            text.resize(kMaxProfileLine - 1);
        }
        // Everything from the profile, function names included, is stored in lower case. The
        // lookup in findStdFunction compares exactly, so it must be given lower-case names.
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string_view t = skipBlanks(text);
        // Tested before the section state, so a # line inside a section neither ends it nor counts
        // as its data.
        if (!t.empty() && t[0] == '#') return;
        switch (section_) {
            // An open section takes every line up to a blank one. A new header is therefore
            // recognised only after that blank line; before it, a line starting with + or - would
            // be read as section data.
            case Section::plus:
            case Section::minus:
                if (t.empty()) {
                    section_ = Section::none;
                } else {
                    sectionLine(t, text);
                }
                return;
            case Section::star:
                // Blank lines between a * header and its conversion line are skipped. The section
                // holds a single line and closes itself after it, with no blank line needed.
                if (t.empty()) return;
                conversionLine(t, text);
                section_ = Section::none;
                return;
            case Section::none: break;
        }
        if (t.empty()) return;
        if (t[0] == '$') return lengthLine(t);
        if (t[0] == '+' || t[0] == '-' || t[0] == '*') return header(t, text);
        costLine(t, text);
    }

    // Sorting serves two ends: findStdFunction can search by halves, and equal names become
    // neighbours, so comparing each entry with the one before finds all duplicates. Functions
    // already in the table from an earlier text take part as well.
    void finish() {
        auto& f = c_.functions;
        std::stable_sort(f.begin(), f.end(), [](const StdFunction& a, const StdFunction& b) { return a.name < b.name; });
        for (std::size_t i = 1; i < f.size(); ++i)
            if (f[i].name == f[i - 1].name) s_.diag.fatal(SanMessage::ProfileFunctionTwice, f[i].name.c_str());
    }

private:
    // In a plus section the result has the argument's type; in a minus section each line names its
    // result type; a star section gives one result type for all arguments.
    enum class Section { none, plus, minus, star };

    // Does not return, and the parsing methods rely on that: they use an optional value right
    // after the check that calls this.
    [[noreturn]] void unknown(const std::string& text) { s_.diag.fatal(SanMessage::UnknownProfileEntry, text.c_str()); }

    // Sets a default type size. A $ line that matches no key is passed over without a message.
    void lengthLine(std::string_view t) {
        for (const auto& k : kLengthKeys) {
            if (!t.starts_with(k.key)) continue;
            // Sizes belong before the first section, because the first header fixes the types of
            // constants from them and they are not worked out again. The message does not keep the
            // size from being set.
            if (c_.sectionSeen) s_.diag.diag(SanMessage::ProfileSectionOrder);
            std::string_view rest = t.substr(std::string_view(k.key).size());
            std::int32_t size = leadingNumber(rest);
            if (setDefaultSize(s_, k.type, size) != 0) s_.diag.fatal(SanMessage::InvalidTypeSize, "default(in fun.std)", typeName(k.type));
            return;
        }
    }

    // Reads "key:cost", where the key is a type followed by an operator, or by -> and a second
    // type. matchSizeText takes the type off the front, and what remains is compared whole, so "*"
    // cannot match a "**" or "**i" entry. A missing number counts as cost 0.
    void costLine(std::string_view t, const std::string& text) {
        std::size_t colon = t.find(':');
        if (colon == std::string_view::npos) unknown(text);
        std::string_view key = t.substr(0, colon);
        std::string_view valueText = t.substr(colon + 1);
        std::int32_t value = leadingNumber(valueText);
        auto first = matchSizeText(key);
        if (!first) unknown(text);
        int ct = first->costType;
        std::string_view rest = first->rest;
        if (rest.starts_with("->")) {
            auto second = matchSizeText(rest.substr(2));
            // The second type must use up the key; anything left between it and the colon makes
            // the entry unknown.
            if (!second || !second->rest.empty()) unknown(text);
            int u = second->costType;
            if (isNumeric(ct) && isNumeric(u)) {
                c_.conversion[ct][u] = value;
            } else if (isLogical(ct) && isLogical(u)) {
                // Logical types are shifted down by 10 for this table: a conversion from type 11
                // to type 13 goes to [1][3]. Mixed numeric and logical pairs have no table and
                // draw the message below.
                c_.logicalConversion[ct - 10][u - 10] = value;
            } else {
                s_.diag.diag(SanMessage::IllegalProfileEntry, text.c_str());
            }
            return;
        }
        // There is one concatenation cost for all operands; the type in front of // must be
        // readable but does not choose a slot.
        if (rest == "//") {
            c_.concatenation = value;
            return;
        }
        if (rest == "=") {
            c_.assignment[ct] = value;
            return;
        }
        for (int i = 0; i < 7; ++i) {
            if (rest != kArithmeticNames[i]) continue;
            if (!isNumeric(ct)) return s_.diag.diag(SanMessage::IllegalProfileEntry, text.c_str());
            c_.arithmetic[i][ct] = value;
            return;
        }
        for (int i = 0; i < 6; ++i) {
            if (rest != kRelationalNames[i]) continue;
            if (!isNumeric(ct) && ct != kCostChar) return s_.diag.diag(SanMessage::IllegalProfileEntry, text.c_str());
            // The relational rows have an eleventh column, 10, for character comparison, next to
            // columns 0 to 9 for the numeric types. binaryCost reads it the same way.
            c_.relational[i][ct == kCostChar ? 10 : ct] = value;
            return;
        }
        for (int i = 0; i < 5; ++i) {
            if (rest != kLogicalNames[i]) continue;
            if (!isLogical(ct)) return s_.diag.diag(SanMessage::IllegalProfileEntry, text.c_str());
            c_.logical[i][ct - 10] = value;
            return;
        }
        unknown(text);
    }

    // Resolves the default cost types of constants. The order of the list must follow the constant
    // types from kConstInteger up, as nameCost takes entry type - 2000: a logical constant, 2004,
    // uses entry 4.
    void fixConstantDefaults() {
        static const int types[] = {typeInteger, typeReal, typeDouble, typeComplex, typeLogical};
        for (int i = 0; i < 5; ++i) {
            // A default size of 0 means that none was set, so all five sizes must be known by the
            // time the first header is read.
            if (defaultSize(s_, types[i]) == 0) s_.diag.fatal(SanMessage::DefaultSizeNotSet, typeName(types[i]));
            c_.constantDefault[i] = costTypeOf(s_, types[i], 0);
        }
    }

    // Opens a section: one new record is shared by all function names on the line, and the lines
    // that follow fill it through record_. Each name may carry an argument type in parentheses.
    void header(std::string_view t, const std::string& text) {
        if (!c_.sectionSeen) fixConstantDefaults();
        c_.sectionSeen = true;
        char kind = t[0];
        c_.records.emplace_back();
        record_ = c_.records.size() - 1;
        // Kind 1 tells stdFunctionCost to charge the conversion table; kind 2 tells it to use the
        // record's own cost and result arrays.
        c_.records[record_].kind = kind == '*' ? 1 : 2;
        std::string_view rest = t.substr(1);
        for (;;) {
            rest = skipBlanks(rest);
            if (rest.empty()) break;
            // A name ends at a blank or at an opening parenthesis, so the type must follow its
            // name with no blank between them.
            std::size_t end = rest.find_first_of(" \t(");
            std::string_view name = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
            StdFunction f;
            // Longer names are cut, so two names that agree up to the limit count as the same
            // function in finish.
            f.name = std::string(name.substr(0, kMaxStdFunctionName));
            f.record = record_;
            if (!rest.empty() && rest[0] == '(') {
                std::size_t close = rest.find(')');
                if (close == std::string_view::npos) unknown(text);
                std::string_view type = rest.substr(1, close - 1);
                rest = rest.substr(close + 1);
                // "ia" accepts an argument of any integer type; other text must be a complete type
                // name. Without parentheses argumentType keeps the default of StdFunction.
                if (type == "ia") {
                    f.argumentType = kAnyIntegerArgument;
                } else {
                    auto m = matchTypeText(s_, type);
                    if (!m || !m->rest.empty()) unknown(text);
                    f.argumentType = m->costType;
                }
            }
            if (c_.functions.size() >= kMaxStdFunctions)
                s_.diag.fatal(SanMessage::ProfileTooManyFunctions, static_cast<int>(kMaxStdFunctions));
            c_.functions.push_back(std::move(f));
        }
        section_ = kind == '+' ? Section::plus : kind == '-' ? Section::minus : Section::star;
    }

    // Fills the record's entry for one argument type. A plus line is "argument cost". A minus line
    // is either "argument result cost" with a sized result, or "argument result (size cost) ..."
    // with one group per possible size of the result.
    void sectionLine(std::string_view t, const std::string& text) {
        StdCostRecord& r = c_.records[record_];
        auto argument = matchTypeText(s_, t);
        if (!argument) unknown(text);
        int a = argument->costType;
        std::string_view rest = skipBlanks(argument->rest);
        if (section_ == Section::plus) {
            if (!hasDigits(rest)) unknown(text);
            r.cost[a] = leadingNumber(rest);
            r.result[a] = a;
            return;
        }
        // The sized form is tried first; the form with groups is read only when no sized type
        // stands here.
        if (auto sized = matchSizeText(rest)) {
            std::string_view costText = sized->rest;
            if (!hasDigits(costText)) unknown(text);
            r.cost[a] = leadingNumber(costText);
            r.result[a] = sized->costType;
            return;
        }
        auto generic = matchTypeText(s_, rest);
        if (!generic) unknown(text);
        std::string_view groups = generic->rest;
        if (groups.find('(') == std::string_view::npos) s_.diag.fatal(SanMessage::ProfileLacksInformation, text.c_str());
        // Looks for the group whose type equals the one the general name stands for under the
        // current default sizes, and takes its cost. Groups for other sizes, or with an unreadable
        // type, are skipped. When no group fits, or a parenthesis is not closed, the line ends in
        // the fatal message below.
        for (std::size_t open; (open = groups.find('(')) != std::string_view::npos;) {
            groups = skipBlanks(groups.substr(open + 1));
            auto type = matchSizeText(groups);
            std::size_t close = groups.find(')');
            if (close == std::string_view::npos) break;
            if (type) {
                std::string_view costText = type->rest;
                std::int32_t cost = leadingNumber(costText);
                if (type->costType == generic->costType) {
                    r.cost[a] = cost;
                    r.result[a] = generic->costType;
                    return;
                }
            }
            groups = groups.substr(close + 1);
        }
        s_.diag.fatal(SanMessage::ProfileLacksInformation, text.c_str());
    }

    // Stores only the result type. The cost of such a function is not written in its section:
    // stdFunctionCost takes it from the conversion table.
    void conversionLine(std::string_view t, const std::string& text) {
        if (!t.starts_with("->")) unknown(text);
        auto m = matchTypeText(s_, skipBlanks(t.substr(2)));
        if (!m || !skipBlanks(m->rest).empty()) unknown(text);
        c_.records[record_].conversionResult = m->costType;
    }

    SanState& s_;
    ProfileCosts& c_;
    Section section_ = Section::none;
    // An index, not a pointer, so it stays right when a later header makes the record list grow.
    std::size_t record_ = 0;
};

}  // namespace

// Builds a path under the directory in ZARN. Unset gives "./fun.std" after a message; "/opt/z"
// gives "/opt/z/fun.std"; set but empty gives "/fun.std", because an empty base also gets the
// slash.
std::string installFilePath(SanState& s, std::string_view name) {
    const char* zarn = std::getenv("ZARN");
    std::string base;
    if (zarn == nullptr) {
        s.diag.diag(SanMessage::ZarnNotSet);
        base = ".";
    } else {
        base = zarn;
    }
    if (base.empty() || base.back() != '/') base += '/';
    return base + std::string(name);
}

void applyProfileText(SanState& s, ProfileCosts& costs, std::string_view text) {
    ProfileReader reader(s, costs);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        reader.line(std::string(text.substr(0, end)));
        // A last line without a newline has been read by now. Text that ends in a newline leaves
        // the loop by its condition, so no extra blank line is passed on.
        if (end == std::string_view::npos) break;
        text = text.substr(end + 1);
    }
    reader.finish();
}

// An empty path selects fun.std from the install directory. The text is collected whole before it
// is split, so lines that cross a buffer boundary stay intact, and the file is closed before
// parsing can end in a fatal message.
void readProfileCosts(SanState& s, ProfileCosts& costs, const std::string& profilePath) {
    std::string path = profilePath.empty() ? installFilePath(s, "fun.std") : profilePath;
    NFILE* file = nfopen(path, "c");
    if (file == nullptr) s.diag.fatal(SanMessage::CannotOpenInput, path.c_str());
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = nfread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    nfclose(file);
    applyProfileText(s, costs, text);
}

// Needs the order made by ProfileReader::finish. The pointer refers into costs.functions and holds
// only as long as that list is not changed.
const StdFunction* findStdFunction(const ProfileCosts& costs, std::string_view name) {
    auto it = std::lower_bound(costs.functions.begin(), costs.functions.end(), name,
                               [](const StdFunction& f, std::string_view n) { return f.name < n; });
    if (it == costs.functions.end() || it->name != name) return nullptr;
    return &*it;
}

// ---------------------------------------------------------------- costing

int CostEstimator::defaultCostType(int fortranType) const { return costTypeOf(s_, fortranType, 0); }

// Gives the cost of a call for argument type a and sets result to its type, or to -1 when unknown.
// A name not in the table costs 0 without a warning. A wrong argument type only warns: the cost is
// still taken where the tables have one.
std::int64_t CostEstimator::stdFunctionCost(std::string_view name, int a, int& result) {
    result = -1;
    const StdFunction* f = findStdFunction(costs_, name);
    if (f == nullptr) return 0;
    // This stops an unknown type, -1, and unresolved constant types from indexing the record
    // arrays.
    if (a < 0 || a >= kCostTypes) {
        pending_.setWarning(SanMessage::PossibleTypeConversion);
        return 0;
    }
    bool mismatch = false;
    if (f->argumentType == kAnyIntegerArgument) {
        mismatch = !isInteger(a);
    } else if (f->argumentType >= 0) {
        mismatch = f->argumentType != a;
    }
    const StdCostRecord& r = costs_.records[f->record];
    std::int64_t cost = 0;
    if (r.kind == 1) {
        result = r.conversionResult;
        // The result type is used as a column of the conversion table just below, so it must be
        // within 0 to 9.
        if (!isNumeric(result)) s_.diag.fatal(SanMessage::InternalError2);
        if (isNumeric(a)) {
            cost = costs_.conversion[a][result];
        } else {
            mismatch = true;
        }
    } else {
        result = r.result[a];
        cost = r.cost[a];
    }
    if (result < 0 || mismatch) pending_.setWarning(SanMessage::PossibleTypeConversion);
    return cost;
}

// Balances two operand types; adds a conversion cost between machine types.
int CostEstimator::balance(int t1, int t2, std::int64_t& cost) {
    // An unknown type makes the result unknown, and -1 is passed up through the enclosing
    // operators.
    if (t1 < 0 || t2 < 0) return -1;
    if (isConst(t1) && isConst(t2)) {
        // Between two constants no cost arises. A bits constant takes the other's type, and
        // numbers take the higher one: 2000 with 2002 gives 2002. A number with a logical gives
        // bits.
        if (t1 == kConstBits) return t2;
        if (t2 == kConstBits) return t1;
        if (t1 == kConstLogical && t2 == kConstLogical) return kConstLogical;
        if (isNumericConst(t1) && isNumericConst(t2)) return std::max(t1, t2);
        return kConstBits;
    }
    if (isConst(t1) || isConst(t2)) {
        int c = isConst(t1) ? t1 : t2;
        int m = isConst(t1) ? t2 : t1;
        if (isNumericConst(c) && c != kConstInteger && isNumeric(m)) {
            // A real, double or complex constant is of a higher type than an
            // operand it meets: the operand is converted (I + 1.0 is real).
            static const int fortranType[] = {typeInteger, typeReal, typeDouble, typeComplex};
            int t = costTypeOf(s_, fortranType[c - kConstInteger], 0);
            if (t > m && isNumeric(t)) {
                cost += costs_.conversion[m][t];
                return t;
            }
            return m;
        }
        // An integer or bits constant takes the type of the operand it meets, at no cost. The
        // pairs that fall through, such as a number constant with a logical operand, have no
        // common type.
        if ((isNumericConst(c) || c == kConstBits) && isNumeric(m)) return m;
        if ((c == kConstLogical || c == kConstBits) && isLogical(m)) return m;
        return -1;
    }
    if (t1 == t2) return t1;
    if (isNumeric(t1) && isNumeric(t2)) {
        // The lower type is converted to the higher: types 1 and 4 add conversion[1][4] and give
        // 4. The order of the operands does not matter.
        int low = std::min(t1, t2), high = std::max(t1, t2);
        cost += costs_.conversion[low][high];
        return high;
    }
    if (isLogical(t1) && isLogical(t2)) {
        int low = std::min(t1, t2), high = std::max(t1, t2);
        cost += costs_.logicalConversion[low - 10][high - 10];
        return high;
    }
    return -1;
}

// Starts from the summed operand costs and adds conversion and operation. Operations on constants
// alone add nothing and give no warning. The divisions field repeats a part of cost; it is not an
// extra charge.
CostResult CostEstimator::binaryCost(int op, CostResult l, CostResult r) {
    CostResult out;
    out.cost = l.cost + r.cost;
    out.divisions = l.divisions + r.divisions;
    switch (op) {
        case opAdd:
        case opSubtract:
        case opMultiply:
        case opDivide: {
            int t = balance(l.type, r.type, out.cost);
            out.type = t;
            if (isNumeric(t)) {
                // Maps op straight to a table row, so opAdd, opSubtract, opMultiply and opDivide
                // must keep the values 1 to 4 in that order.
                static const int index[] = {0, arAdd, arSub, arMul, arDiv};
                out.cost += costs_.arithmetic[index[op]][t];
                // Only real divisions of these two types are counted apart, for the overlap worked
                // out at the end of statementCost. Their cost is already in out.cost.
                if (op == opDivide && (t == kCostReal4 || t == kCostReal8)) out.divisions += costs_.arithmetic[arDiv][t];
            } else if (!isNumericConst(t) && t != kConstBits) {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
            }
            return out;
        }
        case opPower: {
            // An integer literal is an integer exponent too: X**2 compiles to
            // multiplications, never to the library's real power, which costs
            // three times the integer power and made stencils that square
            // their terms look several times heavier than they run.
            if (isInteger(r.type) || r.type == kConstInteger) {
                out.type = l.type;
                if (isNumeric(l.type)) {
                    out.cost += costs_.arithmetic[arPowInt][l.type];
                } else if (!isNumericConst(l.type) && l.type != kConstBits) {
                    pending_.setWarning(SanMessage::PossibleTypeConversion);
                }
                return out;
            }
            int t = balance(l.type, r.type, out.cost);
            out.type = t;
            if (isNumeric(t)) {
                out.cost += costs_.arithmetic[arPow][t];
            } else if (!isNumericConst(t) && t != kConstBits) {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
            }
            return out;
        }
        case opOr:
        case opAnd:
        case opEqv:
        case opNeqv: {
            int t = balance(l.type, r.type, out.cost);
            if (isLogical(t)) {
                // Relies on opOr, opAnd, opEqv and opNeqv being consecutive in this order.
                static const int index[] = {lgOr, lgAnd, lgEqv, lgNeqv};
                out.cost += costs_.logical[index[op - opOr]][t - 10];
                out.type = t;
            } else if (t == kConstLogical || t == kConstBits) {
                out.type = t;
            } else {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
                // The result is taken as logical even after a mismatch, so the enclosing
                // expression can still be costed.
                out.type = defaultCostType(typeLogical);
            }
            return out;
        }
        case opConcat:
            if (l.type != kCostChar || r.type != kCostChar) pending_.setWarning(SanMessage::PossibleTypeConversion);
            out.cost += costs_.concatenation;
            out.type = kCostChar;
            return out;
        default: {
            // Relational operators.
            static const int index[] = {3, 4, 2, 1, 5, 0};  // lt eq gt le ne ge -> table rows
            // Relies on the operators being consecutive from opLt in the order noted above. For
            // "greater than", op - opLt is 2, which gives row 2, the ">" row.
            int row = index[op - opLt];
            int column = -1;
            bool realOrInteger = [&] {
                auto ok = [](int t) { return (t >= 0 && t <= 6) || isNumericConst(t) || t == kConstBits; };
                return ok(l.type) && ok(r.type);
            }();
            // Complex operands can only be tested for equality. A pair such as types 4 and 7
            // passes neither test, so it gets a warning and no comparison cost.
            bool complexPair = [&] {
                auto ok = [](int t) { return (t >= 7 && t <= 9) || isNumericConst(t) || t == kConstBits; };
                return ok(l.type) && ok(r.type);
            }();
            if (l.type == kCostChar && r.type == kCostChar) {
                column = 10;
            } else if (realOrInteger || (complexPair && (op == opEq || op == opNe))) {
                int t = balance(l.type, r.type, out.cost);
                if (isNumeric(t)) {
                    column = t;
                } else if (!isConst(t)) {
                    pending_.setWarning(SanMessage::PossibleTypeConversion);
                }
            } else {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
            }
            // The column stays -1 when both operands are constants or the types do not fit; then
            // only the operand costs count.
            if (column >= 0) out.cost += costs_.relational[row][column];
            out.type = defaultCostType(typeLogical);
            return out;
        }
    }
}

// Costs a reference to a variable, array element, substring or function. Arguments and subscripts
// share the list n.b and n.c holds substring bounds. The loop also folds the argument types into
// one common type, by which a standard function is priced.
CostResult CostEstimator::nameCost(std::int32_t node) {
    ExprNode n = exprNode(s_, node);
    NameRecord name = nameRecord(s_, n.a);
    CostResult out;
    out.type = costTypeOf(s_, name.type, name.length);
    int common = -2;  // -2: no argument yet
    if (n.b > 0) {
        for (std::int32_t argument : listValues(s_, n.b)) {
            CostResult a = exprCost(argument);
            out.cost += a.cost;
            out.divisions += a.divisions;
            if (common == -2) {
                // Differing types are settled by whether they are constants: one constant gives
                // way to the other type, two are balanced, and two that are not constants give -1.
                // So 2000 then 4 gives 4, but 1 then 4 gives -1, and stdFunctionCost then warns
                // and charges nothing.
                common = a.type;
            } else if (common >= 0 && a.type >= 0 && common != a.type) {
                if (isConst(common) && !isConst(a.type)) {
                    common = a.type;
                } else if (isConst(common) && isConst(a.type)) {
                    std::int64_t unused = 0;
                    common = balance(common, a.type, unused);
                } else if (!isConst(a.type)) {
                    common = -1;
                }
            } else if (a.type < 0) {
                common = -1;
            }
        }
    }
    if (common == -2) common = -1;
    // A nonzero n.b marks an argument list even when it holds no values. Arrays and references
    // with a substring are ruled out here; formal arguments and names marked external are ruled
    // out below, as they may hide a standard function.
    bool function = n.b != 0 && n.c == 0 && name.dimensions == 0;
    bool external = (name.marks & markExternal) != 0;
    bool formal = (name.attributes & attrFormal) != 0;
    if (function && !formal && findStdFunction(costs_, name.name) != nullptr && !external) {
        // The tables know only sized types, so a constant argument is priced as its default type.
        // A bits constant has none and becomes unknown.
        if (common >= kConstInteger && common <= kConstLogical) common = costs_.constantDefault[common - kConstInteger];
        else if (common == kConstBits) common = -1;
        int result = -1;
        out.cost += stdFunctionCost(name.name, common, result);
        // The type found in the profile replaces the declared type of the name, also when it is
        // -1.
        out.type = result;
    }
    if (n.c > 0) {
        if (out.type == kCostChar) {
            for (std::int32_t bound : listValues(s_, n.c))
                if (bound > 0) out.cost += exprCost(bound).cost;
        } else {
            pending_.setError(SanMessage::SubstringOfNonCharacter);
        }
    }
    return out;
}

// Walks the expression tree, calling itself, nameCost and binaryCost. A node of 0 or less stands
// for no expression. The depth guard lives until the call returns, so it covers the nested calls
// too.
CostResult CostEstimator::exprCost(std::int32_t node) {
    if (node <= 0) return {};
    ExpressionDepthGuard level(s_);
    ExprNode n = exprNode(s_, node);
    switch (n.op) {
        case opNameRef: return nameCost(node);
        case opIntConst: return {0, kConstInteger};
        case opTextConst: return {0, n.a == constComment ? -1 : n.a};
        case opComplex: {
            CostResult a = exprCost(n.a), b = exprCost(n.b);
            return {a.cost + b.cost, kConstComplex, a.divisions + b.divisions};
        }
        case opNegate: {
            CostResult a = exprCost(n.a);
            // A negated constant is still a constant and costs nothing; passing it up unchanged
            // lets it adapt to the operand it meets next.
            if (isNumericConst(a.type) || a.type == kConstBits) return a;
            if (!isNumeric(a.type)) {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
                return {a.cost, defaultCostType(typeInteger)};
            }
            return {a.cost + costs_.arithmetic[arNeg][a.type], a.type, a.divisions};
        }
        case opNot: {
            CostResult a = exprCost(n.a);
            if (a.type == kConstLogical || a.type == kConstBits) return a;
            if (!isLogical(a.type)) {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
                return {a.cost, defaultCostType(typeLogical)};
            }
            return {a.cost + costs_.logical[lgNot][a.type - 10], a.type, a.divisions};
        }
        case opImpliedDo: return {};
        default:
            // The two unary operators are handled above and kept out here, because binaryCost
            // reads n.b as a second operand and takes operators it does not list as relational.
            if (n.op >= opAdd && n.op <= opGe && n.op != opNegate && n.op != opNot)
                return binaryCost(n.op, exprCost(n.a), exprCost(n.b));
            s_.diag.fatal(SanMessage::InternalError2);
    }
}

// Adds up the expressions of one statement by its kind, then its condition, and turns the 64-bit
// sum into the int32 that is stored.
std::int32_t CostEstimator::statementCost(std::int32_t statement) {
    StatementRecord r = statementRecord(s_, statement);
    std::int64_t sum = 0;
    std::int64_t divisions = 0;
    auto add = [&](const CostResult& c) {
        sum += c.cost;
        divisions += c.divisions;
    };
    switch (r.kind) {
        case stmtDo: {
            // The first cell tells the two loop forms apart: value 0 means that next is the
            // condition itself; otherwise next leads to a cell whose value is the list of bounds.
            Cell control = cell(s_, r.op1);
            if (control.value == 0) {
                add(exprCost(control.next));  // DO WHILE: its condition
            } else {
                for (std::int32_t bound : listValues(s_, cell(s_, control.next).value)) add(exprCost(bound));
            }
            break;
        }
        case stmtFileControl:
        case stmtRead:
        case stmtWrite:
            // For these kinds the operands are lists of expressions, not single nodes as in the
            // default case.
            for (std::int32_t e : listValues(s_, r.op1)) add(exprCost(e));
            for (std::int32_t e : listValues(s_, r.op2)) add(exprCost(e));
            break;
        case stmtAssignment: {
            CostResult target = exprCost(r.op1);
            CostResult value = exprCost(r.op2);
            add(target);
            add(value);
            int t = target.type, v = value.type;
            if (isConst(t)) s_.diag.fatal(SanMessage::InternalError2);
            // A constant takes the type of the target, so it is stored without a conversion
            // charge.
            if (isConst(v)) v = t;
            if (t < 0) {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
            } else if (v < 0) {
                sum += costs_.assignment[t];
            } else if (isNumeric(v) && isNumeric(t)) {
                // Storing type 1 into type 4 adds conversion[1][4] and assignment[4]; equal types
                // add only the assignment.
                if (v != t) sum += costs_.conversion[v][t];
                sum += costs_.assignment[t];
            } else if (isLogical(v) && isLogical(t)) {
                if (v != t) sum += costs_.logicalConversion[v - 10][t - 10];
                sum += costs_.assignment[t];
            } else if (v == kCostChar && t == kCostChar) {
                sum += costs_.assignment[kCostChar];
            } else {
                pending_.setWarning(SanMessage::PossibleTypeConversion);
            }
            break;
        }
        default:
            if (r.op1 > 0) add(exprCost(r.op1));
            if (r.op2 > 0) add(exprCost(r.op2));
            break;
    }
    // The condition is charged in full on top of the statement's own work, as if both were
    // executed.
    if (r.condition > 0) {
        CostResult c = exprCost(r.condition);
        add(c);
        if (!(isLogical(c.type) || c.type == kConstLogical || c.type == kConstBits))
            pending_.setWarning(SanMessage::PossibleTypeConversion);
    }
    // The other operations of the statement go on while the divider works:
    // the statement takes the longer of its divisions and the rest.
    sum = std::max(divisions, sum - divisions);
    // Profile costs may carry a minus sign, so the sum can fall below zero; it is stored as 0
    // then.
    if (sum < 0) return 0;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(sum);
}

}  // namespace zarn
