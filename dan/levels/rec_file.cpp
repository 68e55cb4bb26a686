// Encoder, decoder and dump of %d.REC (layout in rec_file.h).
#include "dan/levels/rec_file.h"

#include "zivid/endian.h"

namespace zarn::dan {

// Turns recurrence levels into a flat byte stream, reads the stream back and prints the result as
// text. The stream stores none of the counts G, L and N: the encoder takes them from the sizes of
// the vectors without checking them, so the decoder must be given the same G and L. Each encoder
// call appends one level to the buffer, so the calls must run in level order; the decoder returns
// the levels in that order, and the dump numbers them by position.
void RecFile_encodeLevel(std::vector<unsigned char>& out, const RecLevel& level) {
    ByteWriter w;
    w.bytes(level.globals);
    for (const RecEntry& e : level.locals) {
        w.u8(e.kind);
        if (e.kind < recFormKind) continue;
        // The length counts the NUL, so the text "i+1" is stored as 4 and an empty text as 1.
        w.i32(static_cast<std::int32_t>(e.text.size() + 1));
        w.cstr(e.text);
        w.bytes(e.deps);
    }
    w.u8(recLevelEnd);
    const auto& bytes = w.data();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<RecLevel>> RecFile_decode(std::span<const unsigned char> bytes, int G, int L) {
    if (G < 0 || L < 0) return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(G) + static_cast<std::size_t>(L);
    std::vector<RecLevel> levels;
    std::size_t pos = 0;
    auto take = [&](std::size_t count) -> std::optional<std::span<const unsigned char>> {
        // Comparing with the bytes left, not pos + count with the size, cannot wrap for a huge
        // count, since pos never passes the end.
        if (count > bytes.size() - pos) return std::nullopt;
        auto s = bytes.subspan(pos, count);
        pos += count;
        return s;
    };
    // Empty input yields an empty list of levels, not a failure.
    while (pos < bytes.size()) {
        RecLevel level;
        auto globals = take(static_cast<std::size_t>(G));
        if (!globals) return std::nullopt;
        level.globals.assign(globals->begin(), globals->end());
        for (int k = 0; k < L; ++k) {
            auto kind = take(1);
            if (!kind) return std::nullopt;
            RecEntry e;
            e.kind = (*kind)[0];
            if (e.kind >= recFormKind) {
                auto lengthBytes = take(4);
                if (!lengthBytes) return std::nullopt;
                ByteReader r(*lengthBytes);
                const std::int32_t length = r.i32();
                // Must come before the cast, which would make a negative length huge; a length of
                // 0 would leave back() an empty span.
                if (length < 1) return std::nullopt;
                auto text = take(static_cast<std::size_t>(length));
                if (!text || text->back() != 0) return std::nullopt;
                e.text.assign(text->begin(), text->end() - 1);
                auto deps = take(n);
                if (!deps) return std::nullopt;
                e.deps.assign(deps->begin(), deps->end());
            }
            level.locals.push_back(std::move(e));
        }
        auto end = take(1);
        // The end byte is recognised by position alone: 0xFF where a local's kind is due is read
        // as a kind with text and row.
        if (!end || (*end)[0] != recLevelEnd) return std::nullopt;
        levels.push_back(std::move(level));
    }
    return levels;
}

std::string RecFile_dump(const std::vector<RecLevel>& levels, const std::vector<std::string>& names) {
    std::string out;
    auto name = [&](std::size_t i) { return i < names.size() ? names[i] : "#" + std::to_string(i); };
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const RecLevel& level = levels[i];
        out += "level " + std::to_string(i) + ":";
        for (std::size_t g = 0; g < level.globals.size(); ++g)
            if (level.globals[g] != 0) out += " " + name(g) + "=" + std::to_string(level.globals[g]);
        for (std::size_t k = 0; k < level.locals.size(); ++k) {
            const RecEntry& e = level.locals[k];
            if (e.kind == 0) continue;
            // Locals follow the globals in the numbering: with 2 globals, local 0 is name 2.
            out += " " + name(level.globals.size() + k) + "=" + std::to_string(e.kind);
            if (e.kind < recFormKind) continue;
            out += "[" + e.text + "]{";
            bool first = true;
            for (std::size_t d = 0; d < e.deps.size(); ++d) {
                if (e.deps[d] == 0) continue;
                // A row covers globals and locals alike, so d needs no offset.
                out += (first ? "" : ",") + name(d);
                first = false;
            }
            out += "}";
        }
        out += "\n";
    }
    return out;
}

}  // namespace zarn::dan
