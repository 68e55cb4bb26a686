// The built-in extension table, its containers, and the image of `0.ext`
// that hands the table's array numbers from one program to the next.
#include "zivid/ext_table.h"

#include "zivid/endian.h"

namespace zarn {

DavaContainer dava_all{-1, "all.out", 0, 0};
DavaContainer dava_io{-1, "io.out", 0, 0};
DavaContainer dava_parser{-1, "parser.out", 0, 0};
DavaContainer dava_gen{-1, "gen.out", 0, 0};
DavaContainer dava_tmp{-1, "", 0, 0};

namespace {

struct BuiltInRow {
    const char* extension;
    DavaContainer* container;
    bool single;
};

// Rows in table order; the order is part of 0.ext and must not change.
const std::array<BuiltInRow, ext_rows> built_in{{
    {"mln", &dava_all, true},   {"gn", &dava_all, true},    {"dgn", &dava_all, true},
    {"tgn", &dava_all, true},   {"mod", &dava_all, true},   {"ln", &dava_all, false},
    {"dln", &dava_all, false},  {"tln", &dava_all, false},  {"dcb", &dava_all, false},
    {"ins", &dava_all, false},  {"ni", &dava_all, false},   {"ard", &dava_all, false},
    {"do", &dava_all, false},   {"@", &dava_all, false},    {"cb", &dava_parser, false},
    {"fpr", &dava_tmp, false},  {"io", &dava_all, false},   {"ds", &dava_all, true},
    {"fn", &dava_all, true},    {"dio", &dava_all, false},  {"ar", &dava_io, false},
    {"vl", &dava_all, false},   {"dvl", &dava_all, false},  {"dar", &dava_io, false},
    {"con", &dava_io, false},   {"als", &dava_io, false},   {"len", &dava_all, false},
    {"pgb", &dava_tmp, false},  {"dhi", &dava_io, false},   {"swp", &dava_tmp, true},
    {"pws", &dava_tmp, false},  {"eqv", &dava_all, false},  {"dtm", &dava_all, false},
    {"rec", &dava_io, false},   {"txt", &dava_all, false},  {"tm", &dava_all, false},
    {"cal", &dava_io, false},   {"des", &dava_all, false},  {"lpf", &dava_all, false},
    {"nln", &dava_all, false},  {"fmd", &dava_gen, false},  {"tmp", &dava_tmp, true},
    {"ad1", &dava_all, false},  {"dsd", &dava_io, false},   {"rc", &dava_io, false},
    {"bgr", &dava_all, false},  {"ugr", &dava_all, false},  {"tds", &dava_tmp, false},
    {"lan", &dava_io, false},   {"lx1", &dava_all, false},  {"vd1", &dava_all, false},
}};

std::array<ExtEntry, ext_rows + 1> make_table() {
    std::array<ExtEntry, ext_rows + 1> table;
    for (std::size_t i = 0; i < ext_rows; ++i) {
        table[i].extension = built_in[i].extension;
        table[i].container = built_in[i].container;
        table[i].single = built_in[i].single ? 1 : 0;
    }
    table[ext_rows].single = 1;  // the terminating row
    return table;
}

std::array<std::int32_t, ext_rows> no_files_open() {
    std::array<std::int32_t, ext_rows> open;
    open.fill(-1);
    return open;
}

}  // namespace

std::array<ExtEntry, ext_rows + 1> ext_array = make_table();
std::array<std::int32_t, ext_rows> Ext_open = no_files_open();

int ext_find_row(std::string_view extension) {
    for (std::size_t i = 0; i < ext_rows; ++i)
        if (ext_array[i].extension == extension) return static_cast<int>(i);
    return -1;
}

void ext_reset_table() {
    ext_array = make_table();
    Ext_open = no_files_open();
}

// 0.ext, machine byte order:
//   offset  size     field
//   0       4        version stamp 98052800
//   4       4        creator: module number of the program that wrote it
//   8       51 x 20  rows in table order:
//                      +0  4  extension, NUL-terminated (at most 3 letters)
//                      +4  4  container reference (not interpreted)
//                      +8  4  directory array number (-1 = none)
//                      +12 4  data array number (-1 = none)
//                      +16 4  single flag
std::vector<std::uint8_t> ext_table_image(std::int32_t creator) {
    ByteWriter out;
    out.i32(ext_file_stamp);
    out.i32(creator);
    for (std::size_t i = 0; i < ext_rows; ++i) {
        ExtEntry& row = ext_array[i];
        if (row.container == &dava_tmp) {
            // The temporary container dies with the program.
            row.directory_array = -1;
            row.data_array = -1;
        }
        out.fixed(row.extension, 4);
        // The reference is not read back; the container's place in the
        // list of containers keeps the field stable between runs.
        std::int32_t reference = row.container == &dava_all      ? 0
                                 : row.container == &dava_io     ? 1
                                 : row.container == &dava_parser ? 2
                                 : row.container == &dava_gen    ? 3
                                                                 : 4;
        out.i32(reference);
        out.i32(row.directory_array);
        out.i32(row.data_array);
        out.i32(row.single);
    }
    return out.take();
}

ExtLoad ext_table_load(std::span<const std::uint8_t> image, std::int32_t& creator) {
    ByteReader in(image);
    std::int32_t stamp = in.i32();
    creator = in.i32();
    if (!in.ok()) return ExtLoad::damaged;
    if (stamp < ext_file_stamp) return ExtLoad::stamp_older;
    if (stamp > ext_file_stamp) return ExtLoad::stamp_newer;

    // Rows are read until the file ends (at most 51); a partial row or a
    // field no writer produces makes the whole file damaged.
    std::array<ExtEntry, ext_rows + 1> table = ext_array;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < ext_rows && !in.at_end(); ++i, ++rows) {
        auto extension = in.bytes(4);
        in.i32();  // container reference: the in-memory one is kept
        std::int32_t directory = in.i32();
        std::int32_t data = in.i32();
        std::int32_t single = in.i32();
        if (!in.ok()) return ExtLoad::damaged;
        std::size_t length = 0;
        while (length < 4 && extension[length] != 0) ++length;
        if (length == 4 || directory < -1 || data < -1 || (single != 0 && single != 1))
            return ExtLoad::damaged;
        table[i].extension.assign(extension.begin(), extension.begin() + static_cast<std::ptrdiff_t>(length));
        table[i].directory_array = directory;
        table[i].data_array = data;
        table[i].single = single;
    }
    ext_array = table;
    for (std::size_t i = 0; i < rows; ++i) Ext_open[i] = -1;
    return ExtLoad::loaded;
}

std::string_view ext_creator_label(std::int32_t creator) {
    switch (creator) {
    case 1: return "SAN";
    case 2:
    case 6: return "zarn.san";
    case 3: return "zarn.dan";
    case 4: return "zarn.pan";
    case 5: return "zarn.tan";
    case 7: return "reader";
    case 8: return "zarn.gen";
    case 9: return "DAN";
    case 10: return "zarn.lan";
    case 11: return "zarn.langen";
    case 14: return "FAN";
    case 15: return "PAN";
    default: return {};
    }
}

}  // namespace zarn
