// Readers of the INI files that the driver, the GUI and the installation
// share (default.xzarn, .xzp projects, a profile's tools.cfg): one key per
// query, the file reopened each time, and the plain lines of a text file.
#pragma once

#include <string>
#include <vector>

namespace zarn {

// The value of `key` in the first section `section` of the INI file at
// `path`, or `fallback` when the file, the section or the key is missing.
std::string iniGetString(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback);

// The value read as a decimal integer (leading blanks allowed, anything after
// the digits ignored); `fallback` when missing or not a number.
int iniGetInt(const std::string& path, const std::string& section, const std::string& key, int fallback);

// The lines of the file at `path`, each without its '\n'; false when the file
// cannot be read.
[[nodiscard]] bool readFileLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace zarn
