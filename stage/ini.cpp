// INI reader over whole files: sections in brackets, "key=value" lines, ';'
// starting a comment. A missing file, section or key gives the caller's
// fallback, so a reader never fails on what the GUI did not write.
#include "stage/ini.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace zarn {
namespace {

// Looks up one value per call by reading the whole file again, so nothing is cached between calls.
// iniGetString splits the text into lines, finds the section and then the key, and iniGetInt
// parses the string it returns. Names must match exactly, including case and blanks.
bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A final newline adds no extra empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string iniGetString(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback) {
    std::string text;
    if (!readWholeFile(path, text)) return fallback;
    bool inSection = false;
    for (std::string line : splitLines(text)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t comment = line.find(';');
        // The cut applies inside values too: "k=a;b" yields "a".
        if (comment != std::string::npos) line.erase(comment);
        if (inSection) {
            // The next header ends the search, so a later section of the same name is not
            // consulted.
            if (!line.empty() && line[0] == '[') return fallback;
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos && line.compare(0, equals, key) == 0 && equals == key.size()) {
                // Splits at the first '=', so "k=a=b" yields "a=b", and "k=" yields an empty
                // string, not the fallback.
                return line.substr(equals + 1);
            }
        } else if (!line.empty() && line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string::npos && line.compare(1, close - 1, section) == 0 &&
                close - 1 == section.size()) {
                inSection = true;
            }
        }
    }
    return fallback;
}

int iniGetInt(const std::string& path, const std::string& section, const std::string& key, int fallback) {
    const std::string value = iniGetString(path, section, key, std::to_string(fallback));
    const char* text = value.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // Text without a leading number gives the fallback, while "12abc" gives 12.
    if (end == text || errno != 0 || number < INT_MIN || number > INT_MAX) return fallback;
    return static_cast<int>(number);
}

}  // namespace zarn
