// End-to-end tests of the runtime library: Fortran 77 programs written the
// way zarn.gen writes them (tests/programs/), built in a fresh target
// directory with the installation's include files, libZARN.a and LOAD and
// the tools of the profile's tools.cfg, as the generated Makefile builds
// them, then run with "./LOAD <nodes>" under a deadline.  Each program
// checks its own results against a sequential computation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ini_store.h"
#include "testing/temp_dir.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kPrograms = ZARN_RUNTIME_FIXTURES;
constexpr const char* kMpiProfile = "Generic/f77";
constexpr const char* kPvmProfile = "PII-400-Linux/g77/pvm3.4-100Mbit";
// Far above the few seconds a run takes, for a loaded machine with two cores.
constexpr auto kDeadline = std::chrono::seconds(180);

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

struct Finished {
    int status = -1;  // exit status, 128 + signal, or -1
    bool timedOut = false;
    std::string out, err;
};

// Runs argv[0] (found on PATH when it names no directory) in `dir`, in a
// process group of its own, with `input` on stdin; past the deadline the
// whole group is stopped.  127: it could not be started.
Finished run(const std::vector<std::string>& argv, const fs::path& dir, const std::string& input,
             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    const fs::path in = dir / "run.in", out = dir / "run.out", err = dir / "run.err";
    std::ofstream(in) << input;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int fds[3] = {::open(in.c_str(), O_RDONLY), ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                      ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
        for (int i = 0; i < 3; ++i)
            if (fds[i] < 0 || ::dup2(fds[i], i) < 0) ::_exit(126);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    Finished result;
    if (pid < 0) return result;
    ::setpgid(pid, pid);
    auto give_up = std::chrono::steady_clock::now() + kDeadline;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            result.timedOut = true;
            ::kill(-pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    result.out = readText(out);
    result.err = readText(err);
    return result;
}

// A target directory as the driver, zarn.gen and the Makefile leave it:
// the installation's include files, the profile's LOAD and libZARN.a, the
// program's sources and project lists, and the programs built from them.
class Target {
public:
    Target(const std::string& program, const std::string& profile) : profile_(profile) {
        for (const auto& entry : fs::directory_iterator(kTree / "include")) copy(entry.path());
        for (const char* name : {"LOAD", "libZARN.a"}) copy(kTree / "config" / profile / name);
        for (const fs::path& folder : {kPrograms / "common", kPrograms / program})
            for (const auto& entry : fs::directory_iterator(folder)) copy(entry.path());
    }

    const fs::path path() const { return dir_.path(); }

    // Builds every .prj of the directory the way the Makefile does: each
    // source compiled with fc and ff, the objects linked with ld and ldf.
    void build() {
        const std::string tools = (kTree / "config" / profile_ / "tools.cfg").string();
        IniStore ini;
        auto key = [&](const char* name) { return ini.Get_Ini_String(tools, "Options", name, ""); };
        const std::string fc = key("fc"), ld = key("ld");
        for (const auto& entry : fs::directory_iterator(path())) {
            if (entry.path().extension() != ".prj") continue;
            std::vector<std::string> link = {ld};
            for (const std::string& file : words(readText(entry.path()))) {
                if (fs::path(file).extension() != ".f") {
                    link.push_back(file);
                    continue;
                }
                std::vector<std::string> compile = {fc};
                for (const auto& flag : words(key("ff"))) compile.push_back(flag);
                compile.insert(compile.end(), {"-c", file});
                expectBuilds(compile);
                link.push_back(fs::path(file).replace_extension(".o").string());
            }
            for (const auto& flag : words(key("ldf"))) link.push_back(flag);
            link.insert(link.end(), {"-o", entry.path().stem().string()});
            expectBuilds(link);
        }
    }

private:
    void copy(const fs::path& from) {
        fs::copy_file(from, path() / from.filename(), fs::copy_options::overwrite_existing);
    }

    void expectBuilds(const std::vector<std::string>& command) {
        Finished f = run(command, path(), "");
        ASSERT_NE(f.status, 127) << command.front() << " is not installed";
        ASSERT_EQ(f.status, 0) << command.back() << ":\n" << f.out << f.err;
    }

    std::string profile_;
    test::TempDir dir_;
};

// One run of a built program and what it must give.
struct Job {
    int nodes;
    const char* input;
    int status;                       // expected exit status
    std::vector<const char*> output;  // texts the standard output holds
    std::vector<const char*> errors;  // texts the standard error holds
    bool exactOutput;                 // the standard output is the program's "expected" file
    bool tree = false;                // broadcasts go down the tree (ZARN_BROADCAST=tree), as between hosts
};

struct Program {
    const char* name;     // test name
    const char* program;  // folder of tests/programs
    const char* profile;
    std::vector<Job> jobs;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class Programs : public ::testing::TestWithParam<Program> {};

TEST_P(Programs, RunToTheirEnd) {
    const Program& p = GetParam();
    Target target(p.program, p.profile);
    ASSERT_NO_FATAL_FAILURE(target.build());
    const std::string expected = readText(kPrograms / p.program / "expected");
    // Several jobs may share this machine: their processes give the
    // processors up while they wait, and are not tied to processors.  A PVM
    // job gets a virtual machine of its own.
    std::vector<std::pair<std::string, std::string>> environment = {
        {"OMPI_MCA_mpi_yield_when_idle", "1"},
        {"OMPI_MCA_hwloc_base_binding_policy", "none"},
        {"PVM_TMP", target.path().string()}};
    for (const Job& r : p.jobs) {
        SCOPED_TRACE(std::to_string(r.nodes) + " nodes, input \"" + r.input + "\"" + (r.tree ? ", tree" : ""));
        environment.emplace_back("ZARN_BROADCAST", r.tree ? "tree" : "flat");
        Finished f = run({"./LOAD", std::to_string(r.nodes)}, target.path(), r.input, environment);
        environment.pop_back();
        ASSERT_FALSE(f.timedOut) << "the job did not end\n" << f.out << f.err;
        EXPECT_EQ(f.status, r.status) << f.out << f.err;
        if (r.exactOutput) {
            EXPECT_EQ(f.out, expected) << f.err;
        }
        for (const char* text : r.output) EXPECT_NE(f.out.find(text), std::string::npos) << text << "\n" << f.out;
        for (const char* text : r.errors) EXPECT_NE(f.err.find(text), std::string::npos) << text << "\n" << f.err;
    }
}

// The error program's input chooses: 1, a worker reports an error, which
// the master prints before it ends the job; 2, the master stops with code
// 3 while the workers wait for work; 3, a worker stops with code 2 while
// the master waits for its results.
const Job kWorkerError = {3, "1\n", 1, {"** Error ** : WORKER(", "): internal error"}, {}, false};
const Job kWorkerStop = {3, "3\n", 2, {}, {"zarn: node 1 ends the job with status 2"}, false};

const Program kProgramTable[] = {
    {"flow_mpi", "flow", kMpiProfile,
     {{2, "", 0, {}, {}, true},
      {3, "", 0, {}, {}, true},
      {5, "", 0, {}, {}, true},
      // On one node the generated start-up refuses, and the job ends.
      {1, "", 1, {"ZARN must uses more than one processors"}, {}, false}}},
    // Broadcasts from every node to every other (flat), and down the tree:
    // 2500 numbers travel in two parts on MPI; on 5 nodes node 1 passes
    // each broadcast on to node 3.
    {"dynamic_mpi", "dynamic", kMpiProfile,
     {{2, "2500 1.5\n", 0, {}, {}, true}, {3, "2500 1.5\n", 0, {}, {}, true}, {5, "2500 1.5\n", 0, {}, {}, true},
      {3, "2500 1.5\n", 0, {}, {}, true, true}, {5, "2500 1.5\n", 0, {}, {}, true, true}}},
    {"dynamic_pvm", "dynamic", kPvmProfile, {{5, "2500 1.5\n", 0, {}, {}, true, true}}},
    {"flow_pvm", "flow", kPvmProfile, {{3, "", 0, {}, {}, true}}},
    // Large items of every worker at once, taken off the wire early or as
    // they come, and a broadcast of them; PVM packs them into the packet.
    {"gather_mpi", "gather", kMpiProfile,
     {{2, "", 0, {}, {}, true}, {3, "", 0, {}, {}, true}, {5, "", 0, {}, {}, true}}},
    {"gather_pvm", "gather", kPvmProfile, {{3, "", 0, {}, {}, true}}},
    // A node waiting a second, for work or for results, uses little processor time.
    {"idle_mpi", "idle", kMpiProfile, {{2, "", 0, {}, {}, true}}},
    {"errors_mpi", "errors", kMpiProfile,
     {kWorkerError,
      {2, "2\n", 3, {"errors: the master stops with code 3"}, {"zarn: node 0 ends the job with status 3"}, false},
      kWorkerStop}},
    // PVM hands the output of the workers, standard error included, to the
    // master's standard output.
    {"errors_pvm", "errors", kPvmProfile,
     {kWorkerError, {3, "3\n", 2, {"zarn: node 1 ends the job with status 2"}, {}, false}}},
};

INSTANTIATE_TEST_SUITE_P(Runtime, Programs, ::testing::ValuesIn(kProgramTable),
                         [](const auto& info) { return std::string(info.param.name); });

// LOAD names its use, and what is missing, without starting anything.
TEST(Load, RefusesABadCountAndMissingPrograms) {
    for (const char* profile : {kMpiProfile, kPvmProfile}) {
        SCOPED_TRACE(profile);
        Target target("flow", profile);
        for (const char* count : {"0", "two", "65537"}) {
            Finished f = run({"./LOAD", count}, target.path(), "");
            EXPECT_EQ(f.status, 2) << count;
            EXPECT_NE(f.err.find("usage: ./LOAD <nodes>"), std::string::npos) << f.err;
        }
        Finished f = run({"./LOAD", "2"}, target.path(), "");
        EXPECT_EQ(f.status, 2);
        EXPECT_NE(f.err.find("no program master"), std::string::npos) << f.err;
    }
}

// Open MPI's LOAD passes messages through Open MPI's own layer, which
// starts faster than probing for another, unless the user chose one; over
// another MPI it names no layer at all.  The job's "program" here prints
// the layer its nodes were given.
TEST(Load, ChoosesOpenMpisOwnLayerUnlessTheUserChoseOne) {
    Target target("dynamic", kMpiProfile);
    const fs::path script = target.path() / "master";
    std::ofstream(script) << "#!/bin/sh\necho \"pml=${OMPI_MCA_pml-unset}\"\n";
    fs::permissions(script, fs::perms::owner_all);
    struct Case {
        std::vector<std::pair<std::string, std::string>> environment;
        const char* layer;
    };
    const Case cases[] = {{{}, ZARN_OPEN_MPI ? "pml=ob1\npml=ob1\n" : "pml=unset\npml=unset\n"},
                          {{{"OMPI_MCA_pml", "ucx"}}, "pml=ucx\npml=ucx\n"}};
    for (const Case& c : cases) {
        Finished f = run({"./LOAD", "2"}, target.path(), "", c.environment);
        ASSERT_FALSE(f.timedOut);
        EXPECT_EQ(f.status, 0) << f.err;
        EXPECT_EQ(f.out, c.layer) << f.err;
    }
}

}  // namespace
}  // namespace zarn
