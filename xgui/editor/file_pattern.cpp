// Pattern matching and path splitting of the multiple file selection.
#include "xgui/editor/file_pattern.h"

#include <cstddef>

#include "zivid/path_names.h"

namespace zarn::xgui {
namespace {

// One step of a pattern: a run, one byte, a class, or a byte that is itself.
struct Token {
    enum class Kind { Run, AnyOne, Class, Byte };
    Kind kind;
    unsigned char byte = 0;
    std::string_view members = {};  // of a class, without its brackets and negation
    bool negated = false;

    explicit Token(Kind k, unsigned char b = 0) : kind(k), byte(b) {}
};

// Where the class opened at pattern[open] ends: the first "]" after it, or
// the second of two "]" in a row; npos when it never closes.
std::size_t classEnd(std::string_view pattern, std::size_t open) {
    const std::size_t close = pattern.find(']', open + 1);
    if (close == std::string_view::npos) return close;
    if (close + 1 < pattern.size() && pattern[close + 1] == ']') return close + 1;
    return close;
}

std::vector<Token> tokenize(std::string_view pattern) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*') {
            tokens.emplace_back(Token::Kind::Run);
        } else if (c == '?') {
            tokens.emplace_back(Token::Kind::AnyOne);
        } else if (c == '[' && classEnd(pattern, i) != std::string_view::npos) {
            const std::size_t end = classEnd(pattern, i);
            std::string_view members = pattern.substr(i + 1, end - i - 1);
            Token token(Token::Kind::Class);
            if (!members.empty() && (members[0] == '!' || members[0] == '^')) {
                token.negated = true;
                members.remove_prefix(1);
            }
            token.members = members;
            tokens.push_back(token);
            i = end;
        } else {
            tokens.emplace_back(Token::Kind::Byte, static_cast<unsigned char>(c));
        }
    }
    return tokens;
}

bool inClass(const Token& token, unsigned char c) {
    const std::string_view m = token.members;
    bool member = false;
    for (std::size_t i = 0; i < m.size() && !member; ++i) {
        const auto first = static_cast<unsigned char>(m[i]);
        // A "-" between two members makes a range; first or last it is itself.
        if (i + 2 < m.size() && m[i + 1] == '-') {
            const auto last = static_cast<unsigned char>(m[i + 2]);
            member = first <= c && c <= last;
            i += 2;
        } else {
            member = first == c;
        }
    }
    return member != token.negated;
}

bool matchesOne(const Token& token, unsigned char c) {
    switch (token.kind) {
        case Token::Kind::AnyOne: return true;
        case Token::Kind::Class: return inClass(token, c);
        case Token::Kind::Byte: return token.byte == c;
        case Token::Kind::Run: return false;
    }
    return false;
}

}  // namespace

bool Match_Pattern(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) return name.empty();
    if (name.empty() && pattern[0] != '*') return false;
    const std::vector<Token> tokens = tokenize(pattern);
    // Every token but a run takes exactly one byte, so the last run alone
    // needs to be revisited when the rest fails: linear in practice, never
    // exponential in the number of runs.
    std::size_t t = 0;
    std::size_t n = 0;
    std::size_t runToken = std::string_view::npos;
    std::size_t runName = 0;
    while (n < name.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::Kind::Run) {
            runToken = t++;
            runName = n;
        } else if (t < tokens.size() && matchesOne(tokens[t], static_cast<unsigned char>(name[n]))) {
            ++t;
            ++n;
        } else if (runToken != std::string_view::npos) {
            t = runToken + 1;
            n = ++runName;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Token::Kind::Run) ++t;
    return t == tokens.size();
}

std::vector<std::string> Split_Path(std::string_view text) { return pathNames(text); }

std::string Join_Path(const std::vector<std::string>& components) {
    std::string text;
    for (const std::string& component : components) text += "/" + component;
    return text;
}

}  // namespace zarn::xgui
