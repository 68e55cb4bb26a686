// The recurrence file %d.rec. No header; per level 0 .. nloops of the
// module, in order:
//
//   offset size field
//   0      G    one byte per global name
//   G      ...  per local name: one byte kind; for a kind of 64 or more
//                 4    int32 len: length of the text + 1
//                 len  the text and its NUL
//                 N    dependency row, one byte per name index (N = G + L)
//   ...    1    0xFF, end of the level
#include "formats/data/recurrence_file.h"

#include "formats/syntax/name_ids.h"

namespace zarn {

// Nothing written here tells a reader how many names there are, so `level.globals` must hold
// exactly G bytes, `level.locals` L entries and each dependency row G + L bytes. The encoder
// writes whatever sizes it is given, and a wrong one shifts all that follows.
void encodeRecurrenceLevel(ByteWriter& out, const RecurrenceLevel& level) {
    out.bytes(level.globals);
    for (const RecurrenceEntry& e : level.locals) {
        out.u8(e.kind);
        if (e.kind < kRecurrenceFormKind) continue;
        // The stored length counts the NUL that follows the text: "I+1" is written as 4 and then 4
        // bytes.
        out.i32(static_cast<std::int32_t>(e.text.size() + 1));
        out.cstr(e.text);
        out.bytes(e.deps);
    }
    out.u8(kRecurrenceLevelEnd);
}

// Reads in exactly the order encodeRecurrenceLevel writes. On false, `level` may be partly filled
// and the reader stays where it stopped, so the caller has to drop both.
bool decodeRecurrenceLevel(ByteReader& in, int G, int L, RecurrenceLevel& level) {
    if (G < 0 || L < 0) return false;
    const std::size_t n = static_cast<std::size_t>(G) + static_cast<std::size_t>(L);
    auto globals = in.bytes(static_cast<std::size_t>(G));
    if (!in.ok()) return false;
    level.globals.assign(globals.begin(), globals.end());
    level.locals.assign(static_cast<std::size_t>(L), RecurrenceEntry());
    for (RecurrenceEntry& e : level.locals) {
        e.kind = in.u8();
        if (!in.ok()) return false;
        if (e.kind < kRecurrenceFormKind) continue;
        const std::int32_t length = in.i32();
        // Must come before the read: a length of 0 would leave text.back() on an empty span, and a
        // negative one would turn into a huge size_t.
        if (!in.ok() || length < 1 || static_cast<std::size_t>(length) > in.remaining()) return false;
        auto text = in.bytes(static_cast<std::size_t>(length));
        if (text.back() != 0) return false;
        e.text.assign(text.begin(), text.end() - 1);
        // The row covers globals first and then locals: with G = 3 and L = 2 it takes 5 bytes, and
        // deps[3] belongs to the first local.
        auto deps = in.bytes(n);
        if (!in.ok()) return false;
        e.deps.assign(deps.begin(), deps.end());
    }
    return in.u8() == kRecurrenceLevelEnd && in.ok();
}

bool decodeRecurrenceGlobals(std::span<const std::uint8_t> bytes, int G, std::vector<std::uint8_t>& globals) {
    ByteReader in(bytes);
    // A negative G would become a huge size_t, so it is read as 0 bytes here and refused on the
    // next line.
    auto b = in.bytes(static_cast<std::size_t>(G < 0 ? 0 : G));
    if (!in.ok() || G < 0) return false;
    globals.assign(b.begin(), b.end());
    return true;
}

Decoded<std::vector<RecurrenceLevel>> decodeRecurrenceFile(std::span<const std::uint8_t> bytes, int G, int L) {
    std::vector<RecurrenceLevel> levels;
    ByteReader in(bytes);
    // An empty file gives an empty list, not an error. The loop always moves on, since even a
    // level with G = 0 and L = 0 takes its end byte.
    while (!in.at_end()) {
        // Taken before decoding, so the error points at the start of the damaged level.
        const std::size_t start = in.pos();
        RecurrenceLevel level;
        if (!decodeRecurrenceLevel(in, G, L, level))
            return FormatError{start, "recurrence level " + std::to_string(levels.size()) + " damaged"};
        levels.push_back(std::move(level));
    }
    return levels;
}

std::string dumpRecurrenceLevel(std::size_t index, const RecurrenceLevel& level, int G, const DumpNames& names) {
    // Turns a row index into a name: with G = 3, index 2 is a global and index 4 becomes
    // kLocalBase + 1.
    auto name = [&](std::size_t i) {
        return static_cast<int>(i) < G ? names.global(static_cast<std::int32_t>(i))
                                       : names.name(kLocalBase + static_cast<std::int32_t>(i) - G);
    };
    std::string out = "  rec level " + std::to_string(index) + ":";
    for (std::size_t g = 0; g < level.globals.size(); ++g)
        if (level.globals[g] != 0) out += " " + name(g) + "=" + std::to_string(level.globals[g]);
    for (std::size_t k = 0; k < level.locals.size(); ++k) {
        const RecurrenceEntry& e = level.locals[k];
        if (e.kind == 0) continue;
        out += " " + name(level.globals.size() + k) + "=" + std::to_string(e.kind);
        if (e.kind < kRecurrenceFormKind) continue;
        out += "[" + e.text + "]{";
        bool first = true;
        for (std::size_t i = 0; i < e.deps.size(); ++i) {
            if (e.deps[i] == 0) continue;
            out += (first ? "" : ",") + name(i);
            first = false;
        }
        out += "}";
    }
    return out;
}

}  // namespace zarn
