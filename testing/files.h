// Whole files for tests: read and written as bytes, no line-end changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarn::test {

// The file's bytes; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
// Creates or replaces the file, and the directories above it that are missing.
void writeText(const std::filesystem::path& path, const std::string& text);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The text's lines, without their line ends.
std::vector<std::string> linesOf(const std::string& text);
// Success when no line of the text holds a control byte (DEL included): a
// file the user keeps and edits, or the words a dialog shows, carries no
// byte of the coding its words were kept in. The failure names the first
// such byte and its line.
::testing::AssertionResult hasNoControlBytes(const std::string& text);

// Compares `actual` with the golden file; with ZARN_UPDATE_GOLDEN set in the
// environment, rewrites the golden first (review the difference after a
// deliberate change).
void expectGolden(const std::string& actual, const std::filesystem::path& golden);

}  // namespace zarn::test
