// A plain INI reader over whole files: one key per query, the file reopened
// each time. The driver and the GUI read their settings files through their
// shared store (driver/settings/ini_store.h); this reader is what the tests
// of the installation and of the driver use to read a profile's tools.cfg
// as a user's tools would.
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
