// The project input list: turns the command line into the sequence of
// source names to parse, with the names of "&" project files inserted in
// place of their argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "san/core/messages.h"

namespace zarn {

class InputList {
public:
    explicit InputList(Diagnostics& diag) : diag_(diag) {}

    void startInputList(int argc, const char* const* argv);
    std::optional<std::string> nextInputName();
    void openProjectFile(const std::string& path);
    std::optional<std::string> nextProjectName();

private:
    Diagnostics& diag_;
    std::vector<std::string> args_;
    std::size_t position_ = 1;
    bool projectMode_ = false;
    std::string projectDirectory_;
    std::vector<std::string> projectLines_;  // of the open project file
    std::size_t nextLine_ = 0;
};

}  // namespace zarn
