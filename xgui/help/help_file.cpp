// Writing and reading the pieces of xzarn.hlp and xzarn.ndx.
#include "xgui/help/help_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <map>

namespace zarn::xgui::helpfile {

// Formats and parses the records of the help text file and its index, so that the fixed-width
// offset field has one writer and one parser. The writing functions only build strings, and those
// that carry an offset go through offsetField. A lookup runs in two steps: findIndexOffset turns a
// key into a byte offset, and readTopic seeks there and splits the topic into title, display text,
// links and related topics. No state is kept between calls; each reader opens its file anew.
std::string offsetField(long offset) {
    std::string digits = std::to_string(offset);
    if (digits.size() < kOffsetDigits) digits.insert(0, kOffsetDigits - digits.size(), '0');
    return digits;
}

std::string linkText(const std::string& name, long offset) { return "{" + name + "~:" + offsetField(offset) + "}"; }

std::string relatedText(const std::string& name, long offset) { return "~@" + name + "~:" + offsetField(offset); }

std::string indexLine(const std::string& key, long offset) { return key + "~:" + offsetField(offset) + "\n"; }

std::string braceText(char brace) { return std::string("~") + brace; }

// Both overflow results, LONG_MAX and -1, are refused by the range check in readTopic, so a
// damaged field ends as an out-of-range offset and not as a wrapped number.
long parseOffset(const std::string& field) {
    std::size_t at = 0;
    while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at]))) ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) negative = field[at++] == '-';
    long value = 0;
    for (; at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])); ++at) {
        const int digit = field[at] - '0';
        // Past the range is no offset of any file: make it one that is out of range.
        if (value > (LONG_MAX - digit) / 10) return negative ? -1 : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

namespace {

// Reads up to the next "~:" and then the offset field; false when the file
// ends first. The characters before "~:" go to name.
bool readNameAndOffset(std::istream& in, std::string& name, long& offset) {
    int c = 0;
    while ((c = in.get()) != EOF) {
        // A tilde without a colon after it belongs to the name; peek leaves the next character in
        // the stream for the following round.
        if (c == '~' && in.peek() == ':') {
            in.get();
            std::string field;
            for (std::size_t i = 0; i < kOffsetDigits && (c = in.get()) != EOF; ++i) field += static_cast<char>(c);
            offset = parseOffset(field);
            return field.size() == kOffsetDigits;
        }
        name += static_cast<char>(c);
    }
    return false;
}

}  // namespace

ReadStatus readTopic(const std::string& path, long offset, Topic& topic) {
    topic = Topic{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadStatus::NoFile;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (offset < 0 || size < 0 || offset > size) return ReadStatus::OffsetOutOfRange;
    in.seekg(offset);
    if (!in) return ReadStatus::OffsetOutOfRange;
    // getline sets eof when it stops for lack of a newline, which tells a cut title from a whole
    // one. An offset equal to the file size passes the range check and ends here too.
    if (!std::getline(in, topic.title) || in.eof()) return ReadStatus::Corrupted;

    // The map gives the order by name and lets a later mention overwrite the offset of an earlier
    // one.
    std::map<std::string, long> related;
    bool inLink = false;
    int c = 0;
    while ((c = in.get()) != EOF) {
        if (c == '~' && in.peek() == '~') break;
        if (c == '~' && (in.peek() == '{' || in.peek() == '}')) {
            topic.text += static_cast<char>(in.get());
            continue;
        }
        if (c == '~' && in.peek() == '@') {
            in.get();
            std::string name;
            long target = 0;
            const bool whole = readNameAndOffset(in, name, target);
            topic.text += name;
            if (whole) related[name] = target;
            continue;
        }
        if (c == '{') {
            std::string name;
            long target = 0;
            const bool whole = readNameAndOffset(in, name, target);
            // For "{Index~:0000000042}" the name and field are consumed here, giving kLinkStart
            // and "Index"; the closing brace is still unread, and the loop turns it into kLinkEnd
            // because inLink is set.
            topic.text += kLinkStart;
            topic.text += name;
            if (whole) topic.links.push_back({name, target});
            inLink = true;
            continue;
        }
        if (c == '}' && inLink) {
            topic.text += kLinkEnd;
            inLink = false;
            continue;
        }
        topic.text += static_cast<char>(c);
    }
    topic.related.assign(related.begin(), related.end());
    return ReadStatus::Ok;
}

std::optional<long> findIndexOffset(const std::string& path, const std::string& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in || key.empty()) return std::nullopt;
    std::string line;
    while (std::getline(in, line)) {
        // This is a prefix match, so the order of the lines decides which of several candidates
        // wins.
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::size_t tilde = line.rfind('~');
        if (tilde == std::string::npos || tilde + 1 >= line.size() || line[tilde + 1] != ':') return std::nullopt;
        return parseOffset(line.substr(tilde + 2));
    }
    return std::nullopt;
}

}  // namespace zarn::xgui::helpfile
