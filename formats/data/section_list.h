// Array section lists as the data-usage files store them: %d.DAR (per region,
// the module then each DO loop), %d.AR (per statement) and the section
// blocks of IO.SWP. A list is a count and its sections; a section is the
// array's name index and, per dimension of the array, a descriptor
// (kSectionConstant, kSectionWhole, a name index, -k the range of DO loop k)
// and the low and up offsets. The dimension count is not stored: readers take
// it from the array's declaration (%d.ARD).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

// A dimension's descriptor besides a name index and -k: the offsets alone
// are the bounds, or the dimension is taken whole. The parallelism analysis
// reads these two into bound kinds of its own (pan/state.h).
inline constexpr std::int32_t kSectionConstant = 0;
inline constexpr std::int32_t kSectionWhole = 1;

struct SectionDimension {
    std::int32_t desc = kSectionConstant;
    std::int32_t low = 0;
    std::int32_t up = 0;
};

struct SectionRecord {
    std::int32_t array = 0;  // name index of the array
    std::vector<SectionDimension> dims;
};

// The USE and the MOD list of one region or statement.
struct SectionLists {
    std::vector<SectionRecord> use;
    std::vector<SectionRecord> mod;
};

void encodeSectionList(ByteWriter& out, std::span<const SectionRecord> list);
void encodeSectionLists(ByteWriter& out, const SectionLists& lists);
// One pair of lists; numDims gives the dimension count of every name index
// (an array index outside it, a count that disagrees with it, or a negative
// section count is damage).
[[nodiscard]] bool decodeSectionLists(ByteReader& in, std::span<const std::int32_t> numDims, SectionLists& lists);
// Pairs of lists to the end of the file.
Decoded<std::vector<SectionLists>> decodeSectionListFile(std::span<const std::uint8_t> bytes,
                                                         std::span<const std::int32_t> numDims);
// "    use <array>(<desc>:<low>:<up>,...) ..." and "    mod ..." lines.
std::string dumpSectionLists(const SectionLists& lists, std::int32_t G, const DumpNames& names);

}  // namespace zarn
