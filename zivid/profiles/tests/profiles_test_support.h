// Helpers shared by the profile tests: reading a text file whole, and
// reading one entry of a database through the file layer the way the stages
// do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "stage/tests/temp_dir.h"
#include "zivid/nfile.h"
#include "zivid/tests/file_test_support.h"

namespace zarn::test {

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of `entry` in the database `database`, read through nfopen's
// profile mode up to the end of file it reports; nullopt when the open fails.
inline std::optional<std::string> readEntry(const std::filesystem::path& database, const std::string& entry) {
    dava_use = 0;  // every name is a plain file here
    NFILE* file = nfopen((database / entry).string(), "rc");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[97];  // an odd size, so reads straddle the end of the entry
    for (std::size_t n; (n = nfread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    nfclose(file);
    return text;
}

}  // namespace zarn::test
