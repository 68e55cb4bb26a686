// Test-only container reader: header, directory, index pages and elements.
#include "store_decoder.h"

#include "zivid/endian.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zarn::testing {
namespace {

// Reads a container file independently of the store and turns it into plain structs for tests to
// inspect. The whole file is loaded into memory, its header and directory are parsed, and each
// array with an index is walked depth first from its root page. The walk collects pages and
// element bytes while checking offsets and key order. The first failure sets the shared error text
// and ends decoding, leaving only the arrays finished before it. The result can then be printed as
// text.
struct Walker {
    const std::vector<std::uint8_t>& file;
    DecodedContainer& out;

    bool fail(const std::string& why) {
        if (out.error.empty()) out.error = why;
        return false;
    }

    // Keys of a page must lie within [low, high) set by its parent entries.
    bool page(DecodedArray& a, std::int32_t offset, std::int32_t last, int level,
              std::int64_t low = INT64_MIN, std::int64_t high = INT64_MAX) {
        // A page holds one key more than page_size, at 16 bytes each: page size 5 takes 96 bytes.
        std::int64_t bytes = std::int64_t(a.page_size + 1) * 16;
        // The header fills the first 24 bytes, so no page can start there. last is a position, not
        // a count: 0 means one key.
        if (offset < 24 || offset + bytes > std::int64_t(file.size()) || last < 0 || last > a.page_size)
            return fail("index page out of the file");
        ByteReader r({file.data() + offset, static_cast<std::size_t>(bytes)});
        DecodedPage p{level, offset, {}};
        for (int k = 0; k <= last; ++k) {
            // Braced initialisers run left to right, which keeps the four reads in file order.
            DecodedKey e{r.i32(), r.i32(), r.i32(), r.i32()};
            if (k >= 2 && e.key <= p.keys.back().key) return fail("keys out of order");
            p.keys.push_back(e);
        }
        // Stored before descending, so a parent always precedes its children in pages.
        a.pages.push_back(p);
        for (std::size_t k = 0; k < p.keys.size(); ++k) {
            const DecodedKey& e = p.keys[k];
            if (level < a.levels) {
                // Position 0 of an inner page is never compared, so its key
                // may lag; the child's lower bound comes from the parent.
                std::int64_t child_low = k == 0 ? low : e.key;
                // With keys 0 and 30, the first child covers [low, 30) and the second [30, high).
                std::int64_t child_high = k + 1 < p.keys.size() ? p.keys[k + 1].key : high;
                // For an inner entry, count is the child's last valid position.
                if (!page(a, e.offset, e.count, level + 1, child_low, child_high)) return false;
                continue;
            }
            if (e.key < low || e.key >= high) return fail("key outside its parent's range");
            // Kind 1 entries are runs: size is the capacity in elements, count those in use. With
            // key 1 and element size 6, element 33 lies 192 bytes past the run's offset.
            if (a.kind == 1) {
                if (e.count > e.size) return fail("run count above capacity");
                for (std::int32_t k = 0; k < e.count; ++k) {
                    std::int64_t at = e.offset + std::int64_t(a.element_size) * k;
                    if (at + a.element_size > std::int64_t(file.size())) return fail("run past the end");
                    auto first = file.begin() + at;
                    if (!a.elements.emplace(e.key + k, std::vector<std::uint8_t>(first, first + a.element_size)).second)
                        return fail("element in two runs");
                }
            } else {
                // Here size is the element's length in bytes and count the room in its slot.
                if (e.size > e.count || e.offset + std::int64_t(e.size) > std::int64_t(file.size()))
                    return fail("slot past the end");
                auto first = file.begin() + e.offset;
                if (!a.elements.emplace(e.key, std::vector<std::uint8_t>(first, first + e.size)).second)
                    return fail("element indexed twice");
            }
        }
        return true;
    }
};

}  // namespace

// Numbers can have gaps, so this searches instead of indexing: with arrays 0, 2 and 5, number 5 is
// at position 2. The pointer lasts only while arrays is unchanged.
const DecodedArray* DecodedContainer::array(std::int32_t number) const {
    for (const DecodedArray& a : arrays)
        if (a.number == number) return &a;
    return nullptr;
}

DecodedContainer decode_container(const std::string& path) {
    DecodedContainer out;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = "cannot open";
        return out;
    }
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.file_length = static_cast<std::int64_t>(file.size());
    ByteReader h(file);
    out.clean = h.u8();
    std::string magic = h.fixed(9);
    h.bytes(2);
    out.array_count = h.i32();
    out.table_size = h.i32();
    out.directory = h.i32();
    // Byte 9 is the terminator after the magic, which starts at byte 1.
    if (!h.ok() || magic != "DAVA 2.1" || file[9] != 0) {
        out.error = "bad header";
        return out;
    }
    Walker walker{file, out};
    h.seek(static_cast<std::size_t>(out.directory));
    for (std::int32_t k = 0; k < out.array_count; ++k) {
        DecodedArray a;
        a.number = h.i32();
        // The order of these pointers is the field order on disk.
        for (std::int32_t* f : {&a.kind, &a.empty_code, &a.lowest, &a.highest, &a.end, &a.levels,
                                &a.page_size, &a.element_size})
            *f = h.i32();
        a.root = {h.i32(), h.i32(), h.i32(), h.i32()};
        if (!h.ok()) {
            out.error = "directory past the end";
            return out;
        }
        // With zero levels there is no index, so the root is not followed.
        if (a.levels > 0 && !walker.page(a, a.root.offset, a.root.count, 1)) return out;
        out.arrays.push_back(std::move(a));
    }
    return out;
}

std::string dump_container(const DecodedContainer& c) {
    std::ostringstream s;
    if (!c.error.empty()) s << "error " << c.error << "\n";
    // The cast prints the flag as a number instead of a character.
    s << "clean " << int(c.clean) << " arrays " << c.array_count << " table " << c.table_size
      << " directory " << c.directory << " length " << c.file_length << "\n";
    for (const DecodedArray& a : c.arrays) {
        s << "array " << a.number << " kind " << a.kind << " empty " << a.empty_code << " end " << a.end
          << " levels " << a.levels << " page " << a.page_size << " size " << a.element_size << " root @"
          << a.root.offset << "/" << a.root.count << "\n";
        for (const DecodedPage& p : a.pages) {
            s << "  L" << p.level << " @" << p.offset << ":";
            for (const DecodedKey& e : p.keys)
                s << " [" << e.key << " @" << e.offset << " " << e.size << " " << e.count << "]";
            s << "\n";
        }
    }
    return s.str();
}

}  // namespace zarn::testing
