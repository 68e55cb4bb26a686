// Helpers of the driver tests.
#include "driver/tests/support.h"

#include "driver/messages.h"


#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace zarn::test {

const char* const kStagePrograms[7] = {"zarn.san", "zarn.dan", "zarn.pan", "zarn.tan",
                                       "zarn.inf", "zarn.gen", "zarn.mak"};

// symlink_status looks at the link itself, and its error_code form makes a path that cannot be
// examined come out as false instead of throwing.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The copies and links use the throwing filesystem calls and overwrite nothing, so a second call
// on the same directory throws.
bool makeInstallation(const std::string& dir, bool realSyntaxAnalysis) {
    const fs::path tree = ZARN_TREE_DIR;
    fs::create_directories(dir);
    bool complete = true;
    for (const char* part : {"fun.std", "config"}) {
        if (fs::exists(tree / part)) {
            fs::copy(tree / part, fs::path(dir) / part, fs::copy_options::recursive);
        } else {
            complete = false;
        }
    }
    for (const char* program : kStagePrograms) {
        const bool real = realSyntaxAnalysis && std::string(program) == "zarn.san";
        // One stub binary can serve under every name because it takes its stage name from argv[0].
        fs::create_symlink(real ? syntaxProgram() : std::string(DRIVER_STUB_STAGE), fs::path(dir) / program);
    }
    return complete;
}

std::map<std::string, std::string> checksums(const std::string& root) {
    std::map<std::string, std::string> sums;
    std::error_code error;
    // A root that cannot be opened gives an empty map; an error on the way ends the walk with the
    // sums so far.
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // is_regular_file follows links, so links to files have to be turned away separately.
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        // FNV-1a over the bytes: enough to see that a file changed.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : readText(it->path().string())) hash = (hash ^ c) * 1099511628211ull;
        sums[it->path().string()] = std::to_string(hash);
    }
    return sums;
}

std::string driverProgram() { return std::string(ZARN_TREE_DIR) + "/zarn"; }

std::string syntaxProgram() { return std::string(ZARN_TREE_DIR) + "/zarn.san"; }

std::vector<StubCall> readStubLog(const std::string& path) {
    std::vector<StubCall> calls;
    std::istringstream in(readText(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CALL ", 0) == 0) {
            // The stub logs argv[0] as an ARG line too, so a start with one argument yields two
            // entries; END lines are skipped.
            calls.push_back({line.substr(5), {}});
        } else if (line.rfind("ARG ", 0) == 0 && !calls.empty()) {
            calls.back().argv.push_back(line.substr(4));
        }
    }
    return calls;
}

}  // namespace zarn::test

namespace {

// Every test binary speaks with the driver's message tables.
const bool kRegistered = [] {
    // Runs as the initializer of a namespace-scope constant, so no test has to call it.
    zarn::registerDriverMessages();
    return true;
}();

}  // namespace
