// Nothing of the user's is ever lost, and no failure passes for success: the
// driver and the real syntax analysis (later stages are stubs) against
// directories that are not theirs, full disks and file-size limits in every
// file mode, kills at chosen moments, two runs on one database, paths with
// blanks, and a database left unfinished.
#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "core/directory_claim.h"
#include "core/pipeline_files.h"
#include "driver/tests/support.h"
#include "testing/planted.h"

namespace fs = std::filesystem;

namespace zarn {
namespace {

using test::Conditions;
using test::Environment;
using test::RunResult;
using test::TempDir;

// A coded fatal message of a stage: code, " : ", the severity word.
const std::regex kCodedFatal("(^|\n)[0-9]{4} : \\*\\*Fatal\\*\\* [^\n]+\n");

class SafetyTest : public testing::Test {
protected:
    void SetUp() override {
        test::makeInstallation(install, true);
        fs::create_directories(work);
        fs::create_directories(home);
        for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"}) {
            fs::copy_file(std::string(ZARN_SOURCE_DIR) + "/examples/heat/" + name, work + "/" + name);
        }
    }

    Environment environment(Environment extra = {}) const {
        Environment env{{"ZARN", install}, {"HOME", home}, {"STUB_LOG", log}};
        for (auto& [name, value] : extra) env[name] = value;
        return env;
    }

    RunResult runDriver(const std::vector<std::string>& args, Environment extra = {}) const {
        return test::runProgram(test::driverProgram(), args, work, environment(extra));
    }

    // zarn.san alone on the example, with the arguments the driver would give
    // it, into `db`, plus the switches of a file mode.
    std::vector<std::string> syntaxArguments(const std::string& db, const std::vector<std::string>& mode) const {
        std::vector<std::string> args{"heat.f", "sweep.f", "totals.f", "-m" + db, "-FS" + install + "/fun.std/Generic/f77"};
        args.insert(args.end(), mode.begin(), mode.end());
        return args;
    }

    std::optional<RunResult> runSyntax(const std::string& db, const std::vector<std::string>& mode,
                                       Conditions conditions = {}, std::vector<long>* changes = nullptr) const {
        conditions.env = environment(conditions.env);
        return test::runProgramUnder(test::syntaxProgram(), syntaxArguments(db, mode), work, conditions, changes);
    }

    // The bytes of every file of a directory, by name.
    static std::map<std::string, std::string> contents(const std::string& dir) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dir)) {
            files[entry.path().filename().string()] = test::readText(entry.path().string());
        }
        return files;
    }

    // The names of the files in which two directories' contents differ
    // (binary contents are no help in a failure message).
    static std::string differences(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
        std::string names;
        for (const auto& [name, bytes] : a) {
            if (!b.count(name) || b.at(name) != bytes) names += " " + name;
        }
        for (const auto& [name, bytes] : b) {
            if (!a.count(name)) names += " " + name;
        }
        return names;
    }

    // Starts the driver in the working directory with `args`, its data
    // analysis held at work until the test ends it (its process id is written
    // to `blocked`); returns the driver's process id.
    pid_t startHeldRun(const std::string& blocked, const std::vector<std::string>& args) const {
        const Environment env = environment({{"STUB_BLOCK_zarn_dan", blocked}});
        const std::string driver = test::driverProgram();
        std::vector<char*> argv{const_cast<char*>(driver.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(work.c_str()) != 0) _exit(120);
            for (const auto& [name, value] : env) setenv(name.c_str(), value->c_str(), 1);
            execv(driver.c_str(), argv.data());
            _exit(121);
        }
        return pid;
    }

    std::vector<std::string> stagesRun() const {
        std::vector<std::string> programs;
        for (const auto& call : test::readStubLog(log)) programs.push_back(call.program);
        fs::remove(log);
        return programs;
    }

    // The driver, started in `cwd` with `args`, refuses a directory with
    // message 2126, "Directory <message>": no stage runs and nothing below
    // the root differs from `before`.
    void expectDirectoryRefused(const std::vector<std::string>& args, const std::string& cwd,
                                const std::string& message, const std::map<std::string, std::string>& before) const {
        const RunResult result = test::runProgram(test::driverProgram(), args, cwd, environment());
        EXPECT_EQ(result.status, -6);
        EXPECT_NE(result.err.find("2126 : **Error** Directory " + message + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(stagesRun(), std::vector<std::string>{});
        EXPECT_EQ(test::checksums(root.path()), before);
    }

    TempDir root;
    const std::string install = root.file("zarn");
    const std::string work = root.file("work");
    const std::string home = root.file("home");
    const std::string log = root.file("stages.log");
};

// ---- directories that are not the pipeline's ------------------------------

TEST_F(SafetyTest, UserFilesSurviveEveryDirectoryTheDriverRefuses) {
    test::writeText(home + "/Documents/report.txt", "report");
    test::writeText(home + "/Documents/thesis.tex", "thesis");
    test::writeText(root.file("photos/1.jpg"), "photo one");
    test::writeText(root.file("photos/2.jpg"), "photo two");
    test::writeText(root.file("My Dir/a.txt"), "blank");
    test::writeText(work + "/src/lib.f", "      end\n");
    fs::create_directories(work + "/src/deep");
    fs::create_symlink(work + "/src/deep", work + "/esc");
    fs::create_symlink(home + "/Documents", work + "/docs");
    fs::create_symlink(root.file("photos"), work + "/dblink");
    fs::create_directories(work + "/ZARN");
    fs::create_symlink(work + "/heat.f", work + "/ZARN/heat.f");
    fs::create_directories(work + "/gen");
    fs::create_symlink(work + "/sweep.f", work + "/gen/Makefile");  // a link, even under a generated name
    // The user's files under names the pipeline writes, each alone in a
    // directory that ZARN 77 did not make.
    const char* const databaseNames[] = {"1.txt", "0.ext", "2.tmp", "3.mod", "4.do", "0.src"};
    const char* const targetNames[] = {"Makefile", "support.f", "heat.RES", "heat.PAR", "heat.PRF", "master"};
    for (const char* name : databaseNames) test::writeText(root.file("userdb-" + std::string(name) + "/" + name), name);
    for (const char* name : targetNames) test::writeText(root.file("usertg-" + std::string(name) + "/" + name), name);
    // A target directory of the pipeline's, into which the user put a
    // Makefile of his own: a generated one carries its generator's tag.
    test::writeText(root.file("marked/.zarn"), directoryMarkText(PipelineDirectory::target));
    test::writeText(root.file("marked/master00.f"), "C" + std::string(72, '-') + "zarn\n");
    test::writeText(root.file("marked/Makefile"), "all:\n\tcc -o prog prog.c\n");
    const auto before = test::checksums(root.path());
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"heat.f", "-tg" + home + "/Documents"}, home + "/Documents is not used for ZARN 77 files: it holds "
                                                          "report.txt, which ZARN 77 did not write"},
        {{"heat.f", "-tgdocs"}, "docs is not used for ZARN 77 files: it holds report.txt, which ZARN 77 did not write"},
        {{"heat.f", "-tg" + (root.file("My Dir"))},
         (root.file("My Dir")) + " is not used for ZARN 77 files: it holds a.txt, which ZARN 77 did not write"},
        {{"src/lib.f", "-tgesc/.."},
         "esc/.. is not used for ZARN 77 files: it is the directory of input file src/lib.f"},
        {{"ZARN/heat.f"}, "./ZARN/ is not used for ZARN 77 files: it is the directory of input file ZARN/heat.f"},
        {{"heat.f"}, "./ZARN/ is not used for ZARN 77 files: it holds heat.f, which ZARN 77 did not write"},
        {{"heat.f", "-tggen"}, "gen is not used for ZARN 77 files: it holds Makefile, which ZARN 77 did not write"},
        {{"heat.f", "-m" + (root.file("photos")), "-tgout"},
         (root.file("photos")) + " is not used for ZARN 77 files: it holds 1.jpg, which ZARN 77 did not write"},
        {{"heat.f", "-mdblink", "-tgout"}, "dblink is not used for ZARN 77 files: it is a symbolic link"},
        {{"heat.f", "-m" + (root.file("My Dir")), "-tgout"},
         (root.file("My Dir")) + " is not used for ZARN 77 files: it holds a.txt, which ZARN 77 did not write"},
    };
    std::vector<Case> table(std::begin(cases), std::end(cases));
    const std::string foreign = ", which ZARN 77 did not write";
    for (const char* name : databaseNames) {
        const std::string dir = root.file("userdb-" + std::string(name));
        table.push_back({{"heat.f", "-m" + dir, "-tgout"},
                         dir + " is not used for ZARN 77 files: it holds " + name + foreign});
    }
    for (const char* name : targetNames) {
        const std::string dir = root.file("usertg-" + std::string(name));
        table.push_back({{"heat.f", "-tg" + dir}, dir + " is not used for ZARN 77 files: it holds " + name + foreign});
    }
    table.push_back({{"heat.f", "-tg" + root.file("marked")},
                     root.file("marked") + " is not used for ZARN 77 files: it holds Makefile" + foreign});
    for (const Case& c : table) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectDirectoryRefused(c.args, work, c.message, before);
        EXPECT_TRUE(fs::is_symlink(work + "/dblink"));
        EXPECT_TRUE(fs::is_symlink(work + "/ZARN/heat.f"));
    }
}

// A directory without the mark holds the user's files, whatever their
// names: a project list there (or a file of a temporary's name beside it) is
// the user's, refused as any other file; and no directory the run writes
// into may hold a list or project the run reads, marked or not, with or
// without -savetmp (the run would write its own list over it, and remove it
// with the database). The neighbours the pipeline may take still build: a
// database that is missing, empty, or marked by an earlier run.
TEST_F(SafetyTest, TheUsersProjectListAndItsDirectoryAreNeverTheDatabase) {
    const std::string list = work + "/heat.f\n" + work + "/sweep.f\n" + work + "/totals.f\n";
    test::writeText(home + "/lists/project.prj", list);
    test::writeText(root.file("alone/project.prj"), list);
    test::writeText(root.file("cut/project.prj.zarn-tmp-Ab12Cd"), list);
    test::writeText(root.file("marked/project.prj"), list);
    test::writeText(root.file("marked/.zarn"), directoryMarkText(PipelineDirectory::database));
    test::writeText(root.file("gui/project.xzp"), "[Files]\nnumber=1\nfile0=" + work + "/heat.f\n");
    const std::string lists = home + "/lists";
    const std::string theList = "&" + lists + "/project.prj";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string foreign = ", which ZARN 77 did not write";
    const Case cases[] = {
        {{theList, "-m" + lists}, lists + " is not used for ZARN 77 files: it is the directory of input file " +
                                      lists + "/project.prj"},
        {{theList, "-m" + lists, "-savetmp"}, lists + " is not used for ZARN 77 files: it is the directory of "
                                                      "input file " + lists + "/project.prj"},
        {{theList, "-tg" + lists}, lists + " is not used for ZARN 77 files: it is the directory of input file " +
                                       lists + "/project.prj"},
        {{"&" + root.file("marked/project.prj"), "-m" + root.file("marked")},
         root.file("marked") + " is not used for ZARN 77 files: it is the directory of input file " +
             root.file("marked/project.prj")},
        {{root.file("gui/project.xzp"), "-m" + root.file("gui")},
         root.file("gui") + " is not used for ZARN 77 files: it is the directory of input file " +
             root.file("gui/project.xzp")},
        {{"heat.f", "-m" + root.file("alone")},
         root.file("alone") + " is not used for ZARN 77 files: it holds project.prj" + foreign},
        {{"heat.f", "-m" + root.file("cut")},
         root.file("cut") + " is not used for ZARN 77 files: it holds project.prj.zarn-tmp-Ab12Cd" + foreign},
    };
    const auto before = test::checksums(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectDirectoryRefused(c.args, work, c.message, before);
    }

    fs::create_directories(work + "/empty");
    for (const char* db : {"missing", "empty", "missing"}) {  // the last one is marked by the run before
        SCOPED_TRACE(db);
        const RunResult result = runDriver({theList, "-m" + std::string(db), "-savetmp"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(carriesMark(work + "/" + db, PipelineDirectory::database));
        EXPECT_EQ(test::readText(work + "/" + db + "/project.prj"), list);
        stagesRun();
    }
    EXPECT_EQ(test::readText(lists + "/project.prj"), list);
}

// ---- failed writes in every file mode ----------------------------------------

struct FileMode {
    const char* name;
    std::vector<std::string> switches;
};

const FileMode kFileModes[] = {
    {"virtual", {}},
    {"plain", {"-f"}},
    {"paged", {"-fp-"}},
    {"pagedPlain", {"-f", "-fp-"}},
};

class FileModeTest : public SafetyTest, public testing::WithParamInterface<FileMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, FileModeTest, testing::ValuesIn(kFileModes),
                         [](const testing::TestParamInfo<FileMode>& info) { return std::string(info.param.name); });

// Either the whole database, as a run without limits writes it, or the end
// -6 with a coded fatal message: never a success that is not one.
TEST_P(FileModeTest, FullDiskAndFileSizeLimitEndWithACodedMessage) {
    const std::string reference = root.file("reference");
    fs::create_directories(reference);
    const auto clean = runSyntax(reference, GetParam().switches);
    ASSERT_TRUE(clean);
    ASSERT_EQ(clean->status, 0) << clean->err;
    const auto expected = contents(reference);
    std::size_t largest = 0;
    std::size_t pages = 0;  // what the files take on a file system of 4096-byte pages
    for (const auto& [name, bytes] : expected) {
        largest = std::max(largest, bytes.size());
        pages += (bytes.size() + 4095) / 4096;
    }
    ASSERT_GT(largest, 100u);

    auto check = [&](const std::optional<RunResult>& result, const std::string& db, bool mustFail) {
        ASSERT_TRUE(result);
        if (result->status == 0) {
            EXPECT_FALSE(mustFail);
            EXPECT_EQ(differences(contents(db), expected), "");
            return;
        }
        EXPECT_EQ(result->status, -6) << result->err;
        EXPECT_TRUE(std::regex_search(result->err, kCodedFatal)) << result->err;
    };
    int round = 0;
    for (long limit : {0L, 100L, static_cast<long>(largest / 2), static_cast<long>(largest) - 1,
                       static_cast<long>(largest)}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        const std::string db = root.file("limited" + std::to_string(round++));
        fs::create_directories(db);
        Conditions conditions;
        conditions.fileSizeLimit = limit;
        check(runSyntax(db, GetParam().switches, conditions), db, limit < static_cast<long>(largest));
    }
    for (std::size_t size : {std::size_t{1}, pages / 2, pages - 1}) {
        if (size == 0) continue;
        SCOPED_TRACE("disk of " + std::to_string(size) + " pages");
        const std::string db = root.file("small" + std::to_string(round++));
        fs::create_directories(db);
        Conditions conditions;
        conditions.smallDisk = db;
        conditions.smallDiskBytes = static_cast<long>(size) * 4096;
        const auto result = runSyntax(db, GetParam().switches, conditions);
        ASSERT_TRUE(result) << "the system refused a private mount namespace with a small file system";
        check(result, db, true);
    }
}

// Killed at chosen moments of writing, the database is built again by the
// next run, whole and the same as when nothing went wrong.
TEST_P(FileModeTest, KilledAtAnyMomentTheNextRunBuildsTheSameDatabase) {
    const std::string reference = root.file("reference");
    fs::create_directories(reference);
    const Conditions traced = test::tracedConditions({});
    std::vector<long> changes;
    const auto clean = runSyntax(reference, GetParam().switches, traced, &changes);
    ASSERT_TRUE(clean) << "the system refused to let the test trace the stage";
    ASSERT_EQ(clean->status, 0) << clean->err;
    const long total = static_cast<long>(changes.size());
    ASSERT_GT(total, 10);
    const auto expected = contents(reference);
    // A few moments spread through the run, and the moment before each
    // rename and each sync: where 0.ext is replaced and the containers get
    // their clean marks, the windows in which a kill does most harm.
    std::set<long> moments{1, total / 3, 2 * total / 3, total};
    for (long k = 0; k < total; ++k) {
        if (changes[k] == SYS_rename || changes[k] == SYS_fsync) moments.insert(k + 1);
    }
    for (long moment : moments) {
        SCOPED_TRACE("killed before change " + std::to_string(moment) + " of " + std::to_string(total));
        const std::string db = root.file("db" + std::to_string(moment));
        fs::create_directories(db);
        Conditions killing = traced;
        killing.killAtChange = moment;
        const auto killed = runSyntax(db, GetParam().switches, killing);
        ASSERT_TRUE(killed);
        EXPECT_EQ(killed->status, 1000 + SIGKILL);
        const auto again = runSyntax(db, GetParam().switches);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 0) << again->err;
        EXPECT_EQ(differences(contents(db), expected), "");
    }
}

// A container of garbage, or a stranger's file under a container's name, is
// named and left alone; no run goes on with it, whatever the working store.
TEST_F(SafetyTest, ForeignContainerIsNamedAndKept) {
    const std::string db = root.file("db");
    const std::string garbage(4096, '\0');
    test::writeText(db + "/all.out", garbage);
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, std::vector<std::string>{"-fp-"}}) {
        SCOPED_TRACE(testing::PrintToString(mode));
        const auto result = runSyntax(db, mode);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, -6);
        EXPECT_NE(result->err.find("1018 : **Fatal** " + db +
                                   "/all.out Database error: (is not a database container: remove it or choose "
                                   "another database directory)\n"),
                  std::string::npos)
            << result->err;
        EXPECT_EQ(test::readText(db + "/all.out"), garbage);
    }
}

// ---- the driver's own files --------------------------------------------------

// A full disk after a stage: the first write that fails is the database's
// record, which is named (it used to be reported as the stage file).
TEST_F(SafetyTest, AFullDiskAfterAStageNamesTheFileThatFailed) {
    fs::remove(install + "/zarn.san");
    fs::create_symlink(DRIVER_STUB_STAGE, install + "/zarn.san");
    fs::create_directories(work + "/zarn.tmp");
    Conditions conditions;
    conditions.env = environment({{"STUB_FILL_zarn_san", "0.src"}});
    conditions.smallDisk = work + "/zarn.tmp";
    conditions.smallDiskBytes = 64 * 1024;
    const auto result = test::runProgramUnder(test::driverProgram(), {"heat.f"}, work, conditions);
    ASSERT_TRUE(result) << "the system refused a private mount namespace with a small file system";
    EXPECT_EQ(result->status, -6);
    EXPECT_NE(result->err.find("./zarn.tmp//stages.zarn: No space left on device\n"
                               "2131 : **Error** Can't write file: ./zarn.tmp//stages.zarn, errno=28\n"),
              std::string::npos)
        << result->err;
}

// ---- one run per database ----------------------------------------------------

bool processEnded(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    // A child of a process that is gone may stay a zombie until it is reaped.
    const std::string stat = test::readText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

template <class Condition>
bool waitFor(Condition condition) {
    for (int k = 0; k < 600; ++k) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(SafetyTest, SecondRunOnADatabaseIsRefusedAndStagesEndWithTheirDriver) {
    const std::string blocked = root.file("blocked");
    const pid_t first = startHeldRun(blocked, {"heat.f", "sweep.f", "totals.f"});
    ASSERT_TRUE(waitFor([&] { return test::exists(blocked); })) << "the first run never reached its second stage";
    const pid_t stage = std::stoi(test::readText(blocked));

    const RunResult second = runDriver({"heat.f", "sweep.f", "totals.f"});
    EXPECT_EQ(second.status, -6);
    EXPECT_NE(second.err.find("2129 : **Error** Database directory ./zarn.tmp/ is in use by another ZARN 77 run\n"),
              std::string::npos)
        << second.err;
    EXPECT_TRUE(test::exists(work + "/zarn.tmp/0.src"));  // the first run's database is untouched

    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(waitFor([&] { return processEnded(stage); })) << "the stage outlived its driver";

    fs::remove(blocked);
    const RunResult third = runDriver({"heat.f", "sweep.f", "totals.f"});
    EXPECT_EQ(third.status, 0) << third.err;
}

// Two runs of different programs into one target directory would leave it
// mixing both: the second is refused while the first runs.
TEST_F(SafetyTest, SecondRunIntoATargetIsRefused) {
    const std::string blocked = root.file("blocked");
    const pid_t first = startHeldRun(blocked, {"heat.f", "sweep.f", "totals.f", "-mfirst.tmp"});
    ASSERT_TRUE(waitFor([&] { return test::exists(blocked); })) << "the first run never reached its second stage";
    const pid_t stage = std::stoi(test::readText(blocked));

    const RunResult second = runDriver({"heat.f", "sweep.f", "totals.f", "-msecond.tmp"});
    EXPECT_EQ(second.status, -6);
    EXPECT_NE(second.err.find("2134 : **Error** Target directory ./ZARN/ is in use by another ZARN 77 run\n"),
              std::string::npos)
        << second.err;
    EXPECT_FALSE(test::exists(work + "/second.tmp/0.src"));

    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(waitFor([&] { return processEnded(stage); })) << "the stage outlived its driver";
    fs::remove(blocked);
    EXPECT_EQ(runDriver({"heat.f", "sweep.f", "totals.f", "-msecond.tmp"}).status, 0);
}

// The GUI holds a build's directories with the same claim as the driver
// (claimAndLock, its descriptors not inherited): a driver run on them is
// refused with the lock's message, not a listing error, and nothing of the
// GUI's build changes; the GUI's claim on a driver's running directories is
// refused with the same words.
TEST_F(SafetyTest, TheGuisClaimAndTheDriversLockExcludeEachOther) {
    ASSERT_EQ(runDriver({"heat.f", "sweep.f", "totals.f", "-savetmp"}).status, 0);
    const auto built = test::checksums(work);
    {
        DirectoryClaim database = claimAndLock(work + "/zarn.tmp/", PipelineDirectory::database, LockInheritance::none);
        DirectoryClaim target = claimAndLock(work + "/ZARN/", PipelineDirectory::target, LockInheritance::none);
        ASSERT_TRUE(database.taken() && target.taken());
        const RunResult refused = runDriver({"heat.f", "sweep.f", "totals.f"});
        EXPECT_EQ(refused.status, -6);
        EXPECT_NE(refused.err.find("2129 : **Error** Database directory ./zarn.tmp/ is in use by another ZARN 77 run\n"),
                  std::string::npos)
            << refused.err;
        database.lock.release();
        const RunResult intoTarget = runDriver({"heat.f", "sweep.f", "totals.f"});
        EXPECT_NE(intoTarget.err.find("2134 : **Error** Target directory ./ZARN/ is in use by another ZARN 77 run\n"),
                  std::string::npos)
            << intoTarget.err;
        EXPECT_EQ(test::checksums(work), built);
    }

    const std::string blocked = root.file("blocked");
    const pid_t first = startHeldRun(blocked, {"heat.f", "sweep.f", "totals.f"});
    ASSERT_TRUE(waitFor([&] { return test::exists(blocked); })) << "the first run never reached its second stage";
    const pid_t stage = std::stoi(test::readText(blocked));
    for (const auto& [dir, kind, words] :
         {std::tuple{work + "/zarn.tmp/", PipelineDirectory::database, "Database directory "},
          std::tuple{work + "/ZARN/", PipelineDirectory::target, "Target directory "}}) {
        const DirectoryClaim claim = claimAndLock(dir, kind, LockInheritance::none);
        EXPECT_EQ(claim.failure, ClaimFailure::inUse) << dir;
        EXPECT_EQ(claimFailureText(dir, kind, claim), words + dir + " is in use by another ZARN 77 run");
    }
    EXPECT_TRUE(test::exists(work + "/zarn.tmp/0.src"));
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(waitFor([&] { return processEnded(stage); })) << "the stage outlived its driver";
}

// What another account plants, or owns, never steers what the user's run
// removes: a mark of another account (in a sticky shared directory anyone
// may write), a database mark beside the user's files, and a target or
// database directory that belongs to another account are refused by name,
// and every file of the user's stays as it was.
TEST_F(SafetyTest, MarksAndDirectoriesOfAnotherAccountAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "a second account needs root";
    const passwd* other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    auto handOver = [&](const std::string& path) { ASSERT_EQ(lchown(path.c_str(), other->pw_uid, other->pw_gid), 0); };

    const std::string shared = root.file("shared");
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    test::writeText(shared + "/thesis.txt", "my thesis\n");
    test::writeText(shared + "/Makefile.cfg", "FC = mine\n");
    TargetRecord planted;
    planted["thesis.txt"] = *fingerprintFile(shared + "/thesis.txt");
    planted["Makefile.cfg"] = FileFingerprint{1, 2};  // "changed since": it would be renamed aside
    test::writeText(shared + "/.zarn", encodeMark(PipelineDirectory::target, planted));
    handOver(shared + "/.zarn");

    const std::string database = root.file("db");
    test::writeText(database + "/1.txt", "the user's notes\n");
    test::writeText(database + "/0.src", "the user's source\n");
    test::writeText(database + "/.zarn", directoryMarkText(PipelineDirectory::database));
    handOver(database + "/.zarn");

    const std::string theirs = root.file("theirs");
    fs::create_directories(theirs);
    handOver(theirs);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {"a target others can write in, with a mark of another account", {"-tg" + shared},
         shared + " is not used for ZARN 77 files: other accounts can write in it: take their write permission "
                  "away (chmod go-w " + shared + ")"},
        {"a database mark of another account", {"-m" + database}, database + " is not used for ZARN 77 files: its "
                                                                             "mark " + database + "/.zarn belongs to another account"},
        {"a target directory of another account", {"-tg" + theirs},
         theirs + " is not used for ZARN 77 files: it belongs to another account"},
        {"a database directory of another account", {"-m" + theirs},
         theirs + " is not used for ZARN 77 files: it belongs to another account"},
    };
    const auto before = test::checksums(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"heat.f", "sweep.f", "totals.f"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        expectDirectoryRefused(args, work, c.reason, before);
    }
}

// A directory the run writes into is the user's alone: no other account can
// rename or replace it or a directory on its way, and the way leads through
// no link of another account. Each case is refused before anything is made
// or removed, naming what to change: a work tree another account made first
// in a sticky directory, and a target named by another account's link
// (./ZARN in a sticky directory, and -tg).
TEST_F(SafetyTest, DirectoriesOtherAccountsCanChangeAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "a second account needs root";
    const passwd* other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    auto handOver = [&](const std::string& path) { ASSERT_EQ(lchown(path.c_str(), other->pw_uid, other->pw_gid), 0); };
    auto copySources = [&](const std::string& dir) {
        for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"})
            fs::copy_file(work + "/" + name, dir + "/" + name);
    };

    // The user's other project, whose generated program a link would lead
    // the run to replace.
    const std::string projectB = root.file("projB/ZARN");
    test::writeText(projectB + "/master00.f", "C" + std::string(72, '-') + "zarn\n      END\n");
    test::writeText(projectB + "/.zarn", directoryMarkText(PipelineDirectory::target));
    const std::string sticky = root.file("sticky");
    fs::create_directories(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    copySources(sticky);
    fs::create_directory_symlink(projectB, sticky + "/ZARN");
    handOver(sticky + "/ZARN");
    fs::create_directory_symlink(projectB, work + "/theirlink");
    handOver(work + "/theirlink");
    // The GUI's work tree in a sticky project directory, its ZARN/heat made
    // first by another account.
    fs::create_directories(sticky + "/gui/ZARN/heat");
    fs::permissions(sticky + "/gui", fs::perms::all | fs::perms::sticky_bit);
    for (const char* dir : {"/gui/ZARN", "/gui/ZARN/heat"}) {
        handOver(sticky + dir);
        fs::permissions(sticky + dir, fs::perms::all);
    }

    struct Case {
        const char* what;
        std::string cwd;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"a work tree another account made", work, {"-m" + sticky + "/gui/ZARN/heat/data", "-tgout"},
         sticky + "/gui/ZARN/heat/data is not used for ZARN 77 files: it is reached through " + sticky +
             "/gui/ZARN, which belongs to another account: remove it or choose another directory"},
        {"./ZARN, another account's link", sticky, {},
         "./ZARN/ is not used for ZARN 77 files: it is reached through " + sticky +
             "/ZARN, which belongs to another account: remove it or choose another directory"},
        {"-tg, another account's link", work, {"-tgtheirlink"},
         "theirlink is not used for ZARN 77 files: it is reached through " + work +
             "/theirlink, which belongs to another account: remove it or choose another directory"},
    };
    const auto before = test::checksums(root.path());
    const mode_t umaskBefore = umask(002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"heat.f", "sweep.f", "totals.f"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        expectDirectoryRefused(args, c.cwd, c.message, before);
        EXPECT_FALSE(fs::exists(c.cwd + "/zarn.tmp"));
    }

    // In a directory of the user's own, what the run makes has no group or
    // other write, whatever the umask.
    const RunResult made = runDriver({"heat.f", "sweep.f", "totals.f", "-savetmp"});
    umask(umaskBefore);
    EXPECT_EQ(made.status, 0) << made.err;
    for (const char* dir : {"/zarn.tmp", "/ZARN"})
        EXPECT_EQ(fs::status(work + dir).permissions() & (fs::perms::group_write | fs::perms::others_write),
                  fs::perms::none) << dir;
}

// Group write is harmless when the group is the user's private group: under
// umask 002 such a user's project directory (0775, or 2775) and an existing
// target of theirs (0775) are the user's alone, and the run builds there. A
// group with another member can rename the run's directory away or write in
// the target, and is refused, naming what to change. No other account runs
// anything: a shared group is only a group some other account is in.
TEST_F(SafetyTest, GroupWriteIsRefusedOnlyWhenTheGroupHasAnotherMember) {
    const mode_t umaskBefore = umask(002);
    const auto restore = [umaskBefore] { umask(umaskBefore); };
    auto copySources = [&](const std::string& dir) {
        fs::create_directories(dir);
        for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"})
            fs::copy_file(work + "/" + name, dir + "/" + name);
    };
    auto give = [](const std::string& dir, gid_t group, mode_t mode) {
        return chown(dir.c_str(), geteuid(), group) == 0 && chmod(dir.c_str(), mode) == 0;
    };
    const std::vector<std::string> sources{"heat.f", "sweep.f", "totals.f"};

    if (const std::optional<gid_t> group = test::privateGroupOfUser()) {
        for (const mode_t mode : {0775, 02775}) {
            SCOPED_TRACE(mode);
            const std::string project = root.file("own-" + std::to_string(mode));
            copySources(project);
            ASSERT_TRUE(give(project, *group, mode));
            const std::string target = project + "/out";
            fs::create_directories(target);
            ASSERT_TRUE(give(target, *group, 0775));
            std::vector<std::string> args = sources;
            args.push_back("-tgout");
            const RunResult result = test::runProgram(test::driverProgram(), args, project, environment());
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_FALSE(stagesRun().empty());
        }
    }

    const std::optional<gid_t> group = test::sharedGroupOfUser();
    if (!group) {
        restore();
        GTEST_SKIP() << "no group with another member can be given to a directory";
    }
    const std::string shared = root.file("shared");
    copySources(shared);
    ASSERT_TRUE(give(shared, *group, 02775));
    const std::string loose = root.file("loose");
    fs::create_directories(loose);
    ASSERT_TRUE(give(loose, *group, 0775));
    struct Case {
        const char* what;
        std::string cwd;
        std::string target;
        std::string message;
    };
    const Case cases[] = {
        {"a directory a group shares", shared, {},
         "./zarn.tmp/ is not used for ZARN 77 files: other accounts can rename it, or a directory on its way, in " +
             shared + ", which they can write in: take their write permission away (chmod go-w " + shared +
             "), set its sticky bit (chmod +t " + shared + ") or choose another directory"},
        {"a target a group shares", work, "-tg" + loose,
         loose + " is not used for ZARN 77 files: other accounts can write in it: take their write permission "
                 "away (chmod go-w " + loose + ")"},
    };
    const auto before = test::checksums(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = sources;
        if (!c.target.empty()) args.push_back(c.target);
        expectDirectoryRefused(args, c.cwd, c.message, before);
        EXPECT_FALSE(fs::exists(c.cwd + "/zarn.tmp"));
    }
    restore();
}

// ---- inputs ----------------------------------------------------------------------

TEST_F(SafetyTest, PathsWithBlanksStayWholeAndMissingListedFilesAreNamed) {
    fs::create_directories(work + "/My Src");
    fs::rename(work + "/sweep.f", work + "/My Src/sweep.f");
    fs::rename(work + "/totals.f", work + "/My Src/totals.f");
    fs::copy_file(work + "/grid.inc", work + "/My Src/grid.inc");
    RunResult result = runDriver({"heat.f", "My Src/sweep.f", "My Src/totals.f", "-savetmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::readText(work + "/zarn.tmp/project.prj"),
              work + "/heat.f\n" + work + "/My Src/sweep.f\n" + work + "/My Src/totals.f\n");
    // The syntax analysis read every file of the list, under its whole name.
    const std::string joined = test::readText(work + "/zarn.tmp/0.src");
    for (const char* file : {"/My Src/sweep.f", "/My Src/totals.f"}) {
        const std::string text = test::readText(work + file);
        EXPECT_NE(joined.find(text.substr(0, text.find('\n'))), std::string::npos) << file;
    }
    stagesRun();

    test::writeText(work + "/list.prj", "heat.f\nMy Src/sweep.f\nMy Src/gone.f\n");
    result = runDriver({"&list.prj"});
    EXPECT_EQ(result.status, -6);
    EXPECT_NE(result.err.find("2103 : **Error** Unable to open file: My Src/gone.f\n"), std::string::npos) << result.err;
    EXPECT_EQ(stagesRun(), std::vector<std::string>{});
}

// A name of the system's greatest length (255 characters) is a name like any
// other: a run in such a directory builds. A path longer than the system
// takes whole (PATH_MAX) cannot be opened by the stages from the project
// list, and is refused at once saying so; what cannot be reached or
// created is named with the system's words on the line before the message.
TEST_F(SafetyTest, LongNamesRunAndEveryRefusalSaysWhy) {
    auto copySources = [&](const std::string& dir) {
        fs::create_directories(dir);
        for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"})
            fs::copy_file(work + "/" + name, dir + "/" + name);
    };
    const std::string longest = work + "/" + std::string(255, 'n');
    copySources(longest);
    const std::vector<std::string> sources{"heat.f", "sweep.f", "totals.f"};
    RunResult result = test::runProgram(test::driverProgram(), sources, longest, environment());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(stagesRun().empty());

    // Past PATH_MAX, reached through two links, each of a path the system takes.
    std::string half;
    for (int i = 0; i < 9; ++i) half += std::string(250, 'a' + i) + "/";
    fs::create_directories(work + "/" + half);
    fs::create_directory_symlink(work + "/" + half, work + "/first");
    fs::create_directories(work + "/first/" + half);
    fs::create_directory_symlink(half, work + "/first/second");
    const std::string deep = work + "/first/second";
    copySources(deep);
    result = test::runProgram(test::driverProgram(), sources, deep, environment());
    EXPECT_EQ(result.status, -6);
    EXPECT_TRUE(std::regex_search(result.err, std::regex("2137 : \\*\\*Error\\*\\* File heat\\.f cannot be used: its full "
                                                         "path has [0-9]+ characters, more than the 4095 a path may have\n")))
        << result.err;
    EXPECT_EQ(stagesRun(), std::vector<std::string>{});

    struct Case {
        std::vector<std::string> args;
        std::string reasonAndMessage;
    };
    const Case cases[] = {
        {{"heat.f", "gone.f"}, "gone.f: No such file or directory\n2103 : **Error** Unable to open file: gone.f\n"},
        {{"heat.f", "-mheat.f/db", "-tgout"},
         "heat.f/db: Not a directory\n2110 : **Error** Can't create directory: heat.f/db\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        result = runDriver(c.args);
        EXPECT_EQ(result.status, -6);
        EXPECT_NE(result.err.find(c.reasonAndMessage), std::string::npos) << result.err;
    }
}

// ---- a database left unfinished ---------------------------------------------------

TEST_F(SafetyTest, UnfinishedDatabaseIsBuiltAfreshInsteadOfResumed) {
    test::writeText(work + "/default.xzarn", "[Options]\nuseDava=1\n");  // containers, as with virtual files on
    const std::vector<std::string> args{"heat.f", "sweep.f", "totals.f", "-savetmp"};
    ASSERT_EQ(runDriver(args, {{"STUB_EXIT_zarn_dan", "3"}}).status, -1);
    ASSERT_EQ(test::readText(work + "/zarn.tmp/stage"), "1\n");
    stagesRun();

    // As the data analysis leaves it when it is killed while writing.
    std::string container = test::readText(work + "/zarn.tmp/all.out");
    ASSERT_GT(container.size(), 24u);
    ASSERT_EQ(container[0], 1);
    container[0] = 0;
    test::writeText(work + "/zarn.tmp/all.out", container);
    const RunResult result = runDriver(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("3132 : **Warning** Database ./zarn.tmp/ was left unfinished: all.out was not closed "
                              "cleanly; processing starts afresh\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(stagesRun().front(), "zarn.dan");  // the real syntax analysis ran again before it
    EXPECT_TRUE(result.out.starts_with("** STAGE 1 ** SYNTAX ANALYSIS:")) << result.out;
}

}  // namespace
}  // namespace zarn
