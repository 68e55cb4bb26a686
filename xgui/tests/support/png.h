// A small PNG writer for the screenshots the GUI tests keep: 8-bit RGB rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::xgui::test {

// Writes width x height pixels, three bytes (red, green, blue) each, row by
// row; false when the file cannot be written.
[[nodiscard]] bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace zarn::xgui::test
