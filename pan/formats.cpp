// Encoders, decoders and text dumps of the records zarn.pan reads record by
// record and of the files it writes.
#include "pan/formats.h"

#include <cstdio>

namespace zarn {

// Converts between the raw bytes of the database files and records or readable text. Fields are
// read and written one by one in file order, so the order of the calls is the file layout and must
// match between encoder and decoder. The two record decoders do not report short input; a caller
// passes a slice of the full record size, as dumpTimesFile does. The dump functions for
// variable-length records check a count against the bytes left before using it, and on damage they
// return the text built so far with an error line at its end.
InsRecord decodeInsRecord(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    InsRecord x;
    x.oriStart = r.i32();
    x.file = r.i32();
    x.start = r.i32();
    x.type = r.i32();
    x.lab1 = r.i32();
    x.lab2 = r.i32();
    x.numCalls = r.i32();
    x.cost = r.i32();
    return x;
}

// Reads 8 + 4 + 8 + 8 = 28 bytes. Copying them over the struct in one go would not do, since a
// compiler may pad after numIters to align the next double.
TimesRecord decodeTimesRecord(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    TimesRecord t;
    t.numReps = r.f64();
    t.numIters = r.i32();
    t.balance = r.f64();
    t.time = r.f64();
    return t;
}

void encodeTimesRecord(ByteWriter& out, const TimesRecord& t) {
    out.f64(t.numReps);
    out.i32(t.numIters);
    out.f64(t.balance);
    out.f64(t.time);
}

std::string dumpTimesFile(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Ample for the longest line: a 20-digit index, an 11-character int, three %g values of up to
    // 13 characters and 30 characters of fixed text make 100.
    char line[160];
    // Rounds down, so a partial record at the end is not decoded but reported after the loop: 60
    // bytes give two lines and the error for the 4 left over.
    std::size_t n = bytes.size() / timesRecordSize;
    for (std::size_t i = 0; i < n; ++i) {
        TimesRecord t = decodeTimesRecord(bytes.subspan(i * timesRecordSize, timesRecordSize));
        std::snprintf(line, sizeof line, "%zu: reps=%g iters=%d balance=%g time=%g\n", i, t.numReps, t.numIters,
                      t.balance, t.time);
        out += line;
    }
    if (bytes.size() % timesRecordSize != 0) out += "error: trailing bytes\n";
    return out;
}

// The count is taken from the span, so it agrees with the values that follow. An empty span gives
// an 8-byte record with count 0, the form of a sequential loop.
void encodeLpfRecord(ByteWriter& out, std::int32_t depth, std::span<const std::int32_t> values) {
    out.i32(depth);
    out.i32(static_cast<std::int32_t>(values.size()));
    for (std::int32_t v : values) out.i32(v);
}

std::string dumpLpfFile(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::string out;
    while (!r.at_end()) {
        std::int32_t depth = r.i32();
        std::int32_t n = r.i32();
        // The negative test must come before the cast, which would turn -1 into a huge size.
        // Dividing the remaining bytes avoids an overflow that n * 4 could cause: with 11 bytes
        // left, 11 / 4 = 2, so n = 3 is refused.
        if (!r.ok() || n < 0 || static_cast<std::size_t>(n) > r.remaining() / 4) {
            out += "error: damaged record\n";
            return out;
        }
        out += std::to_string(depth) + ":";
        // These reads need no check of their own, as the count was already held against the bytes
        // left.
        for (std::int32_t i = 0; i < n; ++i) out += " " + std::to_string(r.i32());
        out += "\n";
    }
    return out;
}

void encodeCallRecord(ByteWriter& out, std::int32_t statement, std::span<const std::int32_t> callees) {
    out.i32(statement);
    out.i32(static_cast<std::int32_t>(callees.size()));
    for (std::int32_t c : callees) out.i32(c);
}

// Statement 7 with callees 2 and 5 takes 16 bytes and is shown as "7: 2 5". A count of 0 leaves
// just "7:".
std::string dumpCallFile(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::string out;
    while (!r.at_end()) {
        std::int32_t statement = r.i32();
        std::int32_t n = r.i32();
        if (!r.ok() || n < 0 || static_cast<std::size_t>(n) > r.remaining() / 4) {
            out += "error: damaged record\n";
            return out;
        }
        out += std::to_string(statement) + ":";
        for (std::int32_t i = 0; i < n; ++i) out += " " + std::to_string(r.i32());
        out += "\n";
    }
    return out;
}

namespace {
// Control bytes shown as [n] so that texts of .des and .txt stay readable.
void appendShown(std::string& out, std::span<const std::uint8_t> text) {
    for (std::uint8_t c : text) {
        // Bytes from 32 to 126 pass unchanged; a newline becomes [10] and a byte of 200 becomes
        // [200], so a text cannot break the line structure of the dump.
        if (c < 32 || c > 126) out += "[" + std::to_string(c) + "]";
        else out += static_cast<char>(c);
    }
}
}  // namespace

std::string dumpDesFile(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::string out;
    // Captures out by reference, so the error line lands after whatever has been dumped by then;
    // the returned string is a copy.
    auto fail = [&out]() {
        out += "error: damaged record\n";
        return out;
    };
    std::int32_t n = r.i32();
    // An argument entry takes at least 21 bytes, five int32 and the NUL of an empty name. With 41
    // bytes left, a count of 2 is refused before the loop starts.
    if (!r.ok() || n < 0 || static_cast<std::size_t>(n) > r.remaining() / 21) return fail();
    out += "args " + std::to_string(n) + "\n";
    for (std::int32_t i = 0; i < n; ++i) {
        // Separate declarators are initialized from left to right, so the reads follow the file
        // order. As arguments of one call their order would not be fixed.
        std::int32_t name = r.i32(), size = r.i32(), size2 = r.i32(), esize = r.i32(), zero = r.i32();
        std::string text = r.cstr();
        if (!r.ok()) return fail();
        out += "  arg " + std::to_string(name) + " size=" + std::to_string(size) + "," + std::to_string(size2) +
               " esize=" + std::to_string(esize) + " " + std::to_string(zero) + " " + text + "\n";
    }
    while (!r.at_end()) {
        std::int32_t statement = r.i32(), mode = r.i32(), type = r.i32();
        if (!r.ok()) return fail();
        out += "construct " + std::to_string(statement) + " mode=" + std::to_string(mode) + " type=" + std::to_string(type);
        if (type == 1 || type == 3) {
            std::int32_t length = r.i32();
            if (!r.ok() || length < 0 || static_cast<std::size_t>(length) > r.remaining()) return fail();
            out += " text=\"";
            appendShown(out, r.bytes(static_cast<std::size_t>(length)));
            out += "\"";
        }
        out += "\n";
        // Ends normally at byte 255 alone. Running out of bytes before it counts as damage, even
        // between two sections.
        for (;;) {
            std::uint8_t tag = r.u8();
            if (!r.ok()) return fail();
            if (tag == desConstructEnd) break;
            int texts;
            const char* word;
            // texts is the number of strings that close an item of this section, and the item loop
            // relies on it to find the next item. A new tag therefore needs its count here.
            switch (tag) {
                case 1: texts = 1; word = "IN"; break;
                case 2: texts = 1; word = "OUT"; break;
                case 6: texts = 3; word = "REDUC"; break;
                case 12: texts = 2; word = "INDUC"; break;
                default: return fail();
            }
            out += std::string("  ") + word + "\n";
            // Looks at the next byte without consuming it, because a byte other than 4 is the
            // section's end byte and is read after the loop. The remaining() test keeps the index
            // inside the span.
            while (r.remaining() > 0 && bytes[r.pos()] == 4) {
                r.u8();
                std::int32_t name = r.i32(), ne = r.i32(), size = r.i32(), esize = r.i32(), last = r.i32();
                out += "    " + std::to_string(name) + " ne=" + std::to_string(ne) + " size=" + std::to_string(size) +
                       " esize=" + std::to_string(esize) + " last=" + std::to_string(last);
                for (int t = 0; t < texts; ++t) {
                    // The start is noted before cstr moves the reader on, so that the same bytes
                    // can be passed to appendShown as a span, without the NUL.
                    std::size_t start = r.pos();
                    std::string text = r.cstr();
                    if (!r.ok()) return fail();
                    out += " \"";
                    appendShown(out, bytes.subspan(start, text.size()));
                    out += "\"";
                }
                out += "\n";
            }
            std::uint8_t end = r.u8();
            // Also catches a stray byte after an item, since the item loop stops at anything but
            // 4. Section 12 ends with 7 like IN and OUT; only 6 ends with its own number.
            if (!r.ok() || end != (tag == 6 ? 6 : 7)) return fail();
        }
    }
    return out;
}

std::string dumpPragTextFile(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::string out;
    while (!r.at_end()) {
        std::int32_t line = r.i32();
        std::int32_t type = r.i32();
        std::int32_t n = r.i32();
        // The count is in bytes here, so it is compared with remaining() undivided.
        if (!r.ok() || n < 0 || static_cast<std::size_t>(n) > r.remaining()) {
            out += "error: damaged record\n";
            return out;
        }
        out += std::to_string(line) + (type == 1 ? " cycle" : " block") + " text=";
        appendShown(out, r.bytes(static_cast<std::size_t>(n)));
        std::int32_t m = r.i32();
        if (!r.ok() || m < 0 || static_cast<std::size_t>(m) > r.remaining()) {
            out += "\nerror: damaged record\n";
            return out;
        }
        out += "\n  notes=";
        appendShown(out, r.bytes(static_cast<std::size_t>(m)));
        out += "\n";
    }
    return out;
}

}  // namespace zarn
