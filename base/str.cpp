// Dynamic strings: construction, assignment, appending, capacity, search,
// comparison and the debug printer. Formatting is in str_format.cpp, the
// line readers in fs.cpp, the binary form in stored_forms.cpp.
#include "base/str.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/nonestdc.h"

namespace zarn {

namespace {

// The text length, bounded by the capacity: a caller that wrote over the
// terminator through Str_e gets the capacity back, which the invariant
// checks below catch.
long textLength(const Str* str) { return static_cast<long>(strnlen(str->buf.data(), str->buf.size())); }

// Replaces the buffer by an empty one of capacity 1.
void emptyBuffer(Str* str) { str->buf.assign(1, '\0'); }

}  // namespace

// Keeps text in a char vector whose size is the capacity, terminator included, while the text
// length is found by scanning for the first zero byte. Assigning or appending C text enlarges the
// buffer when it is too small, and Str_setLength does the general resizing. A failed stamp check
// yields a neutral result such as null, 0 or the untouched destination, so a 0 from a comparison
// can also mean a bad record.
int Str_check(const Obj* record) { return checkStamp(record, StrClass); }

Str* Str_new() { return newRecord<Str>(); }

Str* Str_new_length(long n) {
    if (n < 0) {
        internalError("n >= 0");
        return nullptr;
    }
    Str* str = newRecord<Str>();
    // The extra byte holds the terminator: n = 5 gives six zero bytes, so Str_length is 6 and
    // Str_len is 0.
    if (str) str->buf.assign(static_cast<std::size_t>(n) + 1, '\0');
    return str;
}

Str* Str_new_s(const char* text) {
    Str* str = newRecord<Str>();
    if (str && text) str->buf.assign(text, text + std::strlen(text) + 1);
    return str;
}

Str* Str_new_S(const Str* source) {
    if (!Str_check(source)) return nullptr;
    Str* str = newRecord<Str>();
    if (str) str->buf = source->buf;
    return str;
}

Str* Str_new_l(long value) {
    Str* str = Str_new();
    if (str) Str_as_l(str, value);
    return str;
}

void Str_del(Str* str) {
    // The shared string outlives every caller, so deleting it is a no-op.
    if (!str || str == Str_null()) return;
    if (!Str_check(str)) return;
    delete str;
}

// Created on the first call and then handed to every caller, so a change made through one pointer
// shows everywhere.
Str* Str_null() {
    static Str* const shared = new Str();
    return shared;
}

// Each call overwrites the same scratch string. Two results in one expression are therefore one
// object: Str_eq(Str_tst("a"), Str_tst("b")) compares "b" with itself and gives 1.
Str* Str_tst(const char* text) {
    static Str* const scratch = new Str();
    return Str_as_s(scratch, text);
}

char* Str_s(Str* str) { return Str_check(str) ? str->buf.data() : nullptr; }
const char* Str_s(const Str* str) { return Str_check(str) ? str->buf.data() : nullptr; }

// The bound is the capacity, not the text length: "abc" in four bytes accepts index 3, the
// terminator, and refuses 4. The pointer dangles once an operation replaces the buffer.
char* Str_e(Str* str, long index) {
    if (!Str_check(str)) return nullptr;
    if (index < 0 || index >= Str_length(str)) {
        internalError("e < str->l");
        return nullptr;
    }
    return str->buf.data() + index;
}

long Str_len(const Str* str) { return Str_check(str) ? textLength(str) : 0; }
long Str_length(const Str* str) { return Str_check(str) ? static_cast<long>(str->buf.size()) : 0; }
long Str_storage(const Str* str) { return Str_length(str) + 12; }

Str* Str_as(Str* dest, const Str* source) {
    if (!Str_check(dest) || !Str_check(source)) return dest;
    // With no zero byte in the buffer the scan returns the capacity itself, so an unterminated
    // source is refused and the destination keeps its text.
    if (!(textLength(source) < static_cast<long>(source->buf.size()))) {
        internalError("Str_len(src) < Str_length(src)");
        return dest;
    }
    // Takes over the source's capacity too, so the destination may shrink, whereas Str_as_s keeps
    // a buffer that is already large enough.
    if (dest != source) dest->buf = source->buf;
    dest->buf.back() = '\0';
    return dest;
}

Str* Str_as_s(Str* dest, const char* text) {
    if (!Str_check(dest)) return dest;
    if (!text) text = "";
    std::size_t n = std::strlen(text);
    if (dest->buf.size() < n + 1) {
        // Built before the old buffer goes: the text may lie inside it.
        std::vector<char> grown(text, text + n + 1);
        dest->buf.swap(grown);
    } else {
        std::memmove(dest->buf.data(), text, n + 1);
    }
    return dest;
}

Str* Str_as_l(Str* dest, long value) {
    Str_printf(dest, "%ld", value);
    return dest;
}

Str* Str_as_c(Str* dest, char c) {
    const char text[2] = {c, '\0'};
    return Str_as_s(dest, text);
}

// Copies everything, then resizes to n characters: "abcdef" with n = 3 becomes "abc" in four
// bytes. A negative n is reported by Str_setLength and leaves the whole copy.
Str* Str_asn(Str* dest, const Str* source, long n) {
    Str_as(dest, source);
    Str_setLength(dest, n);
    return dest;
}

Str* Str_asn_s(Str* dest, const char* text, long n) {
    Str_as_s(dest, text);
    Str_setLength(dest, n);
    return dest;
}

Str* Str_app(Str* dest, const Str* source) {
    if (!Str_check(dest) || !Str_check(source)) return dest;
    // Copied first: the source may be the destination itself.
    std::string tail(source->buf.data(), static_cast<std::size_t>(textLength(source)));
    return Str_app_s(dest, tail.c_str());
}

Str* Str_app_s(Str* dest, const char* text) {
    if (!Str_check(dest) || !text) return dest;
    long length = textLength(dest);
    std::size_t n = std::strlen(text);
    long total = length + static_cast<long>(n);
    // Growth is exact: "abc" in four bytes plus "de" makes total 5 and needs 6, so the buffer
    // becomes six bytes. No slack is added, so a loop of appends may copy the text each time.
    if (static_cast<long>(dest->buf.size()) < total + 1) {
        std::string tail(text, n);  // the text may lie inside the old buffer
        Str_setLength(dest, total);
        std::memcpy(dest->buf.data() + length, tail.data(), n);
    } else {
        std::memmove(dest->buf.data() + length, text, n);
    }
    // Only n bytes were copied, without a terminator, and appending a string to itself has just
    // overwritten the old one.
    dest->buf[static_cast<std::size_t>(total)] = '\0';
    return dest;
}

Str* Str_app_l(Str* dest, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return Str_app_s(dest, text);
}

Str* Str_app_c(Str* dest, char c) {
    const char text[2] = {c, '\0'};
    return Str_app_s(dest, text);
}

// Returns the former capacity, not the text length. For "abcdef" in seven bytes and n = 3, min(7,
// 4) = 4 bytes are copied, the fourth is then zeroed, leaving "abc", and 7 is returned. Pointers
// into the old buffer are invalid afterwards.
long Str_setLength(Str* str, long n) {
    if (!Str_check(str)) return 0;
    if (n < 0) {
        internalError("n >= 0");
        return 0;
    }
    long old = static_cast<long>(str->buf.size());
    std::vector<char> grown(static_cast<std::size_t>(n) + 1, '\0');
    std::copy_n(str->buf.begin(), std::min(old, n + 1), grown.begin());
    grown[static_cast<std::size_t>(n)] = '\0';
    str->buf.swap(grown);
    return old;
}

// Drops spare capacity, leaving the text and its terminator.
Str* Str_cut(Str* str) {
    if (Str_check(str)) Str_setLength(str, textLength(str));
    return str;
}

std::string Str_cutout(Str* str) {
    if (!Str_check(str)) return {};
    std::string text(str->buf.data(), static_cast<std::size_t>(textLength(str)));
    emptyBuffer(str);
    return text;
}

Str* Str_clean(Str* str) {
    if (Str_check(str)) emptyBuffer(str);
    return str;
}

Str* Str_upr(Str* str) {
    if (Str_check(str)) strupr(str->buf.data());
    return str;
}

Str* Str_lwr(Str* str) {
    if (Str_check(str)) strlwr(str->buf.data());
    return str;
}

// Searching for 0 finds the terminator, as with strchr, so the result is then non-null even for an
// empty string.
char* Str_chr(Str* str, int c) { return Str_check(str) ? std::strchr(str->buf.data(), c) : nullptr; }
char* Str_rchr(Str* str, int c) { return Str_check(str) ? std::strrchr(str->buf.data(), c) : nullptr; }

char* Str_str(Str* str, const char* text) {
    if (!Str_check(str) || !text) return nullptr;
    return std::strstr(str->buf.data(), text);
}

long Str_spn(const Str* str, const char* set) {
    if (!Str_check(str) || !set) return 0;
    return static_cast<long>(std::strspn(str->buf.data(), set));
}

// A null set stops at nothing, so the whole length is returned; Str_spn, where null matches
// nothing, gives 0.
long Str_cspn(const Str* str, const char* set) {
    if (!Str_check(str)) return 0;
    if (!set) return textLength(str);
    return static_cast<long>(std::strcspn(str->buf.data(), set));
}

int Str_cmp(const Str* str, const char* text) {
    if (!Str_check(str)) return 0;
    // Null compares like an empty text: 0 for an empty string, positive otherwise.
    if (!text) return static_cast<int>(textLength(str));
    return std::strcmp(str->buf.data(), text);
}

int Str_ncmp(const Str* str, const char* text, long n) {
    if (!Str_check(str)) return 0;
    if (!text) {
        internalError("s != NULL");
        return 1;
    }
    // The test also keeps a negative n from turning into a huge size_t.
    return n <= 0 ? 0 : std::strncmp(str->buf.data(), text, static_cast<std::size_t>(n));
}

int Str_eq_s(const Str* str, const char* text) {
    if (!Str_check(str) || !text) return 0;
    return std::strcmp(str->buf.data(), text) == 0 ? 1 : 0;
}

// Only the text up to the terminator decides; strings of different capacity can be equal.
int Str_eq(const Str* a, const Str* b) {
    int head = Obj_eq(a, b, StrClass);
    if (head != 2) return head;
    return Str_eq_s(a, b->buf.data());
}

// Str_cmp checks the first operand itself, and its 0 on failure becomes "not less" here.
int Str_ls(const Str* a, const Str* b) {
    if (!Str_check(b)) return 0;
    return Str_cmp(a, b->buf.data()) < 0 ? 1 : 0;
}

// The printed l is the capacity: "abc" in four bytes gives <Str: isA=6, l=4, s=abc>.
int Str_prn(const Str* str) {
    if (!Str_check(str)) return 0;
    int opened = PrintOn_start();
    std::printf("Str: isA=%ld, l=%ld, s=%s", static_cast<long>(str->isA),
                static_cast<long>(str->buf.size()), str->buf.data());
    int closed = PrintOn_end();
    return opened && closed;
}

Str* Str_delSpaces(Str* str) {
    if (!Str_check(str)) return str;
    long length = textLength(str);
    std::vector<char> kept(static_cast<std::size_t>(length) + 1, '\0');
    std::size_t n = 0;
    for (long i = 0; i < length; ++i) {
        char c = str->buf[static_cast<std::size_t>(i)];
        // strchr would also match a zero byte, but the loop ends before the terminator. The buffer
        // keeps room for the old length: "a b" becomes "ab" in four bytes, and the zero fill
        // terminates it.
        if (!std::strchr(" \t\n\v\f\r", c)) kept[n++] = c;
    }
    str->buf.swap(kept);
    return str;
}

}  // namespace zarn
