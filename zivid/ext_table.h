// The extension table of the file layer: which file-name extensions are
// virtual files, in which container they live, and the array numbers that
// carry them from one program of the pipeline to the next through `0.ext`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// A container file of the element store as the file layer sees it.
struct DavaContainer {
    std::int32_t handle = -1;      // element store container handle, -1 = not mounted
    std::string file_name;         // "all.out", ...; empty for the temporary container
    std::int32_t open_count = 0;   // virtual handles open in it
    std::int32_t read_only = 0;    // mounted by an open with the read-only letter 'o'
};

extern DavaContainer dava_all;
extern DavaContainer dava_io;
extern DavaContainer dava_parser;
extern DavaContainer dava_gen;
extern DavaContainer dava_tmp;

// One row of the extension table.
struct ExtEntry {
    std::string extension;            // at most 3 letters, matched case-sensitively
    DavaContainer* container = nullptr;
    std::int32_t directory_array = -1;  // -1 = not yet created
    std::int32_t data_array = -1;       // -1 = not yet created
    std::int32_t single = 0;            // 1 = every name of the extension is virtual file 1
};

inline constexpr std::size_t ext_rows = 51;

// The 51 rows followed by the terminating row with an empty extension.
extern std::array<ExtEntry, ext_rows + 1> ext_array;
// Per row: the file number currently open with the read-only letter, -1 = none.
extern std::array<std::int32_t, ext_rows> Ext_open;

// Row of an extension (text after the name's '.'), or -1 when the extension
// is not in the table.
int ext_find_row(std::string_view extension);

// Puts every row back to the built-in table (array numbers -1, nothing open).
void ext_reset_table();

// `0.ext`: stamp, creator, then the 51 rows of 20 bytes, 1028 bytes in all.
inline constexpr std::int32_t ext_file_stamp = 98052800;
inline constexpr std::size_t ext_file_size = 8 + ext_rows * 20;

// The image of `0.ext` for the current table. Rows of the temporary container
// are written with both array numbers -1 and reset to -1 in memory too.
std::vector<std::uint8_t> ext_table_image(std::int32_t creator);

enum class ExtLoad { loaded, stamp_older, stamp_newer, damaged };

// Reads an image of `0.ext` into the table. The stamp and creator are given
// back for the version message; rows are taken only when the whole image is
// sound (a damaged image leaves the table as it was).
ExtLoad ext_table_load(std::span<const std::uint8_t> image, std::int32_t& creator);

// Label of a creator number in the version message; empty when it has none.
std::string_view ext_creator_label(std::int32_t creator);

}  // namespace zarn
