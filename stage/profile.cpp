// Reading the profile entry. Lines are short key/value texts; values come
// from a file the user may have edited, so every number is range-checked
// before it is stored, and a profile that cannot give a clock rate is refused
// with a message naming it instead of producing times divided by zero.
#include "stage/profile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "stage/msg.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

constexpr std::size_t longestLine = 128;

ProfileParams params;
std::string profilePath;
std::string currentPath;  // the profile being read, for messages
bool ticksGiven = false;
int netLinesSeen = 0;

[[noreturn]] void badProfile(const std::string& what) {
    std::string text = currentPath.empty() ? what : currentPath + ": " + what;
    Msg_common(0, nullptr, 18, text);
    Msg_exit(-6);  // row 18 is fatal; never reached
}

// A number at the start of text as strtod reads it; the text after it.
double readReal(const char*& text, std::string_view key) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text) badProfile("no number after " + std::string(key));
    text = end;
    return value;
}

long readLong(const char*& text, std::string_view key) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text) badProfile("no number after " + std::string(key));
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) badProfile("number out of range after " + std::string(key));
    text = end;
    return value;
}

int integerPart(double value, std::string_view key) {
    if (!std::isfinite(value) || value <= INT_MIN - 1.0 || value >= INT_MAX + 1.0)
        badProfile("number out of range after " + std::string(key));
    return static_cast<int>(value);
}

void expect(const char*& text, char c, std::string_view key) {
    if (*text != c) badProfile(std::string("'") + c + "' expected in " + std::string(key) + " line");
    ++text;
}

NetEntry readNetEntry(const char*& text, std::string_view key) {
    NetEntry e{};
    e.startSize = static_cast<int>(readLong(text, key));
    expect(text, ':', key);
    e.a = readReal(text, key);
    expect(text, ':', key);
    e.b = readReal(text, key);
    return e;
}

bool startsWith(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

struct IntKey {
    const char* key;
    double ProfileParams::*field;
};

constexpr IntKey costKeys[] = {
    {"$CONVERT:", &ProfileParams::CONVERT},         {"$ADD_LOAD:", &ProfileParams::ADD_LOAD},
    {"$FIRST_INDEX:", &ProfileParams::FIRST_INDEX}, {"$INDEXATION:", &ProfileParams::INDEXATION},
    {"$LOOP_ORG:", &ProfileParams::LOOP_ORG},       {"$LOOP_ITER:", &ProfileParams::LOOP_ITER},
    {"$MED_PAR:", &ProfileParams::MED_PAR},         {"$CALL_TIME:", &ProfileParams::CALL_TIME},
    {"$FUNC_TIME:", &ProfileParams::FUNC_TIME},     {"$ASG_CON:", &ProfileParams::ASG_CON},
    {"$SLOW_DOWN:", &ProfileParams::SLOW_DOWN},
};

constexpr std::pair<const char*, int> lengthKeys[] = {
    {"$LOGICAL_LEN:", 2}, {"$INTEGER_LEN:", 3}, {"$REAL_LEN:", 4},
    {"$DOUBLEPRECISION_LEN:", 5}, {"$COMPLEX_LEN:", 6}, {"$DOUBLECOMPLEX_LEN:", 7},
};

}  // namespace

ProfileParams& Profile_params() { return params; }

void Profile_setPath(std::string_view path) { profilePath.assign(path); }

std::string Profile_installDir(std::string_view programPath) {
    if (const char* zarn = std::getenv("ZARN")) {
        std::string dir = zarn;
        if (dir.empty() || dir.back() != '/') dir += '/';
        return dir;
    }
    std::size_t slash = programPath.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(programPath.substr(0, slash + 1));
}

int Profile_readLine(NFILE* file, std::string& line) {
    line.clear();
    for (;;) {
        int c = nfgetc(file);
        if (c < 0) return 0;
        if (c == '\n') return 1;
        // Blanks, and the carriage return of a profile saved with DOS line
        // ends, are dropped as the front end drops them.
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (line.size() == longestLine) badProfile("line longer than 128 characters: " + line.substr(0, 20) + "...");
        line += static_cast<char>(c);
    }
}

void Profile_parseLine(std::string_view line) {
    std::string copy(line);  // strtod and strtol need a terminated text
    for (const auto& [key, index] : lengthKeys) {
        if (startsWith(copy, key)) {
            const char* text = copy.c_str() + std::strlen(key);
            params.lenDtype[index] = integerPart(readReal(text, key), key);
            return;
        }
    }
    for (const IntKey& k : costKeys) {
        if (startsWith(copy, k.key)) {
            const char* text = copy.c_str() + std::strlen(k.key);
            params.*k.field = static_cast<double>(readLong(text, k.key));
            return;
        }
    }
    if (startsWith(copy, "$TICKS_PER_SECOND:")) {
        const char* text = copy.c_str() + std::strlen("$TICKS_PER_SECOND:");
        double ticks = readReal(text, "$TICKS_PER_SECOND:");
        if (!std::isfinite(ticks) || ticks <= 0) badProfile("$TICKS_PER_SECOND must be a positive number");
        params.TICKS_PER_SECOND = ticks;
        ticksGiven = true;
        return;
    }
    if (startsWith(copy, "$NET:")) {
        // Two-line form: the first two lines give the table.
        if (netLinesSeen >= 2) return;
        const char* text = copy.c_str() + 5;
        NetEntry e = readNetEntry(text, "$NET:");
        if (netLinesSeen == 0) params.net.clear();
        params.net.push_back(e);
        ++netLinesSeen;
        return;
    }
    if (startsWith(copy, "$NET")) {
        if (netLinesSeen > 0) return;
        const char* text = copy.c_str() + 4;
        long count = readLong(text, "$NET");
        expect(text, ':', "$NET");
        // Every entry takes at least six characters, so the line bounds the count.
        if (count < 0 || static_cast<std::size_t>(count) > copy.size()) badProfile("$NET count out of range");
        std::vector<NetEntry> table;
        for (long i = 0; i < count; ++i) {
            table.push_back(readNetEntry(text, "$NET"));
            expect(text, ';', "$NET");
        }
        params.net = std::move(table);
        return;
    }
    if (startsWith(copy, "$VERSION")) params.version = copy.substr(std::strlen("$VERSION"));
    // The front end reads and checks the operator lines, in either case;
    // here only this one cost is taken, and a line it would refuse leaves
    // it unknown.
    if (copy.size() >= 4 && (copy[0] == 'r' || copy[0] == 'R') && copy.compare(1, 3, "8+:") == 0) {
        char* end = nullptr;
        const double cost = std::strtod(copy.c_str() + 4, &end);
        params.R8_ADD = end != nullptr && *end == '\0' && std::isfinite(cost) && cost >= 0 ? cost : 0;
    }
}

namespace {
// Applies every line, the last one also when it has no newline.
void applyLines(NFILE* file, void (*apply)(std::string_view)) {
    std::string line;
    for (int more = 1; more != 0;) {
        more = Profile_readLine(file, line);
        apply(line);
    }
}
}  // namespace

void Profile_readAll(NFILE* file) { applyLines(file, Profile_parseLine); }

void Profile_read(std::string_view programPath) {
    std::string path = profilePath.empty() ? Profile_installDir(programPath) + "fun.std" : profilePath;
    NFILE* file = nfopen(path, "c");
    if (file == nullptr) Msg_fatal(0, path.c_str(), systemCannotOpen);
    currentPath = path;
    ticksGiven = false;
    netLinesSeen = 0;
    Profile_readAll(file);
    nfclose(file);
    if (!ticksGiven) badProfile("no $TICKS_PER_SECOND line");
    currentPath.clear();
}

double Profile_netTime(long bytes) {
    // Without a network table there is no cost to give; callers that need
    // one must check that the profile has a $NET table.
    if (params.net.empty()) return 0;
    const NetEntry* chosen = &params.net.front();
    for (const NetEntry& e : params.net)
        if (e.startSize <= bytes) chosen = &e;
    return chosen->a + chosen->b * static_cast<double>(bytes);
}

void Profile_parseConvert(std::string_view line) {
    if (startsWith(line, "$CONVERT:")) Profile_parseLine(line);
}

void Profile_readConvert(NFILE* file) { applyLines(file, Profile_parseConvert); }

void Opt_typeLength(std::string_view arg) {
    if (arg.size() <= 3) return;
    std::string s(arg);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s.compare(0, 2, "-t") != 0) return;
    std::string_view rest = std::string_view(s).substr(2);
    int index;
    std::size_t letters = 1;
    if (rest.substr(0, 2) == "dc") {
        index = 7;
        letters = 2;
    } else {
        switch (rest[0]) {
        case 'l': index = 2; break;
        case 'i': index = 3; break;
        case 'r': index = 4; break;
        case 'c': index = 6; break;
        case 'd': index = 5; break;
        default: return;
        }
    }
    std::string number(rest.substr(letters));
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(number.c_str(), &end, 10);
    if (end == number.c_str() || errno == ERANGE || value < 1 || value > INT_MAX) return;
    params.lenDtype[index] = static_cast<int>(value);
}

void Opt_typeLengths(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("-tg") || arg.starts_with("-tm")) continue;
        if (arg.starts_with("-t") || arg.starts_with("-T")) Opt_typeLength(arg);
    }
}

int Type_size(int code) {
    if (code >= 1 && code <= 32765) return code;
    if (code >= -38 && code <= -1) return params.lenDtype[-code];
    return 0;
}

}  // namespace zarn
