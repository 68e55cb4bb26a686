// The log window's pop-up rule and its settings.
#include "xgui/core/log_messages.h"

namespace zarn::xgui {

// Rows are tried in table order, so the lowest enabled row wins, not the gravest: with the default
// flags, a text holding both "**Error**" and "**Warning**" gives 1.
int logPopUpRow(const LogPopUpFlags& flags, std::string_view text) {
    for (std::size_t row = 0; row < kLogMessageTypes.size(); ++row)
        if (flags[row] && text.find(kLogMessageTypes[row].keyword) != std::string_view::npos)
            return static_cast<int>(row);
    return -1;
}

std::string logTextForWindow(std::string text) {
    static constexpr std::string_view hint = "Re-run ZARN with options  -pio[e][f]  for";
    static constexpr std::string_view item = "Choose Make > Sources with pragmas for";
    // The search resumes behind the inserted item, so replaced text is not scanned again. The hint
    // must match exactly, double blanks included.
    for (std::size_t at = 0; (at = text.find(hint, at)) != std::string::npos; at += item.size())
        text.replace(at, hint.size(), item);
    return text;
}

void readLogSettings(IniStore& ini, const std::string& path, LogPopUpFlags& flags) {
    // The flags must hold their defaults before the call, as each is its own fallback. Any nonzero
    // number reads as set.
    for (std::size_t row = 0; row < kLogMessageTypes.size(); ++row)
        flags[row] = ini.Get_Ini_Int(path, kLogSection, kLogMessageTypes[row].keyword, flags[row] ? 1 : 0) != 0;
}

void writeLogSettings(IniStore& ini, const std::string& path, const LogPopUpFlags& flags) {
    for (std::size_t row = 0; row < kLogMessageTypes.size(); ++row)
        ini.Set_Ini_Int(path, kLogSection, kLogMessageTypes[row].keyword, flags[row] ? 1 : 0);
}

}  // namespace zarn::xgui
