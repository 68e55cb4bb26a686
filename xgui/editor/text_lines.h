// Where an offset lies in a text, as the editor's and the source viewer's
// status lines show it, and the table of line starts of the source views.
// No X here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zarn::xgui {

struct LineColumn {
    std::int32_t line = 1;
    std::int32_t column = 1;
};

// Line and column of offset, both from 1: a newline starts the next line at
// column 1, a tab counts 8 columns whatever the tab size, any other byte one.
[[nodiscard]] LineColumn Count_Line_Column(std::string_view text, std::int32_t offset);

// The line starts of a text: entry 0 is 0, entry L the offset of line L's
// first byte for every line (the text after the last newline is one more
// line, perhaps empty), and one entry more, the text's length + 1, marking
// the end. A text of k newlines gives k + 3 entries.
[[nodiscard]] std::vector<std::int32_t> Line_Starts(std::string_view text);

// The status line's percentage: offset * 100 / length, 0 for an empty text.
[[nodiscard]] double Percent_Of(std::int32_t offset, std::size_t length);

// The leading decimal number of an entry typed into a goto prompt, after
// blanks; 0 when there is none, the nearest limit of int when too large.
[[nodiscard]] long Leading_Number(std::string_view entry);

}  // namespace zarn::xgui
