// Line and column counting shared by the editor and the source views.
#include "xgui/editor/text_lines.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zarn::xgui {

LineColumn Count_Line_Column(std::string_view text, std::int32_t offset) {
    LineColumn place;
    // Negative offsets count as 0 and offsets past the end as the text's length, so the loop stays
    // inside the text.
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max<std::int32_t>(offset, 0)));
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++place.line;
            place.column = 1;
        } else {
            // For "a\tb" and offset 2 the column goes from 1 to 2 and then to 10.
            place.column += text[i] == '\t' ? 8 : 1;
        }
    }
    return place;
}

std::vector<std::int32_t> Line_Starts(std::string_view text) {
    std::vector<std::int32_t> starts = {0, 0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(static_cast<std::int32_t>(i + 1));
    starts.push_back(static_cast<std::int32_t>(text.size() + 1));
    return starts;
}

double Percent_Of(std::int32_t offset, std::size_t length) {
    // The empty text is handled apart to avoid dividing by zero.
    return length == 0 ? 0.0 : static_cast<double>(offset) * 100.0 / static_cast<double>(length);
}

long Leading_Number(std::string_view entry) {
    const std::size_t at = entry.find_first_not_of(" \t");
    if (at == std::string_view::npos) return 0;
    const char* first = entry.data() + at;
    long value = 0;
    // Parsing stops at the first character that is not a digit, so "12x" gives 12. A minus sign is
    // accepted but a plus sign is not, so "+5" gives 0.
    const auto result = std::from_chars(first, entry.data() + entry.size(), value);
    // On overflow from_chars leaves value untouched, so the sign is read from the text.
    if (result.ec == std::errc::result_out_of_range)
        return *first == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return result.ec == std::errc() ? value : 0;
}

}  // namespace zarn::xgui
