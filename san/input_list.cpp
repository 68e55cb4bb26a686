// The project input list: command-line source names and the names listed
// in "&" project files, in command-line order.
#include "san/input_list.h"

#include <unistd.h>

#include "stage/project_list.h"

namespace zarn {

void InputList::startInputList(int argc, const char* const* argv) {
    args_.assign(argv, argv + argc);
    position_ = 1;
    projectMode_ = false;
    projectDirectory_.clear();
    projectLines_.clear();
    nextLine_ = 0;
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
    // Read whole and bounded before a name is taken from it: a device or a
    // pipe would give lines without end, and what is checked is what is read.
    const TrustedFile list = readTrustedFile(path, kPathListRules);
    if (list.refusal == TrustRefusal::absent || list.refusal == TrustRefusal::unreadable) {
        diag_.fatal(SanMessage::CannotOpenInput, path.c_str());
    }
    if (!list) diag_.fatal(SanMessage::ProjectListUnusable, path.c_str(), list.why().c_str());
    projectLines_ = splitLines(list.text);
    nextLine_ = 0;
    auto slash = path.rfind('/');
    projectDirectory_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    projectMode_ = true;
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
    while (nextLine_ < projectLines_.size()) {
        if (auto name = Prj_lineName(projectLines_[nextLine_++], exists)) return inProject(*name);
    }
    projectLines_.clear();
    projectMode_ = false;
    return std::nullopt;
}

}  // namespace zarn
