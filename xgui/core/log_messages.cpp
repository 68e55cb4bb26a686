// The log window's pop-up rule and its settings.
#include "xgui/core/log_messages.h"

namespace zarn::xgui {

int logPopUpRow(const LogPopUpFlags& flags, std::string_view text) {
    for (std::size_t row = 0; row < kLogMessageTypes.size(); ++row)
        if (flags[row] && text.find(kLogMessageTypes[row].keyword) != std::string_view::npos)
            return static_cast<int>(row);
    return -1;
}

void readLogSettings(IniStore& ini, const std::string& path, LogPopUpFlags& flags) {
    for (std::size_t row = 0; row < kLogMessageTypes.size(); ++row)
        flags[row] = ini.Get_Ini_Int(path, kLogSection, kLogMessageTypes[row].keyword, flags[row] ? 1 : 0) != 0;
}

void writeLogSettings(IniStore& ini, const std::string& path, const LogPopUpFlags& flags) {
    for (std::size_t row = 0; row < kLogMessageTypes.size(); ++row)
        ini.Set_Ini_Int(path, kLogSection, kLogMessageTypes[row].keyword, flags[row] ? 1 : 0);
}

}  // namespace zarn::xgui
