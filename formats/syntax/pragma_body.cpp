// Pragma bodies of %d.ni records.
//
//   pardo (405)         text, NUL, int32 count, time header, stream
//   seqdo (406)         int32 count, time header, stream
//                       (both may end after the count: a REPEATED that
//                       could not be read leaves no fields)
//   data (404)          time header, stream
//   load, unload,       clauses (ON, BY, WITH), time header when the body
//   distdo, serdo       goes on, stream
//   do (411)            int32 count, stream
//   time header         int32 given (0 or 1), double seconds
//   name reference      byte 5, int32 flags, int32 id
#include "formats/syntax/pragma_body.h"

#include <cstdio>

namespace zarn {

std::optional<PragmaName> decodePragmaName(ByteReader& in) {
    PragmaName name;
    name.flags = in.i32();
    name.id = in.i32();
    // One check after both reads is enough, and a half-read reference is never handed out.
    if (!in.ok()) return std::nullopt;
    return name;
}

// Writes the tag byte as well, whereas decodePragmaName expects its caller to have consumed it.
void encodePragmaName(ByteWriter& out, std::int32_t flags, std::int32_t id) {
    out.u8(tagName);
    out.i32(flags);
    out.i32(id);
}

void encodePragmaTimeHeader(ByteWriter& out, std::int32_t given, double seconds) {
    out.i32(given);
    out.f64(seconds);
}

void encodePragmaClauseText(ByteWriter& out, std::string_view text) {
    out.i32(static_cast<std::int32_t>(text.size()));
    out.bytes(text);
}

namespace {

std::string streamText(ByteReader& r, const DumpNames& names) {
    std::string out;
    // A name reference cut short fails the reader without moving it.
    while (r.ok() && !r.at_end()) {
        std::uint8_t b = r.u8();
        // The tag is tested before the text range because its eight bytes of flags and id must be
        // consumed with it; otherwise they would be dumped as text and tags.
        if (b == tagName) {
            std::optional<PragmaName> name = decodePragmaName(r);
            if (!name) break;
            // Only flags of exactly 129 select the global table; with any other value the id is
            // looked up as a NameId.
            out += "<" + std::to_string(name->flags) + ":" +
                   (name->flags == kPragmaFlagGlobal ? names.global(name->id) : names.name(name->id)) + ">";
        } else if (b >= 32 && b < 127) {
            // Printable ASCII is copied as it is, and any other byte is shown by number, so a
            // range start appears as "[7]".
            out += static_cast<char>(b);
        } else {
            out += "[" + std::to_string(b) + "]";
        }
    }
    return out;
}

PragmaTimeHeader readTimeHeader(ByteReader& r) {
    PragmaTimeHeader time;
    time.given = r.i32();
    time.seconds = r.f64();
    return time;
}

std::string timeHeaderText(const PragmaTimeHeader& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "time(%d,%g) ", time.given, time.seconds);
    return buffer;
}

// Reads clauses in whatever order they come and stops at the first byte that is not a clause tag.
std::string clauses(ByteReader& r) {
    std::string out;
    for (;;) {
        std::size_t mark = r.pos();
        std::uint8_t tag = r.u8();
        if (!r.ok()) break;
        if (tag == tagOn) {
            std::int32_t n = r.i32();
            // A negative length is read as an empty text, since casting it directly would give an
            // enormous size.
            auto t = r.bytes(static_cast<std::size_t>(std::max(0, n)));
            out += "on[" + std::string(t.begin(), t.end()) + "] ";
        } else if (tag == tagBy) {
            out += "by[";
            // BY has no length prefix, so the range end byte closes it. That byte is added before
            // the break: the bytes "4" and 8 give "by[4[8]] ".
            while (!r.at_end()) {
                std::uint8_t b = r.u8();
                out += b >= 32 && b < 127 ? std::string(1, static_cast<char>(b)) : "[" + std::to_string(b) + "]";
                if (b == tagEndRange) break;
            }
            out += "] ";
        } else if (tag == tagWith) {
            out += "with[";
            // WITH always has four pieces, and an empty one still keeps its comma: a lone first
            // piece "a" gives "with[a,,,] ".
            for (int k = 0; k < 4; ++k) {
                std::int32_t n = r.i32();
                auto t = r.bytes(static_cast<std::size_t>(std::max(0, n)));
                out += (k ? "," : "") + std::string(t.begin(), t.end());
            }
            out += "] ";
        } else {
            // The byte belongs to what follows the clauses, so it is given back. A time header
            // whose given is 0 or 1 starts with a byte of 0 or 1, which cannot be taken for a
            // clause tag (14 to 16).
            r.seek(mark);
            break;
        }
    }
    return out;
}

}  // namespace

// Reads the fields in body order and moves streamStart only after a field is complete, so on
// damage the head still holds everything before the cut.
PragmaHead decodePragmaHead(std::int32_t type, std::span<const std::uint8_t> body) {
    PragmaHead head;
    if (type != pragmaPardo && type != pragmaSeqdo && type != pragmaData && type != pragmaDo) return head;
    ByteReader r(body);
    if (type == pragmaPardo) {
        // Held in a local until the reader is known to be good, so a text without its NUL leaves
        // head.text empty.
        std::string text = r.cstr();
        if (!r.ok()) {
            head.damaged = true;
            return head;
        }
        head.text = std::move(text);
        head.streamStart = r.pos();
    }
    // DATA has no count and goes straight to the time header.
    if (type != pragmaData) {
        std::int32_t count = r.i32();
        if (!r.ok()) {
            head.damaged = true;
            return head;
        }
        head.count = count;
        head.streamStart = r.pos();
        // DO never has a time header, and a PARDO or SEQDO may end here undamaged. A SEQDO body of
        // 4 bytes returns with streamStart 4; one of 10 bytes is damaged, as 6 bytes cannot hold
        // the 12-byte header; a full header moves streamStart to 16.
        if (type == pragmaDo || r.at_end()) return head;
    }
    PragmaTimeHeader time = readTimeHeader(r);
    if (!r.ok()) {
        head.damaged = true;
        return head;
    }
    head.time = time;
    head.streamStart = r.pos();
    return head;
}

std::optional<std::int32_t> pragmaRepeatedCount(std::int32_t type, std::span<const std::uint8_t> body) {
    if (type != pragmaPardo && type != pragmaSeqdo && type != pragmaDo) return std::nullopt;
    std::optional<std::int32_t> count = decodePragmaHead(type, body).count;
    // A negative count means none was given, while 0 is passed on as a real count.
    if (!count || *count < 0) return std::nullopt;
    return count;
}

std::string dumpPragmaBody(std::int32_t type, std::span<const std::uint8_t> body, const DumpNames& names) {
    ByteReader r(body);
    std::string out;
    switch (type) {
        case pragmaPardo:
        case pragmaSeqdo:
        case pragmaData:
        case pragmaDo: {
            PragmaHead head = decodePragmaHead(type, body);
            if (head.text) out += "text[" + *head.text + "] ";
            if (head.count) out += "count=" + std::to_string(*head.count) + " ";
            if (head.time) out += timeHeaderText(*head.time);
            // Stops before the stream, since the bytes at streamStart are then a piece of a cut
            // field and not stream items.
            if (head.damaged) return out + " (damaged)";
            // decodePragmaHead reads with its own reader, so r is still at 0 and has to skip the
            // head here.
            r.seek(head.streamStart);
            break;
        }
        case pragmaLoad:
        case pragmaUnload:
        case pragmaDistdo:
        case pragmaSerdo:
            out += clauses(r);
            if (!r.at_end()) out += timeHeaderText(readTimeHeader(r));
            break;
        // Other types have no fields in front, so their whole body is dumped as stream.
        default: break;
    }
    out += streamText(r, names);
    if (!r.ok()) out += " (damaged)";
    return out;
}

}  // namespace zarn
