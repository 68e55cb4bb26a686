// Stream readers of the analysis database's small encodings, identifier
// character classes, the file copy and Aline.
#include "flow/support/util.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "flow/support/forms.h"

namespace zarn {

namespace {

// Reads counted strings and bit sets from a stream, classifies identifier characters, copies files
// in blocks of copyPiece bytes, and gives the Aline record its basic functions. Both stream
// readers take a 32-bit count through FormReader, refuse a negative one, and change the caller's
// object only after all the bytes have arrived. They return that same object, or null on failure.
// The character tests build on one another: letters, then identifier starts, then identifier
// characters.
constexpr std::size_t copyPiece = 1 << 16;

}  // namespace

Str* Util_rdStr(FS* fs, Str* str) {
    if (!FS_check(fs) || !Str_check(str)) return nullptr;
    FormReader r(fs);
    std::int32_t length = r.i32();
    if (!r.good()) return nullptr;
    if (length < 0) {
        Flow_internal(unitUtil, "len >= 0");
        return nullptr;
    }
    std::vector<std::uint8_t> text;
    if (!r.bytes(static_cast<std::size_t>(length), text)) return nullptr;
    // Passed on as a C string, so the text ends at the first zero byte even when the stored length
    // is greater.
    Str_as_s(str, std::string(text.begin(), text.end()).c_str());
    return str;
}

Vec* Util_rdVec(FS* fs, Vec* vec) {
    if (!FS_check(fs) || !Vec_check(vec)) return nullptr;
    FormReader r(fs);
    std::int32_t count = r.i32();
    if (!r.good()) return nullptr;
    if (count < 0) {
        Flow_internal(unitUtil, "bs >= 0");
        return nullptr;
    }
    // 8 * count bits must fit the bit count of a Vec.
    if (static_cast<std::uint64_t>(count) * 8 > UINT32_MAX) {
        // Reached from a count of 536870912, where 8 * count is 4294967296; the 64-bit product
        // keeps that from wrapping to 0.
        Err_prn(ErrReadFile, fs->path.c_str());
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    if (!r.bytes(static_cast<std::size_t>(count), bytes)) return nullptr;
    // A set that already has the right number of bytes keeps its own bit count, which need not be
    // a multiple of 8.
    if (Vec_bytes(vec) != static_cast<std::uint32_t>(count)) Vec_setSize(vec, static_cast<std::uint32_t>(count) * 8);
    std::copy(bytes.begin(), bytes.end(), vec->data.begin());
    return vec;
}

// Bits are only added, lowest bit of each byte first: with count 11, a second byte of 0x04 sets
// bit 10. The result is never below 2, so a count of 0 or 1 still covers the two reserved numbers.
std::uint32_t Util_bitsToVec(std::span<const std::uint8_t> bytes, std::uint32_t count, Vec* vec) {
    if (!Vec_check(vec)) return std::max<std::uint32_t>(count, 2);
    if (Vec_bits(vec) < count) Vec_setSize(vec, count);
    // Bits 0 and 1 are the pseudo-names of file operations and of STOP.
    for (std::uint32_t i = 2; i < count; ++i) {
        std::size_t byte = i / 8;
        // Bytes beyond the end of the span count as zero, so a short span is allowed.
        if (byte < bytes.size() && (bytes[byte] >> (i % 8) & 1)) Vec_set(vec, i);
    }
    return std::max<std::uint32_t>(count, 2);
}

// Only the low 8 bits are looked at, so a negative char value works too: -96 becomes 0xA0, a
// letter.
int Util_isNatLetter(int c) {
    // The letters of the national code pages the sources may be written in:
    // the upper half of the 8-bit range except its box-drawing and symbol
    // block (0xB0..0xDF) and the last row (0xF0..0xFF).
    unsigned u = static_cast<unsigned>(c) & 0xFF;
    return (u >= 0x80 && u <= 0xAF) || (u >= 0xE0 && u <= 0xEF);
}

int Util_isIdStart(int c) {
    unsigned u = static_cast<unsigned>(c) & 0xFF;
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '$' || Util_isNatLetter(c);
}

int Util_isIdChar(int c) {
    unsigned u = static_cast<unsigned>(c) & 0xFF;
    return Util_isIdStart(static_cast<int>(u)) || (u >= '0' && u <= '9');
}

int Util_copyFile(const char* from, const char* to) {
    FS* in = FS_open(from, "r");
    if (!FS_isOpen(in)) {
        FS_close(&in);
        // The stream is closed by now, so the message uses the caller's name and not the stream's
        // path.
        Err_prn(ErrOpenFile, from);
        return 0;
    }
    FS* out = FS_open(to, "w");
    if (!FS_isOpen(out)) {
        FS_close(&in);
        FS_close(&out);
        Err_prn(ErrOpenFile, to);
        return 0;
    }
    bool ok = true;
    std::vector<char> buffer(copyPiece);
    for (;;) {
        std::size_t n = nfread(buffer.data(), 1, buffer.size(), in->fptr);
        if (n > 0 && !FS_write(out, buffer.data(), n)) {
            ok = false;
            break;
        }
        // A short read means the end of the file or an error, which is told apart below. A file of
        // exactly 65536 bytes needs a second read, which returns 0.
        if (n < buffer.size()) break;
    }
    // The error state must be asked for while the stream is still open.
    if (ok && FS_isError(in)) {
        Err_prn(ErrReadFile, in->path.c_str());
        ok = false;
    }
    // Each close has its own statement because && would skip the second after a failed first. A
    // failed close also fails the copy.
    int closedIn = FS_close(&in);
    int closedOut = FS_close(&out);
    return ok && closedIn && closedOut ? 1 : 0;
}

int Aline_check(const Obj* record) { return Flow_checkStamp(record, AlineClass, unitUtil); }
Aline* Aline_new_0() { return Aline_new(0); }

Aline* Aline_new(std::int32_t num) {
    Aline* a = newRecord<Aline>();
    if (a) a->num = num;
    return a;
}

void Aline_del(Aline* a) {
    if (!a) return;
    if (Aline_check(a)) delete a;
}

int Aline_eq(const Aline* a, const Aline* b) {
    int head = Obj_eq(a, b, AlineClass);
    // A head of 2 leaves the decision to the numbers; any other value is already the answer.
    return head == 2 ? a->num == b->num : head;
}

int Aline_less(const Aline* a, const Aline* b) {
    if (!Aline_check(a) || !Aline_check(b)) return 0;
    return a->num < b->num;
}

int Aline_prn(const Aline* a) {
    if (!Aline_check(a)) return 0;
    PrintOn_start();
    std::printf("Aline: isA=%ld, num=%ld", static_cast<long>(a->isA), static_cast<long>(a->num));
    return PrintOn_end();
}

SearchKey<Aline> Aline_key(std::int32_t num) {
    // SearchKey cannot be copied, so it is built directly in the caller's expression; returning a
    // named local would not compile.
    return SearchKey<Aline>([&](Aline& key) { key.num = num; });
}

}  // namespace zarn
