// The reader of the stages' progress tokens, the quoting of a failed
// stage's error lines, and the file statistics.
#include "xgui/run/progress.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace zarn::xgui {

ProgressRoute Route_Progress_Token(std::string_view token) {
    ProgressRoute route;
    const std::string_view tag = token.substr(0, 3);
    if (tag == "ACT") route.field = ProgressField::Action;
    else if (tag == "FIL") route.field = ProgressField::File;
    else if (tag == "MOD") route.field = ProgressField::Module;
    else if (tag == "LIN") route.field = ProgressField::Line;
    else if (tag == "PAS") route.field = ProgressField::Pass;
    else {
        route.toLog = true;
        route.text = token;
        return route;
    }
    // The fourth character separates; whatever it is, it is skipped.
    if (token.size() <= 4) return route;
    const std::string_view value = token.substr(4);
    // The FIL rule counts the whole token: up to 23 characters, a value of
    // up to 19 is shown whole.
    route.text = route.field == ProgressField::File ? Shorten_File_Name(value, 19) : std::string(value);
    return route;
}

std::string Shorten_File_Name(std::string_view name, std::size_t wholeUpTo) {
    if (name.size() <= wholeUpTo) return std::string(name);
    return "..." + std::string(name.substr(name.size() - 12));
}

void ProgressReader::feed(std::string_view chunk, const Sink& token, const Sink& overflow) {
    const std::size_t last = chunk.rfind('$');
    std::string_view ended = last == std::string_view::npos ? std::string_view() : chunk.substr(0, last + 1);
    std::string_view rest = last == std::string_view::npos ? chunk : chunk.substr(last + 1);
    if (!ended.empty()) {
        std::string text = std::move(carry_);
        carry_.clear();
        text.append(ended);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('$', start);
            if (end == std::string::npos) break;
            if (end > start) token(std::string_view(text).substr(start, end - start));
            start = end + 1;
        }
    }
    carry_.append(rest);
    if (carry_.size() > kCarryLimit) {
        overflow(carry_);
        carry_.clear();
    }
}

FileStatistics Count_File(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    FileStatistics statistics;
    statistics.size = static_cast<long long>(info.st_size);
    statistics.lines = 1;
    for (std::istreambuf_iterator<char> at(in), end; at != end; ++at) {
        if (*at == '\0') break;
        if (*at == '\n') ++statistics.lines;
    }
    return statistics;
}

namespace {

// Whether a line of a stage's error stream is a message of the stage's
// catalogue (it has its level between asterisks, "**Fatal**").
bool isMessageLine(std::string_view line) { return line.find("**") != std::string_view::npos; }

// Whether a line is the system's reason that a stage prints on the line
// before a failed write or close of a database file: "<path>: <reason>".
// Only a path (with a slash) before the last ": " counts, so that ordinary
// output is not taken for a reason.
bool isReasonLine(std::string_view line) {
    if (line.empty() || line.front() == ' ' || isMessageLine(line)) return false;
    const std::size_t colon = line.rfind(": ");
    return colon != std::string_view::npos && line.substr(0, colon).find('/') != std::string_view::npos &&
           colon + 2 < line.size();
}

}  // namespace

// A sentence in lines of at most `width` characters, broken after a comma
// where one is near enough, else at a blank: a daemon named by its
// process, lock file and socket is wider than the screen on one line. A
// word wider than a line (a long path) is broken after a slash, and a
// name wider than a line where the line ends.
std::string Fold_Sentence(const std::string& sentence, std::size_t width) {
    std::string folded;
    std::size_t start = 0;
    while (sentence.size() - start > width) {
        const std::string_view line(sentence.data() + start, width + 1);
        std::size_t cut = line.rfind(", ");
        if (cut == std::string_view::npos || cut < width / 2) cut = line.rfind(' ');
        else ++cut;
        std::size_t next = cut + 1;  // the blank at the cut goes
        if (cut == std::string_view::npos || cut == 0) {
            cut = line.substr(0, width).rfind('/');
            // A name longer than a line has neither: it is cut where the
            // line ends, so that what follows it (the reason) stays on the
            // screen.
            next = cut == std::string_view::npos || cut == 0 ? (cut = width) : ++cut;
        }
        folded += sentence.substr(start, cut) + "\n";
        start += next;
    }
    return folded + sentence.substr(start);
}

std::string Fold_Message(const std::string& text, std::size_t width) {
    std::string folded;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        folded += Fold_Sentence(line, width);
        if (end == std::string::npos) return folded;
        folded += '\n';
        start = end + 1;
    }
}

// The coded error lines of what a stage wrote on its error stream, the
// first few: they name the file and what was wrong with it, which the
// failure message would otherwise leave to the log. A coded line's reason
// on the line before it comes along: "Unable to write database file" alone
// would not say that the disk is full. Each line is folded so that a long
// path does not make the dialog wider than the screen.
std::string Stage_Error_Lines(const std::string& text) {
    constexpr int kShown = 4;
    constexpr std::size_t kWidth = 80;
    std::string lines;
    auto quote = [&lines](std::string_view line) {
        lines += (lines.empty() ? "" : "\n") + Fold_Sentence(std::string(line), kWidth);
    };
    int shown = 0;
    std::string_view before;
    for (std::size_t at = 0; at < text.size() && shown < kShown;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (line.find("**Fatal**") != std::string_view::npos || line.find("**Error**") != std::string_view::npos) {
            if (isReasonLine(before)) quote(before);
            quote(line);
            ++shown;
        }
        before = line;
        at = end + 1;
    }
    return lines;
}

}  // namespace zarn::xgui
