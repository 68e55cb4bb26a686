// The driver's reader of the INI files it shares with the GUI
// (default.xzarn, .xzp projects, a profile's tools.cfg): one key per query,
// the file reopened each time. The GUI writes these files and reads them
// through its own store (xgui/core/ini_store.h); the tests of the
// installation read tools.cfg through this one.
#pragma once

#include <string>

namespace zarn {

// The value of `key` in the first section `section` of the INI file at
// `path`, or `fallback` when the file, the section or the key is missing.
std::string iniGetString(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback);

// The value read as a decimal integer (leading blanks allowed, anything after
// the digits ignored); `fallback` when missing or not a number.
int iniGetInt(const std::string& path, const std::string& section, const std::string& key, int fallback);

}  // namespace zarn
