// What no user input may do to the pipeline end to end: names of directories
// and files that make or the shell would take for syntax run nothing that the
// user did not write, through `make`, `make projects` and `./LOAD`; and a
// scheduler killed as it renames its model into place leaves nothing that
// stops the next run.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/files.h"
#include "testing/profiles.h"
#include "testing/run.h"
#include "testing/temp_dir.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kExample = fs::path(ZARN_SOURCE_DIR) / "examples" / "heat";

class PipelineSafety : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = {{"ZARN", kTree.string()}, {"HOME", dir_.path()}};
    }

    // The example's sources copied into `where`, sweep.f under `sweepName`.
    static void copyExample(const fs::path& where, const std::string& sweepName = "sweep.f") {
        fs::create_directories(where);
        for (const char* name : {"heat.f", "totals.f", "grid.inc"}) fs::copy_file(kExample / name, where / name);
        fs::copy_file(kExample / "sweep.f", where / sweepName);
    }

    RunResult zarn(const std::vector<std::string>& args, const fs::path& cwd) const {
        std::vector<std::string> all{"-FS" + profileWithFreeNetwork()};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram((kTree / "zarn").string(), all, cwd.string(), env_);
    }

    // Every file below the test's directory whose name says that a command
    // hidden in a name was run.
    std::vector<std::string> planted() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
            if (entry.path().filename().string().starts_with("pwned")) found.push_back(entry.path().string());
        }
        return found;
    }

    // The names a run writes into its database: those a kept database holds.
    std::vector<std::string> databaseNames() const {
        const fs::path work = fs::path(dir_.path()) / "names";
        copyExample(work);
        const RunResult run = zarn({"heat.f", "sweep.f", "totals.f", "-savetmp"}, work);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work / "zarn.tmp")) names.push_back(entry.path().filename());
        fs::remove_all(work);
        return names;
    }

    // Runs `zarn` on the example in `cwd` with `args`, calling `atStage`
    // when the driver starts the stage `stage`, before it runs.
    std::optional<RunResult> zarnWithStep(const std::vector<std::string>& args, const fs::path& cwd,
                                          const std::string& stage, const std::function<void()>& atStage) const {
        std::vector<std::string> all{"-FS" + profileWithFreeNetwork(), "heat.f", "sweep.f", "totals.f"};
        all.insert(all.end(), args.begin(), args.end());
        Conditions conditions;
        conditions.env = env_;
        conditions.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot run under a tracer
        conditions.atStart = [&](const std::string& program) {
            if (fs::path(program).filename() == stage) atStage();
        };
        return runProgramUnder((kTree / "zarn").string(), all, cwd.string(), conditions);
    }

    // Runs `step` as the account `other`, in a process of its own.
    static void asAccount(const passwd& other, const std::function<bool()>& step) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(other.pw_gid) != 0 || setuid(other.pw_uid) != 0) _exit(120);
            _exit(step() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other account's step failed";
    }

    // A link to `victim` at every name of `names` that `dir` does not hold.
    static bool plantLinks(const fs::path& dir, const std::vector<std::string>& names, const fs::path& victim) {
        std::error_code error;
        for (const std::string& name : names)
            if (!fs::exists(fs::symlink_status(dir / name, error))) fs::create_symlink(victim, dir / name, error);
        return !error;
    }

    TempDir dir_;
    Environment env_;
};

// A coded message of the driver or a stage: code, " : ", the severity word.
const std::regex kCodedError("(^|\n)[0-9]{4} : \\*\\*(Error|Fatal)\\*\\* [^\n]+\n");

// One directory per kind of syntax, nested, so that one run takes every kind
// through each place a path is written; a source of the same kind of name.
TEST_F(PipelineSafety, HostileNamesRunNothingThroughMakeAndLoad) {
    const fs::path work = fs::path(dir_.path()) / "x';touch pwned1;'" / "$(shell touch pwned2)" / "`touch pwned3`" /
                          "a b#c%d;$HOME$$" / "\"q\"";
    copyExample(work, "s'w;e$(x)#p%.f");
    const RunResult run = zarn({"heat.f", "s'w;e$(x)#p%.f", "totals.f"}, work);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path target = work / "ZARN";
    const RunResult make = runProgram("/usr/bin/make", {}, target.string(), env_);
    EXPECT_EQ(make.status, 0) << make.out << make.err;
    const RunResult projects = runProgram("/usr/bin/make", {"projects"}, target.string(), env_);
    EXPECT_EQ(projects.status, 0) << projects.out << projects.err;
    EXPECT_NE(projects.out.find("   Project: " + target.string() + "/master.prj\n"), std::string::npos)
        << projects.out;
    const RunResult load = runProgram((target / "LOAD").string(), {"2"}, target.string(), env_);
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(load.out, readText(kExample / "expected.out"));
    EXPECT_EQ(planted(), std::vector<std::string>{});
}


// A line break cannot stand in a line of a project list or a Makefile: such a
// name is refused with a message that names it, before anything is written.
TEST_F(PipelineSafety, LineBreaksInNamesAreRefused) {
    const fs::path work = fs::path(dir_.path()) / "work";
    copyExample(work);
    fs::copy_file(work / "sweep.f", work / "sw\neep.f");
    copyExample(fs::path(dir_.path()) / "a\nb");
    struct Case {
        std::vector<std::string> args;
        fs::path cwd;
        std::string message;
    };
    const Case cases[] = {
        {{"heat.f", "sw\neep.f", "totals.f"}, work,
         "2135 : **Error** File name " + work.string() + "/sw\neep.f holds a line break\n"},
        {{"heat.f", "sweep.f", "totals.f", "-tgout\nput"}, work,
         "2126 : **Error** Directory out\nput is not used for ZARN 77 files: its name holds a line break\n"},
        {{"heat.f", "sweep.f", "totals.f"}, fs::path(dir_.path()) / "a\nb",
         "2135 : **Error** File name " + dir_.path() + "/a\nb/heat.f holds a line break\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const RunResult run = zarn(c.args, c.cwd);
        EXPECT_EQ(run.status, -6);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(c.cwd / "ZARN" / "master.prj"));
    }
}

// The scheduler saves its model through a temporary file that it renames into
// place. Killed just before the rename, it leaves that file behind; the run
// that resumes the pipeline removes it, succeeds, and removes the database.
TEST_F(PipelineSafety, SchedulerKilledAtItsRenameIsFollowedByARunThatSucceeds) {
    const fs::path work = fs::path(dir_.path()) / "work";
    copyExample(work);
    // An installation whose scheduler fails at once, so that the driver stops
    // before it with the database of the three analyses kept.
    const fs::path install = fs::path(dir_.path()) / "install";
    fs::create_directories(install);
    for (const auto& entry : fs::directory_iterator(kTree)) {
        if (entry.path().filename() != "zarn.tan") fs::create_symlink(entry.path(), install / entry.path().filename());
    }
    fs::create_symlink("/bin/false", install / "zarn.tan");
    env_["ZARN"] = install.string();
    const std::vector<std::string> sources{"heat.f", "sweep.f", "totals.f"};
    std::vector<std::string> args = sources;
    args.insert(args.end(), {"-savetmp", "-debug4"});
    const RunResult stopped = zarn(args, work);
    ASSERT_EQ(stopped.status, -1) << stopped.out << stopped.err;
    ASSERT_EQ(readText(work / "zarn.tmp" / "stage"), "3\n");

    // The scheduler's arguments as the driver gave them.
    const std::map<int, StageStart> starts = stageStartsOf(stopped.out);
    ASSERT_EQ(starts.count(4), 1u) << stopped.out;
    const std::vector<std::string> schedulerArgs = starts.at(4).args;

    // The moment of its first rename, counted on a copy of the database.
    fs::copy(work / "zarn.tmp", work / "saved", fs::copy_options::recursive);
    const Conditions traced = tracedConditions(env_);
    std::vector<long> changes;
    const auto clean = runProgramUnder((kTree / "zarn.tan").string(), schedulerArgs, work.string(), traced, &changes);
    ASSERT_TRUE(clean) << "the system refused to let the test trace the stage";
    ASSERT_EQ(clean->status, 0) << clean->err;
    long rename = 0;
    while (rename < static_cast<long>(changes.size()) && changes[static_cast<std::size_t>(rename)] != SYS_rename)
        ++rename;
    ASSERT_LT(rename, static_cast<long>(changes.size())) << "the scheduler renamed nothing";
    fs::remove_all(work / "zarn.tmp");
    fs::rename(work / "saved", work / "zarn.tmp");

    Conditions killing = traced;
    killing.killAtChange = rename + 1;
    const auto killed = runProgramUnder((kTree / "zarn.tan").string(), schedulerArgs, work.string(), killing);
    ASSERT_TRUE(killed);
    ASSERT_EQ(killed->status, 1000 + SIGKILL);
    bool leftBehind = false;
    for (const auto& entry : fs::directory_iterator(work / "zarn.tmp")) {
        const std::string name = entry.path().filename().string();
        leftBehind = leftBehind || (name.starts_with("$$") && name.find(".fls.") != std::string::npos);
    }
    EXPECT_TRUE(leftBehind) << "the kill came before the model's temporary file was written";

    fs::remove(install / "zarn.tan");
    fs::create_symlink(kTree / "zarn.tan", install / "zarn.tan");
    const RunResult resumed = zarn(sources, work);
    EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_NE(resumed.err.find("3119 : **Warning** Previous ZARN 77 processing are incomplete. Run stage 4 from 7"),
              std::string::npos)
        << resumed.err;
    EXPECT_EQ(resumed.err.find("is kept"), std::string::npos) << resumed.err;
    EXPECT_FALSE(fs::exists(work / "zarn.tmp"));
}

// A stage started by hand without -m works in the current directory only
// when that is a database directory the driver made: anywhere else it would
// truncate and remove the user's files that have database names (io.swp,
// 0.knc, 7.tm0). Each stage gets the arguments the driver gave it, less -m.
TEST_F(PipelineSafety, StagesWithoutADatabaseDirectoryTouchNothingOfTheUsers) {
    const fs::path work = fs::path(dir_.path()) / "work";
    copyExample(work);
    const RunResult run = zarn({"heat.f", "sweep.f", "totals.f", "-savetmp", "-debug4"}, work);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::map<std::string, std::vector<std::string>> stageArgs;  // program -> arguments without -m
    for (const auto& stage : stageStartsOf(run.out)) {
        std::vector<std::string> args;
        for (const std::string& word : stage.second.args) {
            if (!word.starts_with("-m")) args.push_back(word);
        }
        stageArgs[fs::path(stage.second.program).filename().string()] = args;
    }
    ASSERT_EQ(stageArgs.size(), 6u) << run.out;

    // The user's directory: the database as the run left it and files of
    // the user's under database names.
    const fs::path user = fs::path(dir_.path()) / "user";
    fs::copy(work / "zarn.tmp", user, fs::copy_options::recursive);
    fs::remove(user / ".zarn");
    for (const char* name : {"io.swp", "0.knc", "7.tm0", "7.dt0", "7.asz", "IO.SWP"}) writeText(user / name, "mine");
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(user)) before[entry.path().string()] = readText(entry.path());
    for (const char* program : {"zarn.san", "zarn.dan", "zarn.pan", "zarn.tan", "zarn.gen"}) {
        SCOPED_TRACE(program);
        const RunResult refused = runProgram((kTree / program).string(), stageArgs.at(program), user.string(), env_);
        EXPECT_NE(refused.status, 0);
        EXPECT_NE((refused.out + refused.err).find("is not a ZARN 77 database directory; name one with -m"),
                  std::string::npos)
            << refused.out << refused.err;
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::directory_iterator(user)) after[entry.path().string()] = readText(entry.path());
        EXPECT_EQ(after, before);
    }
    // With the driver's mark, the directory is a database like any other.
    fs::copy_file(work / "zarn.tmp" / ".zarn", user / ".zarn");
    const RunResult accepted = runProgram((kTree / "zarn.dan").string(), stageArgs.at("zarn.dan"), user.string(), env_);
    EXPECT_EQ(accepted.status, 0) << accepted.out << accepted.err;
}

// The user, another account (nobody, when the tests run as root), the names
// a run writes into its database and a private file of the user's, which
// is what the other account's links point at.
class PlantedLinks : public PipelineSafety {
protected:
    void SetUp() override {
        PipelineSafety::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "a second account needs root";
        other_ = getpwnam("nobody");
        ASSERT_NE(other_, nullptr);
        names_ = databaseNames();
        // The other account can pass through the test's directory, not read it.
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        writeText(victim_, kSecret);
        fs::permissions(victim_, fs::perms::owner_read | fs::perms::owner_write);
    }

    static constexpr const char* kSecret = "the user's secret\n";
    const passwd* other_ = nullptr;
    std::vector<std::string> names_;
    const fs::path victim_ = fs::path(dir_.path()) / "victim.txt";
};

// Right after the driver has cleared its database and before the syntax
// analysis writes, a link to a private file of the user's stands at every
// name the run writes there: planted by another member of a group that
// shares the project directory (2775, the user's umask 002), or standing in
// the user's own directory. The user's file stays as it was; the run ends
// with a coded message.
TEST_F(PlantedLinks, LinksAtTheDatabaseNamesNeverLeadTheRunToTheUsersFiles) {
    const fs::path group = fs::path(dir_.path()) / "group";
    copyExample(group);
    ASSERT_EQ(chown(group.c_str(), 0, other_->pw_gid), 0);
    ASSERT_EQ(chmod(group.c_str(), 02775), 0);
    const fs::path own = fs::path(dir_.path()) / "own";
    copyExample(own);
    struct Case {
        const char* what;
        fs::path work;
        bool byOther;
        std::string message;
    };
    const Case cases[] = {
        {"a group's directory, another member plants", group, true,
         "2126 : **Error** Directory ./zarn.tmp/ is not used for ZARN 77 files: other accounts can rename it, or a "
         "directory on its way, in " + group.string() + ", which they can write in"},
        {"the user's own directory", own, false,
         "/0.src Database error: (is a symbolic link, which is never written through: remove it)\n"}};
    const mode_t umaskBefore = umask(002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = zarnWithStep({}, c.work, "zarn.san", [&] {
            const fs::path database = c.work / "zarn.tmp";
            if (c.byOther)
                asAccount(*other_, [&] { return plantLinks(database, names_, victim_); });
            else
                EXPECT_TRUE(plantLinks(database, names_, victim_));
        });
        ASSERT_TRUE(run) << "the system refused to let the test trace the run";
        EXPECT_EQ(readText(victim_), kSecret);
        EXPECT_NE(run->status, 0);
        EXPECT_TRUE(std::regex_search(run->err, kCodedError)) << run->err;
        EXPECT_NE(run->err.find(c.message), std::string::npos) << run->err;
    }
    umask(umaskBefore);
}

// The work tree of a project in a sticky directory, whose ZARN/heat another
// account made first: while the data analysis is about to start, that
// account renames the database away and puts a directory of its own in its
// place, holding copies of the user's files and links to a private file of
// the user's at the names later stages write. The run is refused before it
// makes anything there, and the user's file stays as it was.
TEST_F(PlantedLinks, ADatabaseBelowAnotherAccountsDirectoryIsNeverSwapped) {
    const fs::path project = fs::path(dir_.path()) / "project";
    copyExample(project);
    fs::permissions(project, fs::perms::all | fs::perms::sticky_bit);
    const fs::path tree = project / "ZARN" / "heat";
    asAccount(*other_, [&] {
        std::error_code error;
        fs::create_directories(tree, error);
        fs::permissions(project / "ZARN", fs::perms::all, error);
        fs::permissions(tree, fs::perms::all, error);
        return !error;
    });
    const fs::path database = tree / "data";
    const auto run = zarnWithStep({"-m" + database.string(), "-tg" + (tree / "parallel").string()}, project,
                                  "zarn.dan", [&] {
                                      asAccount(*other_, [&] {
                                          std::error_code error;
                                          fs::rename(database, tree / "away", error);
                                          fs::create_directory(database, error);
                                          for (const auto& entry : fs::directory_iterator(tree / "away", error))
                                              fs::copy_file(entry.path(), database / entry.path().filename(), error);
                                          return !error && plantLinks(database, names_, victim_);
                                      });
                                  });
    ASSERT_TRUE(run) << "the system refused to let the test trace the run";
    EXPECT_EQ(readText(victim_), kSecret);
    EXPECT_EQ(run->status, -6);
    EXPECT_NE(run->err.find("2126 : **Error** Directory " + database.string() +
                            " is not used for ZARN 77 files: it is reached through " + (project / "ZARN").string() +
                            ", which belongs to another account"),
              std::string::npos)
        << run->err;
    EXPECT_FALSE(fs::exists(database));
}

}  // namespace
}  // namespace zarn::test
