// Text search for the Find dialogs.
#include "xgui/core/text_search.h"

#include <algorithm>
#include <cctype>

namespace zarn::xgui {
namespace {

// Searches by comparing the pattern at one start position after another. Search_Text turns the
// caller's range into start positions and takes the first one matchesAt accepts, which also
// applies the case and whole-word rules.
bool isWordCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_';
}

bool matchesAt(std::string_view pattern, std::string_view text, std::size_t p, bool caseSensitive,
               bool wholeWords) {
    // Refuses a match that would run past the text, so the indexing below stays in range.
    if (p + pattern.size() > text.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // toupper needs a value in the unsigned char range; a negative char would be undefined.
        const auto a = static_cast<unsigned char>(pattern[i]);
        const auto b = static_cast<unsigned char>(text[p + i]);
        if (caseSensitive ? a != b : std::toupper(a) != std::toupper(b)) return false;
    }
    if (!wholeWords) return true;
    // The edges of the text count as word boundaries.
    if (p >= 1 && isWordCharacter(text[p - 1])) return false;
    const std::size_t after = p + pattern.size();
    return !(after < text.size() && isWordCharacter(text[after]));
}

}  // namespace

int Search_Text(std::string_view pattern, std::string_view text, int from, int to, bool forward, bool caseSensitive,
                bool wholeWords) {
    if (pattern.empty()) return kSearchEmptyPattern;
    if (text.empty()) return kSearchEmptyText;
    // Positions are those of a text widget, which never holds 2 GB; a longer
    // text is searched in its first INT_MAX characters.
    const long n = static_cast<long>(std::min<std::size_t>(text.size(), 0x7fffffff));
    // In a text of 10, backward from -1 starts at 10 and first tries 9.
    const long first = from < 0 ? (forward ? 0 : n) : std::min<long>(from, n);
    const long last = to < 0 ? (forward ? n : 0) : std::min<long>(to, n);
    if (forward) {
        for (long p = first; p < last; ++p)
            if (matchesAt(pattern, text, static_cast<std::size_t>(p), caseSensitive, wholeWords))
                return static_cast<int>(p);
    } else {
        // The position is signed, so the loop can end below 0 when `last` is 0.
        for (long p = first - 1; p >= last; --p)
            if (matchesAt(pattern, text, static_cast<std::size_t>(p), caseSensitive, wholeWords))
                return static_cast<int>(p);
    }
    return kSearchNotFound;
}

}  // namespace zarn::xgui
