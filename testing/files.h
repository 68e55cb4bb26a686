// Whole files for tests: read and written as bytes, no line-end changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarn::test {

// The file's bytes; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
// Creates or replaces the file, and the directories above it that are missing.
void writeText(const std::filesystem::path& path, const std::string& text);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The text's lines, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Compares `actual` with the golden file; with ZARN_UPDATE_GOLDEN set in the
// environment, rewrites the golden first (review the difference after a
// deliberate change).
void expectGolden(const std::string& actual, const std::filesystem::path& golden);

}  // namespace zarn::test
