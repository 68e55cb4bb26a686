// The checks of the numbers among the settings: the options dialog refuses a
// value that fails them with its line, and a settings file's value that fails
// them is read as the default, so no such value reaches a stage's command
// line. The ranges are the driver's, which refuses the same values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace zarn::xgui {

struct NumberCheck {
    const char* key;  // settings key
    int Settings::*field;  // null for the percentage, which the dialog sets with a scale
    const char* refusal;  // the line the options dialog shows for a refused value
};

// In the order the options dialog reports them.
std::span<const NumberCheck> numberChecks();
const NumberCheck& numberCheck(std::string_view key);
bool acceptsNumber(const NumberCheck& check, long long value);
int lowestNumber(const NumberCheck& check);
int highestNumber(const NumberCheck& check);

// The line the options dialog shows for a processor count above the
// maximal count (each passing its own check): the scheduler refuses it.
inline constexpr const char* kProcessorsAboveMaximum =
    "Number of processors must not be greater than the maximal number of processors!\n";

// The integer that the whole text spells (blanks around it allowed), or none.
std::optional<int> Read_Integer(std::string_view text);

}  // namespace zarn::xgui
