// Str, the dynamic string of the whole system: a class-stamped record that
// owns a zero-terminated buffer of known capacity. The capacity is part of
// the saved form, so it changes only where the operations below say so.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "base/object.h"

namespace zarn {

struct FS;

struct Str : Obj {
    // The buffer; its size is the capacity `l`, the terminating zero
    // included, and it always holds a zero within its first l bytes.
    std::vector<char> buf;

    Str() : Obj(StrClass), buf(1, '\0') {}
};

int Str_check(const Obj* record);

// Construction and release.
Str* Str_new();
Str* Str_new_length(long n);  // empty, capacity n + 1
Str* Str_new_s(const char* text);
Str* Str_new_S(const Str* source);
Str* Str_new_l(long value);
void Str_del(Str* str);  // null and the shared empty string are left alone
Str* Str_null();
Str* Str_tst(const char* text);  // one shared scratch string, valid until the next call

// Access.
char* Str_s(Str* str);
const char* Str_s(const Str* str);
char* Str_e(Str* str, long index);
long Str_len(const Str* str);
long Str_length(const Str* str);
long Str_storage(const Str* str);

// Assignment.
Str* Str_as(Str* dest, const Str* source);
Str* Str_as_s(Str* dest, const char* text);
Str* Str_as_l(Str* dest, long value);
Str* Str_as_c(Str* dest, char c);
Str* Str_asn(Str* dest, const Str* source, long n);
Str* Str_asn_s(Str* dest, const char* text, long n);

// Appending.
Str* Str_app(Str* dest, const Str* source);
Str* Str_app_s(Str* dest, const char* text);
Str* Str_app_l(Str* dest, long value);
Str* Str_app_c(Str* dest, char c);

// Capacity.
long Str_setLength(Str* str, long n);
Str* Str_cut(Str* str);
std::string Str_cutout(Str* str);  // hands the text to the caller; the string is emptied
Str* Str_clean(Str* str);

// Case and search.
Str* Str_upr(Str* str);
Str* Str_lwr(Str* str);
char* Str_chr(Str* str, int c);
char* Str_rchr(Str* str, int c);
char* Str_str(Str* str, const char* text);
long Str_spn(const Str* str, const char* set);
long Str_cspn(const Str* str, const char* set);

// Comparison.
int Str_cmp(const Str* str, const char* text);
int Str_ncmp(const Str* str, const char* text, long n);
int Str_eq_s(const Str* str, const char* text);
int Str_eq(const Str* a, const Str* b);
int Str_ls(const Str* a, const Str* b);

// Formatting. The buffer is grown once to an upper bound of the output
// length computed from the format and the arguments.
int Str_printf(Str* str, const char* format, ...) __attribute__((format(printf, 2, 3)));
int Str_vprintf(Str* str, const char* format, std::va_list args);
int Str_app_printf(Str* str, const char* format, ...) __attribute__((format(printf, 2, 3)));
int Str_app_vprintf(Str* str, const char* format, std::va_list args);
long Str_lenPrn(const char* format, std::va_list args);

// Line readers over a file stream.
Str* Str_gets(Str* str, FS* fs);
Str* Str_get0s(Str* str, FS* fs);

// Binary form: int32 6, int32 capacity, int32 length, the characters.
int Str_wrt(const Str* str, FS* fs);
Str* Str_rd(FS* fs);

int Str_prn(const Str* str);
Str* Str_delSpaces(Str* str);

}  // namespace zarn
