// The reader of the stages' progress tokens and the file statistics.
#include "xgui/run/progress.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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

}  // namespace zarn::xgui
