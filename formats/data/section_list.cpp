// Section lists of %d.DAR, %d.AR and IO.SWP.
//
//   offset  size  field
//   0       4     u: USE sections
//   4       ...   u sections: int32 array name index, then per dimension of
//                 the array int32 descriptor, int32 low, int32 up
//   ...     4     m: MOD sections
//   ...     ...   m sections as above
#include "formats/data/section_list.h"

#include "formats/data/name_index.h"

namespace zarn {
namespace {

// Fills `list` section by section. Since the file holds no dimension counts, each array index has
// to be looked up in `numDims` to know how many triples follow it. On false the list keeps the
// sections read so far.
bool decodeList(ByteReader& in, std::span<const std::int32_t> numDims, std::vector<SectionRecord>& list) {
    std::int32_t count = in.i32();
    // A section takes at least the 4 bytes of its array index, so with 40 bytes left a count of 11
    // is refused before the loop starts.
    if (!in.ok() || count < 0 || static_cast<std::size_t>(count) > in.remaining() / 4) return false;
    list.clear();
    for (std::int32_t s = 0; s < count; ++s) {
        SectionRecord r;
        r.array = in.i32();
        if (!in.ok() || r.array < 0 || static_cast<std::size_t>(r.array) >= numDims.size()) return false;
        std::int32_t d = numDims[static_cast<std::size_t>(r.array)];
        // Each dimension takes 12 bytes, so 30 bytes left allow 2 at most. Testing this before the
        // resize keeps a bad dimension count from forcing a large allocation.
        if (d < 0 || static_cast<std::size_t>(d) > in.remaining() / 12) return false;
        r.dims.resize(static_cast<std::size_t>(d));
        for (SectionDimension& dim : r.dims) {
            dim.desc = in.i32();
            dim.low = in.i32();
            dim.up = in.i32();
        }
        if (!in.ok()) return false;
        list.push_back(std::move(r));
    }
    return true;
}

std::string dumpList(const char* label, const std::vector<SectionRecord>& list, std::int32_t G,
                     const DumpNames& names) {
    std::string out = std::string("    ") + label;
    for (const SectionRecord& r : list) {
        out += " " + dumpNameIndex(names, G, r.array) + "(";
        for (std::size_t i = 0; i < r.dims.size(); ++i) {
            const SectionDimension& d = r.dims[i];
            if (i > 0) out += ",";
            // The two constants are tested before the name case, so a descriptor of 0 or 1 is
            // never shown as a name. A negative one drops its sign: -2 prints as "loop2".
            std::string desc = d.desc == kSectionConstant ? "const"
                               : d.desc == kSectionWhole  ? "*"
                               : d.desc < 0               ? "loop" + std::to_string(-d.desc)
                                                          : dumpNameIndex(names, G, d.desc);
            out += desc + ":" + std::to_string(d.low) + ":" + std::to_string(d.up);
        }
        out += ")";
    }
    return out + "\n";
}

}  // namespace

// The size of `dims` is not written, so it must equal the count the reader will have in `numDims`
// for that array. One triple more or less would make the reader take the wrong bytes for each
// later section.
void encodeSectionList(ByteWriter& out, std::span<const SectionRecord> list) {
    out.i32(static_cast<std::int32_t>(list.size()));
    for (const SectionRecord& r : list) {
        out.i32(r.array);
        for (const SectionDimension& d : r.dims) {
            out.i32(d.desc);
            out.i32(d.low);
            out.i32(d.up);
        }
    }
}

void encodeSectionLists(ByteWriter& out, const SectionLists& lists) {
    encodeSectionList(out, lists.use);
    encodeSectionList(out, lists.mod);
}

// The order matters: the USE list comes first in the bytes, and the MOD list starts wherever it
// ends, so MOD is read only once USE has decoded.
bool decodeSectionLists(ByteReader& in, std::span<const std::int32_t> numDims, SectionLists& lists) {
    return decodeList(in, numDims, lists.use) && decodeList(in, numDims, lists.mod);
}

Decoded<std::vector<SectionLists>> decodeSectionListFile(std::span<const std::uint8_t> bytes,
                                                         std::span<const std::int32_t> numDims) {
    ByteReader in(bytes);
    std::vector<SectionLists> all;
    // An empty file gives no pairs. Each decoded pair consumes at least its two 4-byte counts, so
    // the loop comes to an end.
    while (!in.at_end()) {
        std::size_t at = in.pos();
        SectionLists lists;
        if (!decodeSectionLists(in, numDims, lists)) return FormatError{at, "section lists cut short or out of range"};
        all.push_back(std::move(lists));
    }
    return all;
}

// Both lines are printed even when a list is empty, leaving just the label.
std::string dumpSectionLists(const SectionLists& lists, std::int32_t G, const DumpNames& names) {
    return dumpList("use", lists.use, G, names) + dumpList("mod", lists.mod, G, names);
}

}  // namespace zarn
