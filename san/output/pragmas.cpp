// Pragma comments and their byte streams (the stream's layout, tags and
// flags are in formats/syntax/pragma_body.cpp).
#include "san/output/pragmas.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "formats/syntax/ins_record.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"
#include "san/core/common_check.h"
#include "san/core/expr.h"
#include "san/core/file_names.h"
#include "san/core/names.h"
#include "san/core/units.h"

namespace zarn {

namespace {


// The flags are combined by addition, as in kFlagText + kFlagElement + suffix, so those used
// together must not share bits.
constexpr std::int32_t kFlagGlobal = kPragmaFlagGlobal, kFlagListVariable = kPragmaFlagListVariable,
                       kFlagSectionArray = kPragmaFlagSectionArray;
constexpr std::int32_t kFlagText = kPragmaFlagText, kFlagSuffix = kPragmaFlagSuffix,
                       kFlagSuffixLow = kPragmaFlagSuffixLow, kFlagSuffixUp = kPragmaFlagSuffixUp,
                       kFlagElement = kPragmaFlagElement, kFlagScalar = kPragmaFlagScalar;

// The text is spelled as squeezePragmaText leaves it: lower case and without blanks.
struct Keyword {
    const char* text;
    std::int32_t code;
    const char* label;  // the keyword as messages name it
};
const Keyword kKeywords[] = {
    {"pardo", pragmaPardo, "PARDO"},     {"seqdo", pragmaSeqdo, "SEQDO"},   {"parbegin", pragmaParbegin, "PARBEGIN"},
    {"parend", pragmaParend, "PAREND"},  {"data", pragmaData, "DATA"},      {"par=on", pragmaParOn, "PAR=ON"},
    {"par=off", pragmaParOff, "PAR=OFF"}, {"load", pragmaLoad, "LOAD"},     {"unload", pragmaUnload, "UNLOAD"},
    {"distdo", pragmaDistdo, "DISTDO"},  {"serdo", pragmaSerdo, "SERDO"},   {"do", pragmaDo, "DO"},
};

enum class NameClass { notFound, array, procedure, parameter, variable };

// Lower case is enough because the scanned text has been through squeezePragmaText.
bool isLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentifierChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }

// Position of the parenthesis that closes the one at `open`; npos when none.
std::size_t matchingParen(std::string_view t, std::size_t open) {
    // The character at `open` must be the parenthesis itself, which takes the depth to 1. In
    // "a(i(1))" with open at 1 the result is 6, the last character.
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (t[i] == '(') ++depth;
        if (t[i] == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

// Splits at commas outside parentheses; false when parentheses are unbalanced.
bool splitTopLevel(std::string_view t, char separator, std::vector<std::string_view>& parts) {
    // "a(i,j),b" gives "a(i,j)" and "b". An empty text gives one empty part, not none. The parts
    // are views into t and must not outlive it. On failure, parts may hold the pieces found so
    // far.
    parts.clear();
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '(') ++depth;
        if (t[i] == ')' && --depth < 0) return false;
        if (t[i] == separator && depth == 0) {
            parts.push_back(t.substr(start, i - start));
            start = i + 1;
        }
    }
    if (depth != 0) return false;
    parts.push_back(t.substr(start));
    return true;
}

// An empty text is refused, so callers can pass an empty view for a missing number and get the
// same error as for a malformed one.
bool allDigits(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!isDigit(c)) return false;
    return true;
}

class PragmaScanner {
public:
    PragmaScanner(PragmaContext& c, const StatementRecord& first)
        : c_(c), s_(c.s), file_(fileName(c.s, first.file)), line_(first.line) {}

    // Builds the byte stream of `body`; false when no record is to be written.
    bool build(std::string_view body, std::int32_t& code);
    const ByteWriter& stream() const { return out_; }

private:
    // The location is passed as the first two message arguments, and diagAt's own position is left
    // empty. Each message reported through here must therefore take a file name and a line before
    // its other arguments.
    template <class... A>
    void error(SanMessage row, const A&... args) {
        s_.diag.diagAt(std::string(), 0, row, file_.c_str(), static_cast<int>(line_), args...);
    }
    std::string text(std::string_view t) const { return std::string(t); }

    // Sets nameId only when the name is found.
    NameClass lookupLocal(std::string_view name, std::int32_t& nameId);
    void nameReference(std::int32_t flags, std::int32_t id) {
        encodePragmaName(out_, flags, id);
    }

    void loopHeader(std::string_view& rest, bool withText, bool& fieldsFollow);
    void fields(std::string_view rest);
    bool listItems(std::string_view list);
    bool listItem(std::string_view item);
    bool commonItem(std::string_view item);
    bool procedureItem(std::string_view item);
    bool sectionSubscripts(std::string_view subscripts);
    bool subscriptText(std::string_view subscript, bool rangeRequired);
    bool expressionNames(std::string_view text, std::string_view skip);
    bool reduction(std::string_view element);
    bool induction(std::string_view element);
    bool time(std::string_view value);
    void clauses(std::string_view rest, bool load);

    PragmaContext& c_;
    SanState& s_;
    std::string file_;
    std::int32_t line_;
    ByteWriter out_;
    // Set by time() and read by fields() once all lists are scanned, because the time goes into a
    // header that precedes them.
    bool timeGiven_ = false;
    double seconds_ = 0;
};

NameClass PragmaScanner::lookupLocal(std::string_view name, std::int32_t& nameId) {
    if (c_.locals.empty()) {
        for (std::int32_t k = 0; k < c_.unit.nameCount; ++k)
            c_.locals.try_emplace(nameRecord(s_, c_.unit.firstName + k).name, c_.unit.firstName + k);
    }
    // Longer names are cut to kMaxNameLength before the lookup, so two spellings that differ only
    // beyond that length mean the same local.
    auto it = c_.locals.find(std::string(name.substr(0, kMaxNameLength)));
    if (it == c_.locals.end()) return NameClass::notFound;
    nameId = c_.unit.nameId(it->second);
    NameRecord r = nameRecord(s_, it->second);
    // The order decides names with several properties: anything with dimensions counts as an
    // array, whatever its marks say.
    if (r.dimensions != 0) return NameClass::array;
    if ((r.marks & (markExternal | markIntrinsic)) != 0 || (r.attributes & attrProcedure) != 0)
        return NameClass::procedure;
    if (r.parameterValue != 0) return NameClass::parameter;
    return NameClass::variable;
}

// The names of an expression text: a reference for every variable and array
// element, procedures, PARAMETER names and function calls skipped; `skip` is
// a name that is not referenced (a reduction variable).
bool PragmaScanner::expressionNames(std::string_view t, std::string_view skip) {
    // The words that may stand between two dots. Without this list, the "eq" of "i.eq.j" would be
    // looked up as a variable.
    static const char* const dotWords[] = {"and", "or", "not", "eq", "ne", "lt", "le", "gt", "ge", "eqv", "neqv",
                                           "true", "false"};
    for (std::size_t i = 0; i < t.size();) {
        char ch = t[i];
        if (isDigit(ch) || ch == '.') {
            // A constant, exponent letters included.
            std::size_t j = i + 1;
            while (j < t.size()) {
                if (isDigit(t[j]) || t[j] == '.') {
                    // An exponent letter belongs to the constant only between a digit or dot and a
                    // digit. "2.5d3" is consumed whole: the scan reaches the d at index 3, steps
                    // over it and the 3, and ends at 5.
                    ++j;
                } else if ((t[j] == 'e' || t[j] == 'd') && j + 1 < t.size() && isDigit(t[j + 1]) &&
                           (isDigit(t[j - 1]) || t[j - 1] == '.')) {
                    j += 2;
                } else {
                    break;
                }
            }
            if (ch == '.' && j == i + 1) {
                // A dot operator or logical constant: skip it whole.
                std::size_t close = t.find('.', i + 1);
                // Without a closing dot the word is empty and matches nothing, so only the dot
                // itself is skipped. For ".and." the word is "and" and the scan goes on after the
                // second dot.
                std::string_view word = t.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
                bool known = false;
                for (const char* w : dotWords) known = known || word == w;
                if (known) j = close + 1;
            }
            i = j;
            continue;
        }
        if (!isLetter(ch)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < t.size() && isIdentifierChar(t[j])) ++j;
        std::string_view name = t.substr(i, j - i);
        // The scan resumes right after the name, at its parenthesis if there is one. That is how
        // names inside the arguments of a skipped function, or inside subscripts, are reached.
        i = j;
        bool subscripted = j < t.size() && t[j] == '(';
        std::int32_t suffix = 0;
        // A recognised ending is cut off and becomes a flag: "k_zarn_low" is looked up as "k" and
        // its reference carries kFlagSuffixLow.
        for (auto [text, flag] : {std::pair<std::string_view, std::int32_t>{"_zarn_low", kFlagSuffixLow},
                                  {"_zarn_up", kFlagSuffixUp}, {"_zarn", kFlagSuffix}}) {
            if (name.size() > text.size() && name.ends_with(text)) {
                name.remove_suffix(text.size());
                suffix = flag;
                break;
            }
        }
        // Tested after the ending has been removed. The skipped reduction variable gets no
        // reference here; reduction() copies it as text.
        if (name == "zarn_$" || (!skip.empty() && name == skip)) continue;
        std::int32_t id = 0;
        NameClass kind = lookupLocal(name, id);
        if (kind == NameClass::notFound) {
            // An unknown name followed by a parenthesis is taken for a function call, while a
            // plain unknown name is an error.
            if (subscripted) continue;
            error(SanMessage::PragmaVariableNotUsed, text(name).c_str());
            return false;
        }
        if (kind == NameClass::procedure) continue;
        if (kind == NameClass::parameter) {
            if (!subscripted) continue;
            error(SanMessage::PragmaNotArray, text(name).c_str());
            return false;
        }
        // The special endings are for names without subscripts; "a_zarn(i)" is reported.
        if (subscripted && suffix != 0) {
            error(SanMessage::PragmaSpecialName, text(name).c_str());
            return false;
        }
        if (kind == NameClass::array) {
            if (!subscripted) {
                error(SanMessage::PragmaArrayWithoutIndices, text(name).c_str());
                return false;
            }
            std::size_t close = matchingParen(t, j);
            if (close == std::string_view::npos) {
                error(SanMessage::PragmaSyntax);
                return false;
            }
            std::vector<std::string_view> subscripts;
            // The result needs no check: text between a parenthesis and its match is balanced.
            splitTopLevel(t.substr(j + 1, close - j - 1), ',', subscripts);
            // For "a(i+1,k)" the reference to a is followed by its subscript text, with
            // tagSubscript in place of the comma. The references to i and k come after it as
            // separate items, since the scan then goes on inside the parentheses.
            nameReference(kFlagText + kFlagElement + suffix, id);
            out_.u8('(');
            for (std::size_t k = 0; k < subscripts.size(); ++k) {
                if (k > 0) out_.u8(tagSubscript);
                out_.bytes(subscripts[k]);
            }
            out_.u8(')');
            out_.u8(tagEndItem);
            continue;
        }
        nameReference(kFlagText + kFlagScalar + suffix, id);
        out_.u8(tagEndItem);
    }
    return true;
}

// A section subscript: a plain index, or a range l:u[:s][|m], or e|m.
bool PragmaScanner::subscriptText(std::string_view t, bool rangeRequired) {
    // First checks the shape and records the separators, then writes. Nothing is appended when
    // false is returned, and the message is left to the caller. Separators inside parentheses are
    // refused, as is a colon after the bar.
    std::vector<std::size_t> colons;
    std::size_t bar = std::string_view::npos;
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char ch = t[i];
        if (ch == '(') ++depth;
        if (ch == ')' && --depth < 0) return false;
        if (ch == ':' || ch == '|') {
            if (depth > 0) return false;
            if (ch == ':') {
                if (bar != std::string_view::npos) return false;
                colons.push_back(i);
            } else {
                if (bar != std::string_view::npos) return false;
                bar = i;
            }
        }
    }
    if (depth != 0 || colons.size() > 2) return false;
    // The BY clause needs a real range: at least one colon and no bar.
    if (rangeRequired && (colons.empty() || bar != std::string_view::npos)) return false;
    std::string_view main = t.substr(0, bar);
    std::string_view fourth = bar == std::string_view::npos ? std::string_view() : t.substr(bar + 1);
    // Without a colon, a plain index is copied as it stands. The form e|m is written with no
    // leading tagRange: e, a zero byte as its second part, "1" as its third, then m.
    if (colons.empty()) {
        out_.bytes(main);
        if (bar == std::string_view::npos) return true;
        out_.u8(tagRangePart);
        out_.u8(0);
        out_.u8(tagRangePart);
        out_.bytes(std::string_view("1"));
        out_.u8(tagFourthPart);
        out_.bytes(fourth);
        out_.u8(tagEndRange);
        return true;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t colon : colons) {
        parts.push_back(main.substr(start, colon - start));
        start = colon + 1;
    }
    parts.push_back(main.substr(start));
    // Missing parts get defaults, so a range always has four. "1:n" is written as 1, n, 1, 0 and
    // "1:n:2|4" as 1, n, 2, 4, with the tags between them. An empty bound, as in ":n", is written
    // as an empty part.
    out_.u8(tagRange);
    out_.bytes(parts[0]);
    out_.u8(tagRangePart);
    out_.bytes(parts[1]);
    out_.u8(tagRangePart);
    out_.bytes(parts.size() > 2 ? parts[2] : std::string_view("1"));
    out_.u8(tagFourthPart);
    out_.bytes(bar == std::string_view::npos ? std::string_view("0") : fourth);
    out_.u8(tagEndRange);
    return true;
}

// The subscripts of a section, in parentheses and separated by tagSubscript. The messages for a
// malformed subscript come from here because subscriptText reports nothing itself.
bool PragmaScanner::sectionSubscripts(std::string_view subscripts) {
    std::vector<std::string_view> parts;
    if (!splitTopLevel(subscripts, ',', parts)) {
        error(SanMessage::PragmaSyntax);
        return false;
    }
    out_.u8('(');
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out_.u8(tagSubscript);
        if (!subscriptText(parts[k], false)) {
            error(SanMessage::PragmaSyntax);
            return false;
        }
    }
    out_.u8(')');
    return true;
}

bool PragmaScanner::commonItem(std::string_view item) {
    // The search starts at 1 to pass the opening slash. Accepted forms are /name/ for the whole
    // block and /name/.n for its member n.
    std::size_t close = item.find('/', 1);
    if (close == std::string_view::npos) {
        error(SanMessage::PragmaUnrecognizedItem, text(item).c_str());
        return false;
    }
    std::string name(item.substr(1, close - 1));
    auto it = s_.commonByName.find(name.substr(0, kMaxNameLength));
    if (it == s_.commonByName.end()) {
        error(SanMessage::PragmaNoSuchBlock, name.c_str());
        return false;
    }
    std::int32_t block = it->second;
    std::string_view after = item.substr(close + 1);
    if (after.empty()) {
        // Blocks count from 1, so block 1 is on the line firstBlockLine itself.
        nameReference(kFlagGlobal, c_.globals.firstBlockLine + block - 1);
        out_.u8(tagEndItem);
        return true;
    }
    if (after[0] != '.') {
        error(SanMessage::PragmaFieldDot, text(after).c_str());
        return false;
    }
    std::string number(after.substr(1));
    std::int32_t members = commonRecord(s_, block).memberCount;
    // A block with a count of 0 has no member lines to refer to, so only the whole block can be
    // named.
    if (members == 0) {
        error(SanMessage::PragmaBlockNotInvariant, name.c_str());
        return false;
    }
    if (!allDigits(number)) {
        error(SanMessage::PragmaNotInteger, number.c_str());
        return false;
    }
    // More than 9 digits become 0, which the range test below rejects; up to 9 digits fit in 32
    // bits.
    long n = number.size() > 9 ? 0 : std::strtol(number.c_str(), nullptr, 10);
    if (n < 1 || n > members) {
        error(SanMessage::PragmaNoSuchMember, name.c_str(), number.c_str());
        return false;
    }
    nameReference(kFlagGlobal, c_.globals.blockFirstMember[static_cast<std::size_t>(block)] + static_cast<std::int32_t>(n) - 1);
    out_.u8(tagEndItem);
    return true;
}

// An item written <name>. The name must be known in the unit as a procedure and must also have a
// module number, because the reference written is to the global number, not to the local name.
bool PragmaScanner::procedureItem(std::string_view item) {
    std::size_t close = item.find('>');
    if (close == std::string_view::npos) {
        error(SanMessage::PragmaUnrecognizedItem, text(item).c_str());
        return false;
    }
    std::string name(item.substr(1, close - 1));
    std::int32_t id = 0;
    NameClass kind = lookupLocal(name, id);
    if (kind == NameClass::notFound) {
        error(SanMessage::PragmaVariableNotUsed, name.c_str());
        return false;
    }
    if (kind != NameClass::procedure) {
        error(SanMessage::PragmaNotProcedure, name.c_str());
        return false;
    }
    std::int32_t module = moduleOfName(s_, c_.globals, name, false, false, 0);
    if (module == 0) {
        error(SanMessage::PragmaNoSuchProcedure, name.c_str());
        return false;
    }
    nameReference(kFlagGlobal, module);
    out_.u8(tagEndItem);
    return true;
}

// One element of a list. The first character selects a COMMON item or a procedure; otherwise it is
// a special name, a scalar variable, or an array with subscripts. Each accepted item ends with
// tagEndItem.
bool PragmaScanner::listItem(std::string_view item) {
    if (!item.empty() && item[0] == '/') return commonItem(item);
    if (!item.empty() && item[0] == '<') return procedureItem(item);
    std::size_t open = item.find('(');
    std::string_view name = item.substr(0, open);
    if (name.size() > kMaxPragmaName) {
        error(SanMessage::PragmaTooLongName, text(name).c_str(), static_cast<int>(kMaxPragmaName));
        return false;
    }
    // These names stand for fixed global numbers, not for locals. They are compared with the whole
    // item before the local lookup, so a local variable of the same name does not hide them.
    static const std::pair<const char*, std::int32_t> special[] = {{"zarn_file", 0}, {"zarn_stop", 1}, {"zarn_goto", -1}};
    for (auto [text, id] : special) {
        if (item == text) {
            nameReference(kFlagGlobal, id);
            out_.u8(tagEndItem);
            return true;
        }
    }
    std::int32_t id = 0;
    NameClass kind = lookupLocal(name, id);
    switch (kind) {
        case NameClass::notFound: error(SanMessage::PragmaVariableNotUsed, text(name).c_str()); return false;
        case NameClass::procedure: error(SanMessage::PragmaFunctionAsElement, text(name).c_str()); return false;
        case NameClass::parameter: error(SanMessage::PragmaIllegalElement, text(name).c_str()); return false;
        default: break;
    }
    // Without subscripts only a scalar variable is accepted; an array has to say which section is
    // meant.
    if (open == std::string_view::npos) {
        if (kind == NameClass::array) {
            error(SanMessage::PragmaArrayWithoutIndices, text(name).c_str());
            return false;
        }
        nameReference(kFlagListVariable, id);
        out_.u8(tagEndItem);
        return true;
    }
    if (kind != NameClass::array) {
        error(SanMessage::PragmaNotArray, text(name).c_str());
        return false;
    }
    std::size_t close = matchingParen(item, open);
    // The matching parenthesis must be the last character, so "a(i)b" is a syntax error.
    if (close == std::string_view::npos || close + 1 != item.size()) {
        error(SanMessage::PragmaSyntax);
        return false;
    }
    std::string_view subscripts = item.substr(open + 1, close - open - 1);
    // The variables used in the subscripts are written first, as items of their own. For
    // "a(1:n,j)" the stream holds references to n and j and then the section of a.
    if (!expressionNames(subscripts, {})) return false;
    nameReference(kFlagSectionArray, id);
    if (!sectionSubscripts(subscripts)) return false;
    out_.u8(tagEndItem);
    return true;
}

bool PragmaScanner::listItems(std::string_view list) {
    std::vector<std::string_view> items;
    if (!splitTopLevel(list, ',', items)) {
        error(SanMessage::PragmaSyntax);
        return false;
    }
    for (std::string_view item : items)
        if (!item.empty()) listItem(item);
    return true;
}

// A reduction element is (v,e) or (v,e,e2), where v is a scalar variable or an array section.
// After the tag come the item for v and then, for each expression, its name references and its
// text ended by a zero byte.
bool PragmaScanner::reduction(std::string_view element) {
    std::vector<std::string_view> parts;
    if (element.size() < 2 || element.front() != '(' || element.back() != ')' ||
        !splitTopLevel(element.substr(1, element.size() - 2), ',', parts) || parts.size() < 2 || parts.size() > 3) {
        error(SanMessage::PragmaSyntax);
        return false;
    }
    std::string_view v = parts[0];
    std::size_t open = v.find('(');
    std::string_view variable = v.substr(0, open);
    bool section = open != std::string_view::npos;
    out_.u8(tagReduction);
    if (!listItem(v)) return false;
    for (std::size_t p = 1; p < parts.size(); ++p) {
        std::string_view e = parts[p];
        // Writes references for the other variables of the expression; the text itself is copied
        // by the loop below.
        if (!expressionNames(e, variable)) return false;
        for (std::size_t i = 0; i < e.size();) {
            // Finds the reduction variable only as a whole identifier: with "s" as the variable,
            // "s+sum" matches at the first s but not at the one in "sum".
            bool atName = isLetter(e[i]) && (i == 0 || !isIdentifierChar(e[i - 1])) && e.substr(i).starts_with(variable) &&
                          (i + variable.size() == e.size() || !isIdentifierChar(e[i + variable.size()]));
            if (atName) {
                out_.bytes(e.substr(i, variable.size()));
                i += variable.size();
                // The expression must name the variable without subscripts, even when v is a
                // section. The two messages differ only in whether v was given with subscripts.
                if (i < e.size() && e[i] == '(') {
                    if (section) {
                        error(SanMessage::PragmaArrayInReduction, text(variable).c_str());
                    } else {
                        error(SanMessage::PragmaNotArray, text(variable).c_str());
                    }
                    return false;
                }
                // For a section, the marker follows the variable's name, and likewise each '#', so
                // that a reader of the stream can find these places in the text. A scalar needs no
                // marker.
                if (section) out_.u8(tagReductionVariable);
                continue;
            }
            out_.u8(static_cast<std::uint8_t>(e[i]));
            if (e[i] == '#' && section) out_.u8(tagReductionVariable);
            ++i;
        }
        out_.u8(0);
    }
    return true;
}

// An induction element is (v,e) with exactly two parts. The item for v is written first, then the
// references of e, then the text of e as a zero-terminated string.
bool PragmaScanner::induction(std::string_view element) {
    std::vector<std::string_view> parts;
    if (element.size() < 2 || element.front() != '(' || element.back() != ')' ||
        !splitTopLevel(element.substr(1, element.size() - 2), ',', parts) || parts.size() != 2) {
        error(SanMessage::PragmaSyntax);
        return false;
    }
    out_.u8(tagInduction);
    std::int32_t id = 0;
    NameClass kind = lookupLocal(parts[0], id);
    if (kind == NameClass::notFound) {
        error(SanMessage::PragmaVariableNotUsed, text(parts[0]).c_str());
        return false;
    }
    nameReference(kFlagListVariable, id);
    out_.u8(tagEndItem);
    if (!expressionNames(parts[1], {})) return false;
    out_.cstr(parts[1]);
    return true;
}

// A time in seconds, or with the unit "ms" (milliseconds) or "ns".
bool PragmaScanner::time(std::string_view value) {
    // strtod would also accept a sign or words such as "inf"; requiring a digit or a dot first
    // keeps those out.
    if (value.empty() || !(isDigit(value[0]) || value[0] == '.')) {
        error(SanMessage::PragmaSyntax);
        return false;
    }
    std::string number(value);
    char* end = nullptr;
    double seconds = std::strtod(number.c_str(), &end);
    // Whatever strtod did not consume is the unit. The view points into `number`, which must stay
    // alive until the tests are done. "250ms" gives 0.25 seconds, and no unit means seconds.
    std::string_view unit(end);
    if (unit == "ms") {
        seconds /= 1e3;
    } else if (unit == "ns") {
        seconds /= 1e9;
    } else if (!unit.empty() && unit != "s") {
        error(SanMessage::PragmaSyntax);
        return false;
    }
    timeGiven_ = true;
    seconds_ = seconds;
    return true;
}

void PragmaScanner::fields(std::string_view rest) {
    // The time list may stand anywhere among the others, yet the header comes first in the stream.
    // A zero header is written to hold the place, and its offset is kept because a loop header may
    // already precede it.
    std::size_t header = out_.size();
    encodePragmaTimeHeader(out_, 0, 0);
    static const char* const lists[] = {"in={", "out={", "reduc={", "induc={", "time={"};
    while (!rest.empty()) {
        int list = -1;
        for (int i = 0; i < 5; ++i)
            if (rest.starts_with(lists[i])) list = i;
        if (list < 0) {
            error(SanMessage::PragmaUnknownList, text(rest).c_str());
            return;
        }
        rest.remove_prefix(std::strlen(lists[list]));
        // The first closing brace ends the list. When there is none, the list runs to the end of
        // the text and the loop ends after it.
        std::size_t close = rest.find('}');
        std::string_view content = rest.substr(0, close);
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        // The text has already been lower-cased and stripped of blanks, so a character constant
        // would no longer have its written value.
        if (content.find_first_of("'\"") != std::string_view::npos) {
            error(SanMessage::PragmaStringConstant);
            return;
        }
        std::vector<std::string_view> elements;
        switch (list) {
            case 0:
                out_.u8(tagIn);
                listItems(content);
                break;
            case 1:
                out_.u8(tagOut);
                listItems(content);
                break;
            case 2:
            case 3:
                if (!splitTopLevel(content, ',', elements)) {
                    error(SanMessage::PragmaSyntax);
                    break;
                }
                // The result is ignored: a bad element has been reported, and the next one is
                // still scanned.
                for (std::string_view e : elements) list == 2 ? reduction(e) : induction(e);
                break;
            default: time(content); break;
        }
    }
    out_.u8(tagEndFields);
    // The real header is encoded separately and copied over the placeholder. This works only while
    // encodePragmaTimeHeader writes the same number of bytes for any values.
    ByteWriter timeHeader;
    encodePragmaTimeHeader(timeHeader, timeGiven_ ? 1 : 0, timeGiven_ ? seconds_ : 0);
    std::vector<std::uint8_t> bytes = out_.take();
    std::copy(timeHeader.data().begin(), timeHeader.data().end(), bytes.begin() + static_cast<std::ptrdiff_t>(header));
    out_ = ByteWriter();
    out_.bytes(bytes);
}

// Reads an optional "repeated(n)" and an optional parenthesised text, in either order.
// "repeated(100)(i)in={a}" gives the count 100 and the text "i", and leaves "in={a}" in rest. The
// output order is fixed: the text, if wanted, then the count, with -1 when none was given.
void PragmaScanner::loopHeader(std::string_view& rest, bool withText, bool& fieldsFollow) {
    std::int32_t count = -1;
    std::string loopText;
    fieldsFollow = true;
    bool repeatedSeen = false, textSeen = false;
    // Two rounds are enough for the two parts, and the flags stop either from being taken twice. A
    // round that finds neither does nothing.
    for (int round = 0; round < 2; ++round) {
        if (!repeatedSeen && rest.starts_with("repeated(")) {
            repeatedSeen = true;
            std::size_t close = rest.find(')');
            // The 9 is the length of "repeated(". A missing parenthesis, a non-digit or more than
            // 9 digits is an error, so the count fits in 32 bits.
            std::string_view digits = rest.substr(9, close == std::string_view::npos ? std::string_view::npos : close - 9);
            if (close == std::string_view::npos || !allDigits(digits) || digits.size() > 9) {
                error(SanMessage::PragmaWrongRepeated);
                // The header is completed even after an error, with -1 as the count, and the
                // caller is told not to scan any fields.
                if (withText) out_.cstr(loopText);
                out_.i32(-1);
                fieldsFollow = false;
                return;
            }
            count = static_cast<std::int32_t>(std::strtol(std::string(digits).c_str(), nullptr, 10));
            rest.remove_prefix(close + 1);
        } else if (!textSeen && rest.starts_with("(")) {
            textSeen = true;
            std::size_t close = matchingParen(rest, 0);
            if (close == std::string_view::npos) {
                error(SanMessage::PragmaSyntax);
                rest = {};
                fieldsFollow = false;
                break;
            }
            loopText = std::string(rest.substr(1, close - 1));
            rest.remove_prefix(close + 1);
        }
    }
    // For SEQDO the text has been parsed and removed from rest, but it is not written.
    if (withText) out_.cstr(loopText);
    out_.i32(count);
}

// Reads the clauses on(...), by(...) and with(...), in any order and at most once each, and then
// the required lists. With `load` set, WITH is allowed and a single {...} list must end the text;
// otherwise the usual field lists follow. An error ends the scan with the bytes written up to that
// point.
void PragmaScanner::clauses(std::string_view rest, bool load) {
    bool seen[3] = {false, false, false};
    static const char* const names[] = {"on(", "by(", "with("};
    static const char* const labels[] = {"ON", "BY", "WITH"};
    for (;;) {
        int clause = -1;
        for (int i = 0; i < 3; ++i)
            if (rest.starts_with(names[i])) clause = i;
        if (clause < 0) break;
        if (seen[clause]) {
            error(SanMessage::PragmaDuplicatedField, labels[clause]);
            return;
        }
        seen[clause] = true;
        // The table entries include the parenthesis, so its index is the length less one: 4 for
        // "with(".
        std::size_t open = std::strlen(names[clause]) - 1;
        std::size_t close = matchingParen(rest, open);
        if (close == std::string_view::npos) {
            error(SanMessage::PragmaUnbalanced);
            return;
        }
        std::string_view argument = rest.substr(open + 1, close - open - 1);
        // WITH belongs to LOAD and UNLOAD only.
        if (clause == 2 && !load) {
            error(SanMessage::PragmaIllegalField, text(rest).c_str());
            return;
        }
        rest.remove_prefix(close + 1);
        if (clause == 0) {
            out_.u8(tagOn);
            encodePragmaClauseText(out_, argument);
        } else if (clause == 1) {
            out_.u8(tagBy);
            if (!subscriptText(argument, true)) {
                error(SanMessage::PragmaSyntax);
                return;
            }
        } else {
            std::vector<std::string_view> parts;
            std::size_t equals = argument.find('=');
            // WITH has the form v=l,u or v=l,u,s. The position of '=' was found in the whole
            // argument but is also valid in parts[0], which starts at the same character; it must
            // lie inside that part and have text after it.
            if (!splitTopLevel(argument, ',', parts) || parts.size() < 2 || parts.size() > 3 ||
                equals == std::string_view::npos || equals >= parts[0].size() || equals + 1 == parts[0].size()) {
                error(SanMessage::PragmaSyntax);
                return;
            }
            out_.u8(tagWith);
            // Four texts are written in either form: "i=1,n" gives i, 1, n and the default step 1.
            std::string_view pieces[] = {parts[0].substr(0, equals), parts[0].substr(equals + 1), parts[1],
                                         parts.size() > 2 ? parts[2] : std::string_view("1")};
            for (std::string_view piece : pieces) encodePragmaClauseText(out_, piece);
        }
    }
    if (rest.empty()) {
        error(SanMessage::PragmaLacksList);
        return;
    }
    if (!load) return fields(rest);
    if (rest[0] != '{') {
        error(SanMessage::PragmaIllegalField, text(rest).c_str());
        return;
    }
    std::size_t close = rest.find('}');
    if (close == std::string_view::npos || close + 1 != rest.size()) {
        error(SanMessage::PragmaSyntax);
        return;
    }
    // The unnamed list is written as an IN list behind an empty time header, the same shape that
    // fields() produces.
    encodePragmaTimeHeader(out_, 0, 0);
    out_.u8(tagIn);
    listItems(rest.substr(1, close - 1));
    out_.u8(tagEndFields);
}

// Picks the keyword and hands what follows it to the scanner for that form. The code is set only
// when a keyword is found. Errors after that point are reported but still give true, so the record
// is written.
bool PragmaScanner::build(std::string_view body, std::int32_t& code) {
    const Keyword* keyword = nullptr;
    for (const Keyword& k : kKeywords) {
        if (body.starts_with(k.text)) {
            keyword = &k;
            break;
        }
    }
    if (keyword == nullptr) {
        error(SanMessage::PragmaUnknown, text(body).c_str());
        return false;
    }
    code = keyword->code;
    std::string_view rest = body.substr(std::strlen(keyword->text));
    switch (code) {
        case pragmaPardo:
        case pragmaSeqdo: {
            bool fieldsFollow = true;
            loopHeader(rest, code == pragmaPardo, fieldsFollow);
            if (fieldsFollow) fields(rest);
            break;
        }
        case pragmaData: fields(rest); break;
        case pragmaLoad:
        case pragmaUnload: clauses(rest, true); break;
        case pragmaDistdo:
        case pragmaSerdo: clauses(rest, false); break;
        case pragmaDo: {
            std::size_t close = rest.find(')');
            // A missing "repeated(" or parenthesis leaves digits empty, which allDigits refuses,
            // so these cases share one message with a malformed number and are written as -1.
            std::string_view digits =
                rest.starts_with("repeated(") && close != std::string_view::npos ? rest.substr(9, close - 9) : std::string_view();
            if (!allDigits(digits) || digits.size() > 9) {
                error(SanMessage::PragmaWrongRepeated);
                out_.i32(-1);
                break;
            }
            out_.i32(static_cast<std::int32_t>(std::strtol(std::string(digits).c_str(), nullptr, 10)));
            // Extra text is reported, but the count already written stays valid.
            if (close + 1 != rest.size()) error(SanMessage::PragmaTrailingGarbage, "DO REPEATED(...)");
            break;
        }
        // PARBEGIN, PAREND, PAR=ON and PAR=OFF take no arguments, so their stream is empty.
        default:
            if (!rest.empty()) error(SanMessage::PragmaTrailingGarbage, keyword->label);
            break;
    }
    return true;
}

}  // namespace

// The pragma's statement record {line, file, 0.src line, code, 0, 0, 0, 0}
// and its names record: the byte count, then the byte stream.
void pragmaRecord(PragmaContext& c, const StatementRecord& first, std::int32_t code,
                  const std::vector<std::uint8_t>& body) {
    encodeInsRecord(c.ins, {first.line, first.file - 1, first.joinedLine, code, 0, 0, 0, 0});
    encodeStatementNamesBody(c.ni, body);
}

// Removes blanks, tabs and carriage returns and lowers the case, so "PAR = ON" and "par=on" read
// alike. Everything after this step relies on that form.
std::string squeezePragmaText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\r') continue;
        // tolower is defined only for EOF and values of unsigned char, hence the cast for
        // characters with a negative value.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::int32_t scanPragma(PragmaContext& c, std::int32_t statement, std::int32_t end) {
    StatementRecord first = statementRecord(c.s, statement);
    std::string joined = squeezePragmaText(textOf(c.s, first.op1));
    if (!joined.starts_with("$zarn")) return 0;
    std::int32_t lines = 1;
    // A trailing backslash or ampersand asks for another line. The test is on the joined text, so
    // each added line can ask for a further one in the same way.
    while (!joined.empty() && (joined.back() == '\\' || joined.back() == '&')) {
        joined.pop_back();
        // At the limit the message is given and the lines joined so far are still scanned.
        if (lines == kMaxPragmaLines) {
            c.s.diag.diagAt(std::string(), 0, SanMessage::PragmaTooManyLines, fileName(c.s, first.file).c_str(),
                            static_cast<int>(first.line), kMaxPragmaLines);
            break;
        }
        std::int32_t next = statement + lines;
        if (next >= end) break;
        StatementRecord r = statementRecord(c.s, next);
        if (r.kind != stmtComment) break;
        std::string more = squeezePragmaText(textOf(c.s, r.op1));
        if (more.empty()) break;
        joined += more;
        ++lines;
    }
    PragmaScanner scanner(c, first);
    std::int32_t code = 0;
    // The 5 drops the "$zarn" found above. Continuation lines are appended as they are, without
    // any prefix being removed.
    if (scanner.build(std::string_view(joined).substr(5), code)) pragmaRecord(c, first, code, scanner.stream().data());
    return lines;
}

}  // namespace zarn
