// The checked numbers of the settings and their refusal lines.
#include "xgui/core/option_checks.h"

#include <charconv>
#include <stdexcept>

#include "core/option_limits.h"

namespace zarn::xgui {
namespace {

// The bounds in the refusal texts are written by hand, while the checks take theirs from
// numberOptionLimit under the same key; a changed limit needs its text changed too. Code that uses
// the field must allow for the null of "pp".
const NumberCheck kChecks[] = {
    {"ps", &Settings::ps, "Packet size must be greater than 0 Kb!\n"},
    {"ios", &Settings::ios, "IO buffer size must be greater than 0 Kb!\n"},
    {"np", &Settings::np, "Number of processors must be greater than 1!\n"},
    {"npm", &Settings::npm, "Maximal number of processors must be greater than 1!\n"},
    {"pn", &Settings::Pn, "Number of levels with pragmas must be greater than 0!\n"},
    {"nCont", &Settings::nCont, "Number of continuation lines must be from 0 to 100!\n"},
    {"pp", nullptr, "Percentage of levels with pragmas must be from 1 to 100!\n"},
};

}  // namespace

std::span<const NumberCheck> numberChecks() { return kChecks; }

// The key must be one of the table's; an unknown one is a programming error and throws.
const NumberCheck& numberCheck(std::string_view key) {
    for (const NumberCheck& check : kChecks)
        if (key == check.key) return check;
    throw std::logic_error("no check of settings key " + std::string(key));
}

// Taking a long long lets a value too wide for int be judged before it is narrowed.
bool acceptsNumber(const NumberCheck& check, long long value) {
    return numberOptionLimit(check.key).accepts(value);
}
int lowestNumber(const NumberCheck& check) { return numberOptionLimit(check.key).lowest; }
int highestNumber(const NumberCheck& check) { return numberOptionLimit(check.key).highest; }

std::optional<int> Read_Integer(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    // For "  42 " first is 2 and the last nonblank is at 3, which leaves the two characters "42".
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // from_chars takes a minus sign but no plus.
    if (text.starts_with('+')) text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "12a" parses as 12 but stops before the end, while a number too large
    // for int sets the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace zarn::xgui
