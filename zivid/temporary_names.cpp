// The temporary-name rule: "<final name>.zarn-tmp-<unique>", and the form
// of earlier versions for a database's leftovers.
#include "zivid/temporary_names.h"

#include <algorithm>

namespace zarn {
namespace {

// Builds temporary names and recognises them again by taking off the final name and testing what
// is left. Both directions have to agree on the mark and the unique forms, or a name made here
// would not be known later. The character tests use plain ASCII ranges, so the locale has no
// influence.
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Empty text is refused explicitly, since all_of holds for an empty range.
bool allAlnum(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isAlnum); }

bool allOf(std::string_view text, std::string_view characters) {
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// What keeps two writers apart: mkstemp's six letters and digits, a process
// id, or a process id, "x" and a hexadecimal number.
bool isUnique(std::string_view text) {
    if (text.size() == 6 && allAlnum(text)) return true;
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return allOf(text, kDigits);
    // "4242x1f" passes as 4242 and 1f; "4242x" and "4242x1F" do not.
    return allOf(text.substr(0, x), kDigits) && allOf(text.substr(x + 1), kHexDigits);
}

// "$$cflow$$.<digits>.swap" and "$$cflow$$.<digits>.<hex>.swap".
bool isEarlierSwapName(std::string_view name) {
    constexpr std::string_view start = "$$cflow$$.";
    constexpr std::string_view end = ".swap";
    // The size test also keeps start and end from sharing a dot: "$$cflow$$.swap" has 14
    // characters against 10 + 5, and the subtraction below would wrap around.
    if (name.size() <= start.size() + end.size() || !name.starts_with(start) || !name.ends_with(end)) return false;
    std::string_view middle = name.substr(start.size(), name.size() - start.size() - end.size());
    const std::size_t dot = middle.find('.');
    if (dot == std::string_view::npos) return allOf(middle, kDigits);
    return allOf(middle.substr(0, dot), kDigits) && allOf(middle.substr(dot + 1), kHexDigits);
}

}  // namespace

// mkstemp needs its six X's at the very end of the name.
std::string Tmp_pattern(std::string_view finalPath) { return Tmp_name(finalPath, "XXXXXX"); }

std::string Tmp_name(std::string_view finalPath, std::string_view unique) {
    std::string name(finalPath);
    name += kTemporaryMark;
    name += unique;
    return name;
}

bool Tmp_isTemporaryOf(std::string_view name, std::string_view finalName) {
    // For "LOAD.zarn-tmp-4242" the head is 4 + 10 = 14, leaving "4242".
    const std::size_t head = finalName.size() + kTemporaryMark.size();
    return name.size() > head && name.starts_with(finalName) &&
           name.substr(finalName.size(), kTemporaryMark.size()) == kTemporaryMark && isUnique(name.substr(head));
}

// A name with the current mark fails here, as its hyphens fit no unique form.
bool Tmp_isEarlierTemporaryOf(std::string_view name, std::string_view finalName) {
    return name.size() > finalName.size() + 1 && name.starts_with(finalName) && name[finalName.size()] == '.' &&
           isUnique(name.substr(finalName.size() + 1));
}

bool Tmp_isTemporaryName(std::string_view name) {
    for (std::string_view finalName : kTemporaryFinalNames) {
        if (Tmp_isTemporaryOf(name, finalName) || Tmp_isEarlierTemporaryOf(name, finalName)) return true;
    }
    return isEarlierSwapName(name);
}

}  // namespace zarn
