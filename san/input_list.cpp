// The project input list: command-line source names and the names listed
// in "&" project files, in command-line order.
#include "san/input_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include "stage/project_list.h"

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
    // A device or a pipe would give lines without end.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        diag_.fatal(SanMessage::ProjectListUnusable, path.c_str(), "it is not a regular file");
    }
    project_.reset(nfopen(path, "rt"));
    if (!project_) diag_.fatal(SanMessage::CannotOpenInput, path.c_str());
    projectPath_ = path;
    lineNumber_ = 0;
    bytesRead_ = 0;
    auto slash = path.rfind('/');
    projectDirectory_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    projectMode_ = true;
    endOfFile_ = false;
}

std::optional<std::string> InputList::readLine() {
    if (endOfFile_) return std::nullopt;
    std::string line;
    ++lineNumber_;
    for (;;) {
        int c = nfgetc(project_.get());
        if (c == EOF) {
            endOfFile_ = true;
            // A last line without a newline still counts.
            if (line.empty()) return std::nullopt;
            break;
        }
        ++bytesRead_;
        if (c == '\n') break;
        line += static_cast<char>(c);
        if (const std::string refusal = Prj_lineRefusal(line.size(), lineNumber_, bytesRead_); !refusal.empty()) {
            diag_.fatal(SanMessage::ProjectListUnusable, projectPath_.c_str(), refusal.c_str());
        }
    }
    return line;
}

std::optional<std::string> InputList::nextProjectName() {
    if (!projectMode_) return std::nullopt;
    // A relative name is found from the current directory or else from the
    // project file's own directory.
    auto inProject = [this](const std::string& name) {
        if (name.empty() || name[0] == '/' || ::access(name.c_str(), F_OK) == 0) return name;
        std::string joined = projectDirectory_ + name;
        return ::access(joined.c_str(), F_OK) == 0 ? joined : name;
    };
    auto exists = [&](const std::string& name) { return ::access(inProject(name).c_str(), F_OK) == 0; };
    while (auto line = readLine()) {
        if (auto name = Prj_lineName(*line, exists)) return inProject(*name);
    }
    project_.reset();
    projectMode_ = false;
    return std::nullopt;
}

}  // namespace zarn
