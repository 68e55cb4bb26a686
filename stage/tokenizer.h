// Splits a Fortran statement re-read from the joined source into tokens.
// Blanks are insignificant as in fixed form: they are dropped inside names
// and numbers and separate nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

// Token codes; a name is returned as its name index (>= 0, 0 when unknown).
inline constexpr int tokEnd = -1;
inline constexpr int tokOperator = -3;   // "**" or any single character
inline constexpr int tokName = -5;       // a name before lookup (internal)
inline constexpr int tokInteger = -11;
inline constexpr int tokString = -12;    // quoted text with its quotes, or a Hollerith count
inline constexpr int tokDotOperator = -13;
inline constexpr int tokReal = -14;

// Sets the statement text and the position of the first token.
void Tok_setText(std::string_view text, std::size_t position = 0);
// The next token; its text goes to buffer (nothing at the end).
int Tok_next(std::string& buffer);
// As Tok_next, but a name is returned as tokName without a lookup: for
// callers that only rebuild or compare token texts.
int Tok_scan(std::string& buffer);
// As Tok_next, but a PARAMETER constant stored as "%name" also matches.
int Tok_nextParam(std::string& buffer);
// Tok_next into the tokenizer's own buffer, which is left empty at the end.
const std::string& Tok_nextText(int& code);

// In a statement's text, the index just past the parenthesis that closes
// the one at `open` (those inside character constants do not count), or
// npos when the text ends first.
std::size_t Tok_closingParenthesis(std::string_view text, std::size_t open);

int Tok_lookup(std::string_view name);       // first local, else first global, else 0
int Tok_lookupParam(std::string_view name);

}  // namespace zarn
