// Name texts for messages and listings, and the stages' small helpers.
#include "stage/names.h"

#include <cctype>
#include <memory>

#include "stage/msg.h"

namespace zarn {

namespace {
StageNames names;
// Three rotating texts; they grow with the name, so no name is ever cut.
std::string nameTexts[3];
int nextNameText = 0;
}  // namespace

StageNames& Stage_names() { return names; }

const char* Name_text(int i) {
    int G = names.G();
    int T = names.T();
    if (i < 0 || i >= T) Msg_fatal(0, nullptr, systemInternal);
    std::string& out = nameTexts[nextNameText];
    out.reserve(31);  // a pointer stays valid until its buffer comes round again
    nextNameText = (nextNameText + 1) % 3;

    if (i == 0) out = "ZARN_FILE";
    else if (i == 1) out = "ZARN_STOP";
    // Only the control pseudo-name itself prints as GOTO: before it is
    // appended (pass 1 of zarn.dan) the last local is an ordinary name.
    else if (i == T - 1 && T - 1 >= G && names.locals.back() == "_control") out = "ZARN_GOTO";
    else if (i < G) {
        const std::string& stored = names.globals[static_cast<std::size_t>(i)];
        std::string bare = !stored.empty() && stored[0] == '_' ? stored.substr(1) : stored;
        bool common = static_cast<std::size_t>(i) < names.globalIsCommon.size() &&
                      names.globalIsCommon[static_cast<std::size_t>(i)] != 0;
        out = common ? "/" + bare + "/" : bare;
    } else {
        out = names.locals[static_cast<std::size_t>(i - G)];
    }
    for (char& c : out)
        if (c == '@') c = '.';
    if (i < G)
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out.c_str();
}

long Mem_avail() { return 1000000; }

int Mem_check() {
    auto probe = std::make_unique<char[]>(1025);  // throws when memory is gone
    return 2;
}

std::size_t Text_lower(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s.size();
}

void Text_upper(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void Text_tolower(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string Int_text(long i) { return std::to_string(i); }

long Int_gcd(long a, long b) {
    if (a == 0 || b == 0 || (a < 0) != (b < 0)) return 0;
    bool negative = a < 0;
    // Work in unsigned so that the smallest long has a magnitude too.
    unsigned long x = negative ? 0UL - static_cast<unsigned long>(a) : static_cast<unsigned long>(a);
    unsigned long y = negative ? 0UL - static_cast<unsigned long>(b) : static_cast<unsigned long>(b);
    while (y != 0) {
        unsigned long r = x % y;
        x = y;
        y = r;
    }
    // x - 1 fits a long even when x is the magnitude of the smallest long.
    return negative ? -static_cast<long>(x - 1) - 1 : static_cast<long>(x);
}

long Int_lcm(long a, long b) {
    long g = Int_gcd(a, b);
    if (g == 0) return 0;
    long product = 0;
    if (__builtin_mul_overflow(b, a / g, &product)) return 0;  // no such multiple in a long
    return product;
}

}  // namespace zarn
