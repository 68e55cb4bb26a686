// The statement tokenizer. Recognisers are tried in a fixed order (string or
// Hollerith, integer, real, dot operator) and each one either consumes its
// token or leaves the position untouched, so a failed attempt costs nothing.
// Exponent and Hollerith letters are lower case only: the stages lower-case
// a statement before they scan it.
#include "stage/tokenizer.h"

#include "stage/msg.h"
#include "stage/names.h"

namespace zarn {

namespace {

// Integers this long cannot be a constant of any program; they are refused
// rather than carried on.
constexpr std::size_t longestInteger = 257;

std::string text;
std::size_t position = 0;
std::string ownBuffer;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool nameChar(char c) { return isLetter(c) || isDigit(c) || c == '$' || c == '_'; }
char at(std::size_t p) { return p < text.size() ? text[p] : '\0'; }

std::size_t skipBlanks(std::size_t p) {
    while (at(p) == ' ') ++p;
    return p;
}

// Length of the dot operator at p (".eq.", blanks between letters allowed,
// up to 7 letters), or 0 when none starts there.
std::size_t dotOperatorAt(std::size_t p, std::string* out) {
    if (at(p) != '.') return 0;
    std::string op = ".";
    std::size_t q = p + 1;
    for (int letters = 0;;) {
        q = skipBlanks(q);
        char c = at(q);
        if (c == '.' && letters > 0) {
            if (out != nullptr) *out = op + '.';
            return q + 1 - p;
        }
        if (!isLetter(c) || letters == 7) return 0;
        op += c;
        ++letters;
        ++q;
    }
}

// A constant may not run on into a name or another number; a dot ends it
// only when a dot operator starts there (1.eq.n is 1, .eq., n).
bool runsOn(std::size_t p) {
    p = skipBlanks(p);
    char c = at(p);
    if (isLetter(c) || c == '$' || c == '_') return true;
    return c == '.' && dotOperatorAt(p, nullptr) == 0;
}

// Digits with blanks between them dropped; returns the position after the
// last digit (blanks after it are not consumed).
std::size_t readDigits(std::size_t p, std::string& out) {
    std::size_t end = p;
    while (true) {
        std::size_t q = skipBlanks(p);
        if (!isDigit(at(q))) return end;
        out += at(q);
        p = end = q + 1;
    }
}

bool scanString(std::string& buffer) {
    char quote = at(position);
    if (quote == '\'' || quote == '"') {
        std::size_t close = text.find(quote, position + 1);
        std::size_t end = close == std::string::npos ? text.size() : close + 1;
        buffer.assign(text, position, end - position);
        position = end;
        return true;
    }
    std::string count;
    std::size_t p = readDigits(position, count);
    if (count.empty()) return false;
    p = skipBlanks(p);
    if (at(p) != 'h') return false;
    // The count may be larger than what is left of the statement.
    std::size_t n = 0;
    for (char c : count) {
        n = n * 10 + static_cast<std::size_t>(c - '0');
        if (n > text.size()) break;
    }
    std::size_t start = p + 1;
    position = n > text.size() - start ? text.size() : start + n;
    buffer = count;
    return true;
}

bool scanInteger(std::string& buffer) {
    std::string digits;
    std::size_t p = readDigits(position, digits);
    if (digits.empty() || runsOn(p)) return false;
    if (digits.size() > longestInteger) Msg_fatal(0, nullptr, systemTooLongConstant);
    buffer = digits;
    position = p;
    return true;
}

bool scanReal(std::string& buffer) {
    std::string out;
    std::size_t p = readDigits(position, out);
    std::size_t mantissaDigits = out.size();
    bool dot = false;
    std::size_t q = skipBlanks(p);
    if (at(q) == '.') {
        dot = true;
        out += '.';
        std::size_t before = out.size();
        p = readDigits(q + 1, out);
        mantissaDigits += out.size() - before;
    }
    if (mantissaDigits == 0) return false;

    std::size_t e = skipBlanks(p);
    if (at(e) == 'e' || at(e) == 'd') {
        std::string exponent(1, at(e));
        std::size_t s = skipBlanks(e + 1);
        if (at(s) == '+' || at(s) == '-') {
            exponent += at(s);
            s = skipBlanks(s + 1);
        }
        std::size_t digitsBefore = exponent.size();
        std::size_t end = readDigits(s, exponent);
        if (exponent.size() > digitsBefore) {
            out += exponent;
            p = end;
            if (runsOn(p)) return false;
            buffer = out;
            position = p;
            return true;
        }
    }
    if (!dot || runsOn(p)) return false;
    buffer = out;
    position = p;
    return true;
}

bool scanDotOperator(std::string& buffer) {
    std::size_t n = dotOperatorAt(position, &buffer);
    position += n;
    return n != 0;
}

int scan(std::string& buffer) {
    buffer.clear();
    position = skipBlanks(position);
    if (position >= text.size()) return tokEnd;
    int code;
    char c = text[position];
    if (isLetter(c) || c == '$' || c == '_') {
        while (position < text.size() && (nameChar(text[position]) || text[position] == ' ')) {
            if (text[position] != ' ') buffer += text[position];
            ++position;
        }
        code = tokName;
    } else if (scanString(buffer)) {
        code = tokString;
    } else if (scanInteger(buffer)) {
        code = tokInteger;
    } else if (scanReal(buffer)) {
        code = tokReal;
    } else if (scanDotOperator(buffer)) {
        code = tokDotOperator;
    } else {
        std::size_t n = (c == '*' && at(position + 1) == '*') ? 2 : 1;
        buffer.assign(text, position, n);
        position += n;
        code = tokOperator;
    }
    position = skipBlanks(position);
    return code;
}

int lookup(std::string_view name, bool parameters) {
    const StageNames& names = Stage_names();
    for (std::size_t k = 0; k < names.locals.size(); ++k) {
        std::string_view local = names.locals[k];
        if (local == name || (parameters && !local.empty() && local[0] == '%' && local.substr(1) == name))
            return names.G() + static_cast<int>(k);
    }
    for (std::size_t k = 0; k < names.globals.size(); ++k)
        if (names.globals[k] == name) return static_cast<int>(k);
    return 0;
}

int next(std::string& buffer, bool parameters) {
    int code = scan(buffer);
    return code == tokName ? lookup(buffer, parameters) : code;
}

}  // namespace

void Tok_setText(std::string_view statement, std::size_t start) {
    text.assign(statement);
    position = start;
}

int Tok_next(std::string& buffer) { return next(buffer, false); }
int Tok_nextParam(std::string& buffer) { return next(buffer, true); }
int Tok_scan(std::string& buffer) { return scan(buffer); }

const std::string& Tok_nextText(int& code) {
    code = Tok_next(ownBuffer);
    return ownBuffer;
}

int Tok_lookup(std::string_view name) { return lookup(name, false); }
int Tok_lookupParam(std::string_view name) { return lookup(name, true); }

std::size_t Tok_closingParenthesis(std::string_view text, std::size_t open) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace zarn
