// File-name and string routines that the platform's C library lacks: the
// DOS-style splitting and merging of file names, in-place case conversion,
// and small typed helpers.
#pragma once

#include <cstddef>
#include <string>

namespace zarn {

// Flags returned by fnsplit.
enum FnsplitFlag : int {
    FnWildcards = 1,
    FnExtension = 2,
    FnFilename = 4,
    FnDirectory = 8,
    FnDrive = 16,
};

// Splits `path` into drive ("c:"), directory (up to and including the last
// '/'), file name and extension (from the last '.' not followed by a '/').
// Every output is required; returns the flags above.
int fnsplit(const char* path, std::string* drive, std::string* dir, std::string* name,
            std::string* ext);
// drive + dir, a '/' when the text so far is non-empty and does not end with
// one, then name + ext; null components are skipped.
void fnmerge(std::string* path, const char* drive, const char* dir, const char* name,
             const char* ext);

// In-place case conversion; null gives null. strlwr is the file layer's
// (zivid/nfile.h), shared so that a program has one definition of it.
char* strupr(char* text);
char* strlwr(char* text);

long abs_l(long value);
// 1 when the first count bytes are equal (also for count 0).
int memeq(const void* a, const void* b, std::size_t count);

// Strict comparisons: ties (and unordered doubles) give the second argument.
inline int min_i(int a, int b) { return a < b ? a : b; }
inline int max_i(int a, int b) { return a > b ? a : b; }
inline unsigned min_ui(unsigned a, unsigned b) { return a < b ? a : b; }
inline unsigned max_ui(unsigned a, unsigned b) { return a > b ? a : b; }
inline long min_l(long a, long b) { return a < b ? a : b; }
inline long max_l(long a, long b) { return a > b ? a : b; }
inline unsigned long min_ul(unsigned long a, unsigned long b) { return a < b ? a : b; }
inline unsigned long max_ul(unsigned long a, unsigned long b) { return a > b ? a : b; }
inline double min_double(double a, double b) { return a < b ? a : b; }
inline double max_double(double a, double b) { return a > b ? a : b; }
inline std::size_t min_size(std::size_t a, std::size_t b) { return a < b ? a : b; }
inline std::size_t max_size(std::size_t a, std::size_t b) { return a > b ? a : b; }
inline unsigned min_count(unsigned a, unsigned b) { return a < b ? a : b; }
inline unsigned max_count(unsigned a, unsigned b) { return a > b ? a : b; }

}  // namespace zarn
