// The text search of the GUI's text windows: one direct comparison at each
// position, forward or backward, with or without case and word boundaries.
// The editor, the source viewer and the log window all search through it.
#pragma once

#include <string_view>

namespace zarn::xgui {

// What Search_Text gives besides a position.
inline constexpr int kSearchNotFound = -1;
inline constexpr int kSearchEmptyText = -2;
inline constexpr int kSearchEmptyPattern = -3;

// The position of the first match of pattern in text, trying start positions
// from `from` up to `to` - 1 going forward, or from `from` - 1 down to `to`
// going backward; a match may reach past `to`. A negative `from` is the start
// of the text going forward and its end going backward; a negative `to` the
// end going forward and the start going backward; both are cut to the text's
// length. Without caseSensitive characters compare as upper case; with
// wholeWords a match next to a letter, digit or "_" is refused.
[[nodiscard]] int Search_Text(std::string_view pattern, std::string_view text, int from, int to, bool forward,
                              bool caseSensitive, bool wholeWords);

}  // namespace zarn::xgui
