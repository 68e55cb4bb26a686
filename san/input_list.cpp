// The project input list: command-line source names and the names listed
// in "&" project files, in command-line order.
#include "san/input_list.h"

#include <unistd.h>

namespace zarn {

void InputList::startInputList(int argc, const char* const* argv) {
    args_.assign(argv, argv + argc);
    position_ = 1;
    projectMode_ = false;
    endOfFile_ = false;
    projectDirectory_.clear();
    project_.reset();
}

std::optional<std::string> InputList::nextInputName() {
    if (projectMode_) {
        if (auto name = nextProjectName()) return name;
    }
    while (position_ < args_.size()) {
        const std::string& arg = args_[position_];
        if (!arg.empty() && arg[0] == '-') {
            ++position_;
            continue;
        }
        if (!arg.empty() && arg[0] == '&') {
            openProjectFile(arg.substr(1));
            ++position_;
            if (auto name = nextProjectName()) return name;
            continue;
        }
        ++position_;
        return arg;
    }
    return std::nullopt;
}

void InputList::openProjectFile(const std::string& path) {
    project_.reset(nfopen(path, "rt"));
    if (!project_) diag_.fatal(san_msg::cantOpenInput, path.c_str());
    auto slash = path.rfind('/');
    projectDirectory_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    projectMode_ = true;
    endOfFile_ = false;
}

std::optional<std::string> InputList::readLine() {
    if (endOfFile_) return std::nullopt;
    std::string line;
    for (;;) {
        int c = nfgetc(project_.get());
        if (c == EOF) {
            endOfFile_ = true;
            // A last line without a newline still counts.
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    // A list written on another system ends its lines with CR LF; the CR is
    // no part of the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> InputList::nextProjectName() {
    if (!projectMode_) return std::nullopt;
    while (auto line = readLine()) {
        std::string name;
        for (char c : *line)
            if (c != ' ' && c != '\t') name += c;
        if (name.empty() || name[0] == ';' || name[0] == '#') continue;
        if (name[0] != '/' && ::access(name.c_str(), F_OK) != 0) {
            std::string joined = projectDirectory_ + name;
            if (::access(joined.c_str(), F_OK) == 0) name = joined;
        }
        return name;
    }
    project_.reset();
    projectMode_ = false;
    return std::nullopt;
}

}  // namespace zarn
