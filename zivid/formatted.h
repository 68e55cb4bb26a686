// printf-style text into a std::string that grows to fit, so no argument
// text is ever cut or written past an end. It sits in the lowest library,
// which every program links, so messages, listings and reports share it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zarn {

// Appends the expansion of `format` with `args` to `out`; false (and `out`
// unchanged) when the format cannot be expanded. `args` stays the caller's
// to end; it is not consumed.
inline bool appendFormattedV(std::string& out, const char* format, std::va_list args) {
    std::va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return false;
    const std::size_t at = out.size();
    const auto length = static_cast<std::size_t>(n);
    out.resize(at + length + 1);
    std::va_list write;
    va_copy(write, args);
    std::vsnprintf(out.data() + at, length + 1, format, write);
    va_end(write);
    out.resize(at + length);
    return true;
}

// The expansion alone; empty when the format cannot be expanded.
inline std::string formattedV(const char* format, std::va_list args) {
    std::string out;
    (void)appendFormattedV(out, format, args);
    return out;
}

__attribute__((format(printf, 1, 2))) inline std::string formatted(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string out = formattedV(format, args);
    va_end(args);
    return out;
}

__attribute__((format(printf, 2, 3))) inline void appendFormatted(std::string& out, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    (void)appendFormattedV(out, format, args);
    va_end(args);
}

}  // namespace zarn
