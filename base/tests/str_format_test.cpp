// printf formatting into Str: the size bound of the format walk, its
// internal errors, and a property check that the bound never falls below
// what the C library's formatter writes.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/libutil.h"

namespace zarn {
namespace {

long bound(const char* format, ...) {
    va_list args;
    va_start(args, format);
    long b = Str_lenPrn(format, args);
    va_end(args);
    return b;
}

int realLength(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return n;
}

// Formats are held in variables so that the compiler's format checks, which
// reject some of the deliberately odd ones, stay out of the way.
TEST(StrFormatTest, BoundsOfSingleConversions) {
    const char* f5d = "%5d";
    const char* f62f = "%6.2f";
    const char* fe = "%e";
    const char* fx = "%x";
    const char* fpct = "%%";
    const char* f12s = "%-12s";
    const char* f10s = "%.10s";
    const char* fc = "%c";
    const char* flit = "ab%dcd";
    EXPECT_EQ(bound(f5d, -5), 5);
    EXPECT_EQ(bound(f62f, 3.14159), 6);
    EXPECT_EQ(bound(fe, 1.0), 15);
    EXPECT_EQ(bound(fe, -1e300), 15);
    EXPECT_EQ(bound(fx, 255u), 3);
    EXPECT_EQ(bound(fpct), 1);
    EXPECT_EQ(bound(f12s, "ab"), 12);
    EXPECT_EQ(bound(f10s, "01234567890123456789"), 10);
    EXPECT_EQ(bound(fc, 'q'), 1);
    EXPECT_EQ(bound(flit, 9), 4 + 3);
}

// Checked with the exit mode off, so that each report returns; that an
// internal error ends the program is the message system's own test.
TEST(StrFormatTest, UnsupportedFormatsAreInternalErrors) {
    int previous = Err_setExit(0);
    auto reportOf = [](auto measure) {
        testing::internal::CaptureStderr();
        long b = measure();
        std::string message = testing::internal::GetCapturedStderr();
        return b == 0 && message.find("0010 : **Error**: Internal: str_format.cpp") == 0;
    };
    for (const char* format : {"%lf", "%hd", "%Lf", "%Nd", "%Fd", "%q", "%lld", "abc%", "%ls", "%lc", "%99999999999d"}) {
        EXPECT_TRUE(reportOf([&] { return bound(format, 1.0); })) << format;
    }
    const char* star = "%*d";
    const char* starPrecision = "%.*d";
    EXPECT_TRUE(reportOf([&] { return bound(star, -3, 1); }));
    EXPECT_TRUE(reportOf([&] { return bound(starPrecision, -3, 1); }));
    Err_setExit(previous);
}

// Outputs whose plain estimate fell short of the real length: each must now
// format without an internal error and give the C library's text.
TEST(StrFormatTest, MendedBoundsCoverTheRealOutput) {
    Str* s = Str_new();
    struct IntCase { const char* format; int value; };
    for (IntCase c : {IntCase{"%.5d", -5}, IntCase{"%.3i", -999}, IntCase{"%0-5d", -1}, IntCase{"%-05d", 7}}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, c.format, c.value);
        EXPECT_EQ(Str_printf(s, c.format, c.value), static_cast<int>(std::strlen(expected))) << c.format;
        EXPECT_STREQ(Str_s(s), expected) << c.format;
    }
    const char* fs = "[%s]";
    const char* fsp = "[%.3s]";
    const char* fp = "%p";
    const char* f20p = "%20p";
    const char* fsf = "%.00f";
    const char* volatile none = nullptr;  // hidden from the compiler's null-argument warning
    EXPECT_EQ(Str_printf(s, fs, none), realLength(fs, none));
    EXPECT_EQ(Str_printf(s, fsp, none), realLength(fsp, none));
    EXPECT_EQ(Str_printf(s, fp, static_cast<void*>(nullptr)), 5);
    EXPECT_STREQ(Str_s(s), "(nil)");
    EXPECT_EQ(Str_printf(s, f20p, static_cast<void*>(s)), 20);
    EXPECT_EQ(Str_printf(s, fsf, -std::numeric_limits<double>::infinity()), 4);
    EXPECT_STREQ(Str_s(s), "-inf");
    EXPECT_EQ(Str_printf(s, fsf, -std::nan("")), 4);
    Str_del(s);
}

TEST(StrFormatTest, PrintfSizesOnceAndAppends) {
    Str* s = Str_new();
    EXPECT_EQ(Str_printf(s, "%s-%05.1f", "x", 2.25), 7);
    EXPECT_STREQ(Str_s(s), "x-002.2");
    long capacity = Str_length(s);
    EXPECT_GT(capacity, 7);
    EXPECT_EQ(Str_printf(s, "%d", 1), 1);
    EXPECT_EQ(Str_length(s), capacity) << "a buffer already large enough is kept";
    EXPECT_EQ(Str_app_printf(s, "+%ld", 20L), 3);
    EXPECT_STREQ(Str_s(s), "1+20");
    Str_as_l(s, -123456789L);
    EXPECT_STREQ(Str_s(s), "-123456789");
    Str_del(s);
}

// Generated formats with one conversion each, over values chosen to reach
// the edges of every estimate: the bound must never be below the output.
TEST(StrFormatTest, BoundNeverBelowRealLength) {
    std::mt19937 random(20261214);
    auto pick = [&](auto const& options) { return options[random() % std::size(options)]; };
    const char* flagRuns[] = {"", "-", "+", " ", "#", "0", "-0", "0-", "+ ", "#0", "-+ #0"};
    const char* widths[] = {"", "1", "5", "12", "40", "*"};
    const char* precisions[] = {"", ".", ".0", ".00", ".1", ".3", ".17", ".40", ".*"};
    const long longs[] = {0, 1, -1, 9, 10, -10, 99999, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()};
    const double doubles[] = {0.0, -0.0, 0.5, -1.5, 9.999999, 1e-300, -1e300, 123456789.125, 1e17,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(), std::nan("")};
    const char* texts[] = {"", "a", "hello world", nullptr};
    const int stars[] = {0, 1, 7, 33};
    std::string conversions = "diuoxXcsfeEgGp";
    for (int i = 0; i < 4000; ++i) {
        char conversion = conversions[random() % conversions.size()];
        bool isLong = std::string("diuoxX").find(conversion) != std::string::npos && random() % 2;
        std::string width = pick(widths), precision = pick(precisions);
        std::string format = std::string("<%") + pick(flagRuns) + width + precision + (isLong ? "l" : "") + conversion + ">";
        int w = pick(stars), p = pick(stars);
        long l = pick(longs);
        double d = pick(doubles);
        const char* t = pick(texts);
        const char* f = format.c_str();
        // Arguments in the order the format takes them: width, precision, value.
        auto measure = [&](auto value) {
            std::pair<long, int> r;
            if (width == "*" && precision == ".*") r = {bound(f, w, p, value), realLength(f, w, p, value)};
            else if (width == "*") r = {bound(f, w, value), realLength(f, w, value)};
            else if (precision == ".*") r = {bound(f, p, value), realLength(f, p, value)};
            else r = {bound(f, value), realLength(f, value)};
            return r;
        };
        std::pair<long, int> r;
        switch (conversion) {
        case 'd': case 'i': r = isLong ? measure(l) : measure(static_cast<int>(l)); break;
        case 'u': case 'o': case 'x': case 'X':
            r = isLong ? measure(static_cast<unsigned long>(l)) : measure(static_cast<unsigned>(l)); break;
        case 'c': r = measure(static_cast<int>('a' + (l & 7))); break;
        case 's': r = measure(t); break;
        case 'p': r = measure(random() % 2 ? static_cast<void*>(&format) : nullptr); break;
        default: r = measure(d); break;
        }
        ASSERT_GE(r.first, r.second) << format << " l=" << l << " d=" << d;
    }
}

}  // namespace
}  // namespace zarn
