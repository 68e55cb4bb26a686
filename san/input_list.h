// The project input list: turns the command line into the sequence of
// source names to parse, with the names of "&" project files inserted in
// place of their argument.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "san/core/messages.h"
#include "zivid/nfile.h"

namespace zarn {

class InputList {
public:
    explicit InputList(Diagnostics& diag) : diag_(diag) {}

    void startInputList(int argc, const char* const* argv);
    std::optional<std::string> nextInputName();
    void openProjectFile(const std::string& path);
    std::optional<std::string> nextProjectName();

private:
    // One line of the project file without its newline; nothing at its end.
    std::optional<std::string> readLine();

    Diagnostics& diag_;
    std::vector<std::string> args_;
    std::size_t position_ = 1;
    bool projectMode_ = false;
    bool endOfFile_ = false;
    std::string projectDirectory_;
    std::string projectPath_;
    std::size_t lineNumber_ = 0;  // of the line being read, from 1
    std::size_t bytesRead_ = 0;
    struct FileCloser {
        void operator()(NFILE* f) const { nfclose(f); }
    };
    std::unique_ptr<NFILE, FileCloser> project_;
};

}  // namespace zarn
