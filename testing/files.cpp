// Whole-file reads and writes and golden comparison for tests.
#include "testing/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zarn::test {

// Splits at '\n' alone, so "a\r\n\nb\n" gives "a\r", "" and "b": a carriage return stays, and a
// final line end adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

::testing::AssertionResult hasNoControlBytes(const std::string& text) {
    // Splitting first takes out '\n', the one control byte let through; a tab or carriage return
    // fails.
    for (const std::string& line : linesOf(text))
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return ::testing::AssertionFailure() << "control byte " << static_cast<int>(c) << " in: " << line;
    return ::testing::AssertionSuccess();
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that did not open equals the end iterator at once, which gives the empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::string text = readText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

namespace {

void makeParent(const std::filesystem::path& path) {
    // The error code keeps create_directories from throwing; a directory that could not be made
    // shows only when the file fails to open.
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
}

}  // namespace

void writeText(const std::filesystem::path& path, const std::string& text) {
    makeParent(path);
    // The temporary stream closes at the end of this statement, so expectGolden can read the file
    // back at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    makeParent(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void expectGolden(const std::string& actual, const std::filesystem::path& golden) {
    // Only the variable's presence counts, not its value.
    if (std::getenv("ZARN_UPDATE_GOLDEN") != nullptr) writeText(golden, actual);
    EXPECT_EQ(actual, readText(golden)) << "golden " << golden.string();
}

}  // namespace zarn::test
