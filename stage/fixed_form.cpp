// Fixed-form cards: comment, '&', tab and plain cards, continuation and
// label field.
#include "stage/fixed_form.h"

namespace zarn {

namespace {

// Splits a source line into columns, text and label, and sorts it into one of four kinds.
// readFixedFormCard decides by column 1 first, then by a tab or column 6, and reads the label only
// for an initial card. carriesNoStatement uses the same split, so the two agree. No state is kept
// between lines, so a continuation is not checked against the card before it.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool allBlank(std::string_view text) {
    for (char c : text)
        if (!isBlank(c)) return false;
    return true;
}

}  // namespace

bool isCommentCharacter(char c) {
    switch (c) {
        case 'C': case 'c': case '*': case '!': case '$':
        case 'D': case 'd': case 'X': case 'x':
            return true;
        default:
            return false;
    }
}

bool isCommentCard(std::string_view line) { return !line.empty() && isCommentCharacter(line[0]); }

FixedFormCard readFixedFormCard(std::string_view line, std::size_t fieldWidth) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FixedFormCard card;
    if (isCommentCard(line)) {
        card.kind = CardKind::comment;
        card.comment = std::string(line.substr(1));
        return card;
    }
    if (!line.empty() && line[0] == '&') {
        card.kind = CardKind::continuation;
        card.ampersand = true;
        card.columns.assign(1, '&');  // not = "&": GCC 12 -O2 warns of an overlap there (-Wrestrict)
        card.text = std::string(line.substr(1));
        return card;
    }
    // Only the first six characters are searched; a tab in column 7 or later is ordinary statement
    // text.
    std::size_t tab = line.substr(0, kStatementColumn - 1).find('\t');
    if (tab != std::string_view::npos) {
        card.tab = true;
        card.columns = std::string(line.substr(0, tab));
        card.text = std::string(line.substr(tab + 1));
    } else {
        card.columns = std::string(line.substr(0, kStatementColumn - 1));
        if (line.size() >= kStatementColumn) card.text = std::string(line.substr(kStatementColumn - 1, fieldWidth));
    }
    // Padding to six characters keeps the label view and the column 6 index valid on short lines.
    card.columns.resize(kStatementColumn - 1, ' ');

    // A tab card always begins a statement; a '!' in the label field makes
    // any card an initial card.
    std::string_view labelField(card.columns.data(), kLabelColumns);
    char column6 = card.columns[kLabelColumns];
    if (!card.tab && column6 != ' ' && column6 != '0' && labelField.find('!') == std::string_view::npos) {
        card.kind = CardKind::continuation;
        return card;
    }

    // Blank cards and cards that hold only a '!' comment carry nothing.
    card.kind = CardKind::empty;
    if (allBlank(labelField) && allBlank(card.text)) return card;
    std::size_t firstInField = labelField.find_first_not_of(' ');
    std::size_t firstInText = card.text.find_first_not_of(" \t\r\f\v");
    // The label field decides before the text does: "10" followed by a '!' text is still an
    // initial card, because its label must be kept.
    bool onlyComment = firstInField != std::string_view::npos
                           ? labelField[firstInField] == '!'
                           : firstInText != std::string::npos && card.text[firstInText] == '!';
    if (onlyComment) return card;

    card.kind = CardKind::initial;
    // Blanks between digits are skipped, so "1 2 3" gives 123. Five columns hold at most 99999,
    // which fits an int.
    for (char c : labelField) {
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            card.label = card.label * 10 + (c - '0');
        } else if (c == '!') {
            card.text.clear();
            break;
        } else {
            // One wrong character voids the digits already read: "12A" gives label 0 with badLabel
            // set, and the text is kept.
            card.badLabel = true;
            card.label = 0;
            break;
        }
    }
    return card;
}

bool carriesNoStatement(std::string_view line) {
    CardKind kind = readFixedFormCard(line).kind;
    return kind == CardKind::comment || kind == CardKind::empty;
}

}  // namespace zarn
