// The message types that make the log window pop up by itself, with the
// user's choice of them kept in the defaults file's [Log Window] section.
// No X here.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/ini_store.h"

namespace zarn::xgui {

struct LogMessageType {
    const char* keyword;  // searched in the text, and the INI key
    const char* label;    // of the configuration toggle
};

inline constexpr std::array<LogMessageType, 4> kLogMessageTypes = {{
    {"**Information**", "On information"},
    {"**Warning**", "On warning"},
    {"**Error**", "On error"},
    {"**Fatal**", "On fatal error"},
}};

// Per message type: does it pop the window up? Warnings, errors and fatal
// errors do at first, information does not.
using LogPopUpFlags = std::array<bool, kLogMessageTypes.size()>;
inline constexpr LogPopUpFlags kDefaultLogPopUp = {false, true, true, true};

inline constexpr const char* kLogSection = "Log Window";

// The first message type whose flag is set and whose keyword is in text, or
// -1. Only this text is searched: a keyword split between two appends is not
// found.
[[nodiscard]] int logPopUpRow(const LogPopUpFlags& flags, std::string_view text);

// The stage output as the log window shows it: a hint written for the
// command line ("Re-run ZARN with options -pio[e][f]") names the menu item
// that does the same here. Only this text is looked at, as for the pop-up.
[[nodiscard]] std::string logTextForWindow(std::string text);

// Each flag becomes the number of its keyword in [Log Window], the flag as
// it was where the key is missing.
void readLogSettings(IniStore& ini, const std::string& path, LogPopUpFlags& flags);
void writeLogSettings(IniStore& ini, const std::string& path, const LogPopUpFlags& flags);

}  // namespace zarn::xgui
