// Helpers of the driver tests.
#include "driver/tests/support.h"

#include "driver/messages.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zarn::test {

const char* const kStagePrograms[7] = {"zarn.san", "zarn.dan", "zarn.pan", "zarn.tan",
                                       "zarn.inf", "zarn.gen", "zarn.mak"};

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zarn-driver-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Canonical, so that paths the driver resolves compare equal.
    path_ = fs::canonical(pattern).string();
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave directories without permissions; give them back first.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool makeInstallation(const std::string& dir) {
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
    for (const char* program : kStagePrograms) fs::create_symlink(DRIVER_STUB_STAGE, fs::path(dir) / program);
    return complete;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const std::map<std::string, std::optional<std::string>>& env) {
    TempDir outputs;
    const std::string outPath = outputs / "stdout";
    const std::string errPath = outputs / "stderr";
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(120);
        for (const auto& [name, value] : env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        execv(argv[0], argv.data());
        _exit(121);
    }
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

std::string driverProgram() { return std::string(ZARN_TREE_DIR) + "/zarn"; }

std::vector<StubCall> readStubLog(const std::string& path) {
    std::vector<StubCall> calls;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CALL ", 0) == 0) {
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
    zarn::registerDriverMessages();
    return true;
}();

}  // namespace
