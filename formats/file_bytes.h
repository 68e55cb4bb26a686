// Whole database files as bytes, read through the file layer so that the
// same decoders serve plain files and virtual files inside containers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zarn {

struct NFILE;

// The rest of an open file.
std::vector<std::uint8_t> readRest(NFILE* file);
// The whole file at `path` opened with `mode`; nullopt when it cannot be
// opened.
std::optional<std::vector<std::uint8_t>> readFileBytes(std::string_view path, std::string_view mode = "rb");

}  // namespace zarn
