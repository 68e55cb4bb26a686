// Helpers of the driver tests: a test installation with stub stage programs,
// the log the stubs leave, and the real `zarn` program; temporary
// directories, files and program runs come from testing/.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/run.h"
#include "testing/temp_dir.h"

namespace zarn::test {

// Whether anything, a dangling symbolic link included, is at `path`.
bool exists(const std::string& path);

// The stage programs that a stub stands in for.
extern const char* const kStagePrograms[7];

// An installation in `dir`: the real tree's fun.std and config/ (when built)
// and the stub program under every stage name, or with `realSyntaxAnalysis`
// the real zarn.san and stubs for the later stages. Returns false when the
// real tree's profile configuration is missing.
bool makeInstallation(const std::string& dir, bool realSyntaxAnalysis = false);

// The syntax analysis built into the real installation tree.
std::string syntaxProgram();

// Path -> checksum of every regular file below `root` (links not followed).
std::map<std::string, std::string> checksums(const std::string& root);

// The driver built into the real installation tree.
std::string driverProgram();

// One start of a stub stage, as recorded in its log.
struct StubCall {
    std::string program;
    std::vector<std::string> argv;
};
std::vector<StubCall> readStubLog(const std::string& path);

}  // namespace zarn::test
