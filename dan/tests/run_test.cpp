// zarn.dan as a program: its texts and exit statuses, the version file it
// leaves, the same files from a second run on one database, and every
// fixture project and corpus program of the front end through both stages.
#include <cmath>
#include <map>

#include "dan/tests/support.h"
#include "formats/data/dan_version_record.h"

namespace zarn::test {
namespace {

RunResult runDan(const std::vector<std::string>& args) {
    Scratch scratch;
    std::vector<std::string> argv{danProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runIn(scratch.path(), argv);
}

TEST(DanRun, TextsInsteadOfARunAndTheirExitStatuses) {
    RunResult banner = runDan({});
    EXPECT_EQ(banner.status, exitCode(-1));
    EXPECT_EQ(banner.output.rfind("zarn.dan. Version 1.11\n", 0), 0u) << banner.output;
    RunResult usage = runDan({"-?"});
    EXPECT_EQ(usage.status, exitCode(-1));
    EXPECT_NE(usage.output.find("\nUsage:     zarn.dan file_name [ {-|/}option]...\nAvailable options:\n\n"
                                "autosave - All arrays are SAVE\n"),
              std::string::npos) << usage.output;
    RunResult about = runDan({"-about"});
    EXPECT_EQ(about.status, exitCode(-1));
    EXPECT_NE(about.output.find("FACILITY         : Detection of Input and Output variables\n"), std::string::npos);
    // "-?" after another switch is not a request: the run starts, without
    // -m, in a directory that is no database directory, and touches nothing.
    RunResult late = runDan({"-f", "-?"});
    EXPECT_EQ(late.status, exitCode(-6)) << late.output;
    EXPECT_NE(late.output.find("1008 : **Fatal** Invalid directory: the working directory is not a ZARN 77 "
                               "database directory; name one with -m."),
              std::string::npos)
        << late.output;
}

TEST(DanRun, MessageListShowsEveryRowWithItsCode) {
    RunResult list = runDan({"-MessageList"});
    EXPECT_EQ(list.status, 0);
    for (const char* line : {"\n0300 : Disk %c full.\n", "\n0307 : Database error %s\n", "\n0309 : Too many ENDDOs\n",
                             "\n3300 : Unknown module: %s\n", "\n1305 : f:Unfinished DO or IF-THEN-ELSE in module: %s\n",
                             "\n2308 : e:Length of dummy argument '%s' exceeds length of actual in module: %s\n",
                             "\n4309 : i:Variable '%s' is never used in module: %s\n",
                             "\n2315 : e:Double pragma DO. Pragma ignored.\n"})
        EXPECT_NE(list.output.find(line), std::string::npos) << line;
}

double meanExtent(const DanProject& p) {
    auto v = decodeDanVersionRecord(p.file("0.ver"));
    EXPECT_TRUE(v.ok());
    if (!v.ok()) return -1;
    EXPECT_EQ(v.value().version, "1.11");
    return v.value().meanExtent;
}

TEST(DanRun, VersionFileHoldsTheMeanArrayExtent) {
    DanProject none;
    none.write("main.f", "      X = 1\n      END\n");
    ASSERT_EQ(none.both().status, 0);
    auto bytes = none.file("0.ver");
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'1', '.', '1', '1', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

    DanProject arrays;
    arrays.write("main.f",
                 "      REAL A(10), B(2, 5), V(5:1)\n      A(1) = 1\n      B(1, 1) = 2\n      END\n");
    ASSERT_EQ(arrays.both().status, 0);
    // 10, 2, 5 and the empty extent of V counting as 1: the fourth root of 100.
    EXPECT_NEAR(meanExtent(arrays), std::pow(100.0, 0.25), 1e-12);
}

// Every file of a database directory with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& db) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(db))
        if (entry.is_regular_file() && entry.path().filename() != ".output")
            files[entry.path().filename().string()] = readText(entry.path());
    return files;
}

TEST(DanRun, ASecondRunOnTheSameDatabaseWritesTheSameFiles) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      COMMON /K/ V(10)\n      REAL A(4, 4)\n"
            "      CALL S(A, A, V)\n      END\n"
            "      SUBROUTINE S(X, Y, Z)\n      REAL X(16), Y(16), Z(10)\n      COMMON /K/ V(10)\n"
            "      X(1) = Y(2) + Z(3)\n      END\n");
    ASSERT_EQ(p.both().status, 0);
    auto first = snapshot(p.db());
    RunResult again = p.dan();
    ASSERT_EQ(again.status, 0) << again.output;
    auto second = snapshot(p.db());
    EXPECT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) EXPECT_EQ(second[name], bytes) << name;
    // "_control" is appended once.
    std::string ln = readText(p.db() / (std::to_string(p.module("s")) + ".ln"));
    EXPECT_EQ(ln.find("_control"), ln.rfind("_control"));
}

// The scratch files of the stage are gone after a run; what the later
// stages read is there.
TEST(DanRun, NoScratchFileIsLeftBehind) {
    DanProject p;
    p.write("main.f", "      CALL EXT(X)\n      CALL S\n      END\n      SUBROUTINE S\n      END\n");
    ASSERT_EQ(p.both().status, 0);
    for (const auto& entry : fs::directory_iterator(p.db())) {
        std::string ext = entry.path().extension().string();
        EXPECT_TRUE(ext != ".als" && ext != ".fpr" && ext != ".pgb" && ext != ".swp" && ext != ".tmp")
            << entry.path().filename();
    }
    EXPECT_TRUE(p.has("0.len"));
}

// Every project zarn.san accepts goes through zarn.dan to the end.
TEST(DanRun, EveryFixtureProjectGoesThroughBothStages) {
    int projects = 0;
    for (const auto& entry : fs::directory_iterator(projectsDir())) {
        if (!entry.is_directory()) continue;
        DanProject p;
        for (const auto& file : fs::directory_iterator(entry.path()))
            fs::copy(file.path(), p.dir() / file.path().filename());
        RunResult san = p.san(projectInputs(p.dir()));
        if (san.status != 0) continue;  // the projects of syntax errors
        ++projects;
        RunResult dan = p.dan();
        EXPECT_EQ(dan.status, 0) << entry.path().filename() << "\n" << dan.output;
        EXPECT_TRUE(p.has("0.len")) << entry.path().filename();
    }
    EXPECT_GT(projects, 5);
}

TEST(DanRun, EveryCorpusProgramGoesThroughBothStages) {
    fs::path corpus = fs::path(ZARN_SOURCE_DIR) / "san" / "tests" / "robust_corpus";
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".f") continue;
        DanProject p;
        for (const auto& file : fs::directory_iterator(corpus)) fs::copy(file.path(), p.dir() / file.path().filename());
        RunResult san = p.san({entry.path().filename().string()});
        ASSERT_EQ(san.status, 0) << entry.path().filename() << "\n" << san.output;
        RunResult dan = p.dan();
        EXPECT_EQ(dan.status, 0) << entry.path().filename() << "\n" << dan.output;
    }
}

}  // namespace
}  // namespace zarn::test
