// printf-style formatting into a Str. The buffer is sized once from an upper
// bound of the output length that is computed by walking the format with
// the arguments, and the bound is verified by a trial formatting.
//
// The bound must never fall below what the formatter writes, or a valid
// format would end in an internal error. Where the plain per-conversion
// estimate could fall short, it is raised: a sign in front of a zero-padded
// precision ("%.5d" of -5 is "-00005"), a null text (printed as "(null)"),
// a null pointer (printed as "(nil)"), a width or precision on "%p", the
// infinities and NaN, and the flag '0' in any place of the flag run.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/str.h"

namespace zarn {

namespace {

// Upper estimate of the number of digits of the integer part of x in `base`.
long digitEstimate(double x, int base) {
    if (base == 0) {
        internalError("");
        return 0;
    }
    if (x == 0 || !std::isfinite(x)) return 1;
    int exponent = 0;
    std::frexp(x, &exponent);
    return static_cast<long>(std::fabs(exponent * std::log(2.0) / std::log(static_cast<double>(base))) + 1);
}

// Reads a decimal number of the format; false when it does not fit an int.
bool readNumber(const char*& p, long long& value) {
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) return false;
        ++p;
    }
    return true;
}

constexpr long nullTextLength = 6;     // "(null)"
constexpr long nullPointerLength = 5;  // "(nil)"
constexpr long nonFiniteLength = 4;    // "-inf", "-nan"

// The walk of the format; -1 on a format the bound cannot measure.
long long walkFormat(const char* format, std::va_list args) {
    long long bound = 0;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            ++bound;
            ++p;
            continue;
        }
        ++p;
        if (*p == '%') {
            ++bound;
            ++p;
            continue;
        }
        for (;; ++p) {
            if (*p == '#') bound += 3;
            else if (*p == ' ' || *p == '+') bound += 1;
            else if (*p != '-' && *p != '0') break;
        }
        long long width = 0;
        if (*p == '*') {
            int w = va_arg(args, int);
            if (w < 0) return -1;
            width = w;
            ++p;
        } else if (!readNumber(p, width)) {
            return -1;
        }
        long long precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                int given = va_arg(args, int);
                if (given < 0) return -1;
                precision = given;
                ++p;
            } else if (*p == '0' && !(p[1] >= '0' && p[1] <= '9')) {
                ++p;  // ".0" alone leaves the precision unset
            } else if (*p >= '0' && *p <= '9') {
                if (!readNumber(p, precision)) return -1;
            }
        }
        bool isLong = false;
        if (*p == 'l') {
            isLong = true;
            ++p;
        }
        char conversion = *p;
        if (conversion == '\0') return -1;
        ++p;
        long long share = 0;
        switch (conversion) {
        case 'd':
        case 'i': {
            long value = isLong ? va_arg(args, long) : va_arg(args, int);
            long long p1 = precision < 0 ? 1 : precision;
            share = std::max(std::max<long long>(digitEstimate(static_cast<double>(value), 10), p1) + 1, width);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            unsigned long value = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            int base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
            long long p1 = precision < 0 ? 1 : precision;
            share = std::max({static_cast<long long>(digitEstimate(static_cast<double>(value), base)), p1, width});
            break;
        }
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            if (isLong) return -1;
            double value = va_arg(args, double);
            long long p6 = precision < 0 ? 6 : precision;
            if (conversion == 'f') {
                share = std::max(width, p6 + digitEstimate(value, 10) + 2);
            } else if (conversion == 'e' || conversion == 'E') {
                long exponentDigits = digitEstimate(digitEstimate(1.7976931348623157e308, 10), 10);
                share = std::max(width, p6 + std::max(exponentDigits + 1, 2L) + 5);
            } else {
                long k = digitEstimate(value, 10);
                share = std::max({width, p6 + k + 2, p6 + std::max(digitEstimate(static_cast<double>(k), 10) + 1, 2L) + 5});
            }
            if (!std::isfinite(value)) share = std::max(share, static_cast<long long>(nonFiniteLength));
            break;
        }
        case 'c':
            if (isLong) return -1;
            (void)va_arg(args, int);
            share = std::max(1LL, width);
            break;
        case 's': {
            if (isLong) return -1;
            const char* text = va_arg(args, const char*);
            long long length;
            if (!text) length = nullTextLength;
            else if (precision >= 0) length = static_cast<long long>(strnlen(text, static_cast<std::size_t>(precision)));
            else length = static_cast<long long>(std::strlen(text));
            if (precision >= 0) length = std::min(length, precision);
            share = std::max(width, length);
            break;
        }
        case 'n':
            (void)va_arg(args, void*);
            break;
        case 'p': {
            void* pointer = va_arg(args, void*);
            long long digits = std::max<long long>(
                digitEstimate(static_cast<double>(reinterpret_cast<std::uintptr_t>(pointer)), 16), precision);
            share = std::max({width, digits + 2, static_cast<long long>(nullPointerLength)});
            break;
        }
        default:  // 'h', 'L', 'N', 'F' and every conversion outside the table
            return -1;
        }
        bound += share;
        if (bound > INT_MAX) return -1;
    }
    return bound;
}

}  // namespace

long Str_lenPrn(const char* format, std::va_list args) {
    if (!format) {
        internalError("format != NULL");
        return 0;
    }
    std::va_list walk;
    va_copy(walk, args);
    long long bound = walkFormat(format, walk);
    va_end(walk);
    if (bound < 0) {
        internalError("");
        return 0;
    }
    // The trial formatting guards the bound: an output longer than it would
    // have overrun the buffer sized from it.
    std::vector<char> scratch(static_cast<std::size_t>(2 * bound + 1));
    std::va_list trial;
    va_copy(trial, args);
    int written = std::vsnprintf(scratch.data(), scratch.size(), format, trial);
    va_end(trial);
    if (written < 0 || written > bound) {
        internalError("");
        return 0;
    }
    return static_cast<long>(bound);
}

int Str_vprintf(Str* str, const char* format, std::va_list args) {
    if (!Str_check(str)) return 0;
    long bound = Str_lenPrn(format, args);
    if (!format) return 0;
    if (bound >= Str_length(str)) Str_setLength(str, bound);
    std::va_list out;
    va_copy(out, args);
    int written = std::vsnprintf(str->buf.data(), str->buf.size(), format, out);
    va_end(out);
    if (written < 0) {
        str->buf[0] = '\0';
        return 0;
    }
    return std::min(written, static_cast<int>(str->buf.size()) - 1);
}

int Str_printf(Str* str, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int written = Str_vprintf(str, format, args);
    va_end(args);
    return written;
}

int Str_app_vprintf(Str* str, const char* format, std::va_list args) {
    if (!Str_check(str)) return 0;
    Str* formatted = Str_new();
    if (!formatted) return 0;
    int written = Str_vprintf(formatted, format, args);
    Str_app(str, formatted);
    Str_del(formatted);
    return written;
}

int Str_app_printf(Str* str, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int written = Str_app_vprintf(str, format, args);
    va_end(args);
    return written;
}

}  // namespace zarn
