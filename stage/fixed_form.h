// The fixed-form card rules, in one place for the lexer of zarn.san, the
// writer of the joined source and the joined-source reader of the stages:
// what a comment card is, which cards continue a statement, where the label
// field and the statement field of a card lie, and which cards carry nothing.
//
// Column 1 decides first. C, c and * are comments as the standard has them;
// ! is a comment everywhere; D and d (debug lines) are comments, since no
// stage compiles debug lines in; X, x and $ are comments too (the dialects
// that give them a meaning use them for lines a converter must leave alone).
// & in column 1 continues the statement, its text starting in column 2.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

// The statement field of a card: columns 7 to 72, or to 132 with -extend.
inline constexpr std::size_t kLabelColumns = 5;
inline constexpr std::size_t kStatementColumn = 7;
inline constexpr std::size_t kStandardFieldWidth = 66;
inline constexpr std::size_t kExtendedFieldWidth = 126;

enum class CardKind {
    comment,       // column 1 holds a comment character
    empty,         // blank, or only a '!' comment: carries nothing, kept nowhere
    initial,       // begins a statement
    continuation,  // continues the statement before it
};

struct FixedFormCard {
    CardKind kind = CardKind::empty;
    // Columns 1-6 as the card has them, blank-padded; "&" for a '&' card.
    // A tab in columns 1-6 ends them.
    std::string columns;
    // The statement field: from column 7 for a plain card (at most the
    // field width, not padded), from after the tab of a tab card or after
    // the '&' of a '&' card (whole: such cards have no width limit).
    std::string text;
    bool tab = false;        // a tab in columns 1-6
    bool ampersand = false;  // a '&' card
    // Initial cards: the label (0 none), whether the label field holds
    // something that is neither a digit nor a blank, and whether a '!' after
    // the label drops the statement text.
    int label = 0;
    bool badLabel = false;
    // A comment card: the text after column 1.
    std::string comment;
};

bool isCommentCharacter(char c);
// A card is a comment card: its column 1 holds a comment character.
bool isCommentCard(std::string_view line);
// A line that holds no statement text: a comment card, a blank card, or a
// card that holds only a '!' comment. Every reader that walks the lines of
// a statement skips these and takes the others as its cards, so that a '!'
// in column 6 continues a statement everywhere, as it does for the lexer.
bool carriesNoStatement(std::string_view line);
// Splits one source line (without its line end; a CR before it is
// dropped) into a card.
FixedFormCard readFixedFormCard(std::string_view line, std::size_t fieldWidth = kStandardFieldWidth);

}  // namespace zarn
