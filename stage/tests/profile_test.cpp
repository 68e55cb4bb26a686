// Profile keys, the network table, type-length switches and type sizes; the
// installed fun.std is read through the file layer like a stage reads it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/child.h"
#include "stage/msg.h"
#include "stage/profile.h"
#include "testing/temp_dir.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

// Feeds small profile texts through the real reader and compares the parameters it leaves behind,
// then does the same with the installed profiles. Profile_params and the profile path are
// process-wide, so the fixture resets the parameters around a test, and tests that read twice
// reset them in between as well. Readable texts are loaded in the test process through readText. A
// profile that may be refused is read in a child process, because a refusal ends the process with
// status -6 and a message.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        Profile_params() = ProfileParams{};
    }
    void TearDown() override {
        Profile_params() = ProfileParams{};
        Profile_setPath("");
    }
    // Reads a profile text kept as a plain file (a database without header
    // is one profile text).
    void readText(const std::string& text) {
        // The file has to exist before Profile_read, which opens the path set here. That path
        // decides what is read; the directory of the program name passed to Profile_read plays no
        // part.
        dir.write("prof.txt", text);
        Profile_setPath(dir.file("prof.txt"));
        Profile_read("/nowhere/zarn.dan");
    }
    test::TempDir dir;
};

TEST_F(Profile, KeysSetLengthsCostsClockAndVersion) {
    // The text mixes blanks, a tab and no gap after the colon. A fraction is cut off, not rounded,
    // so 2.9 becomes a length of 2, and the unknown line is passed over without an error.
    readText("$REAL_LEN: 8\n$INTEGER_LEN:\t2.9\n$DOUBLECOMPLEX_LEN:32\n$LOOP_ORG: 50\n"
             "$SLOW_DOWN:3\n$TICKS_PER_SECOND: 1.5e9\n$VERSION 2 .1 test\nunknown line\n$COMPLEX_LEN:12");
    const ProfileParams& p = Profile_params();
    EXPECT_EQ(p.lenDtype[4], 8);
    EXPECT_EQ(p.lenDtype[3], 2);
    EXPECT_EQ(p.lenDtype[7], 32);
    EXPECT_EQ(p.lenDtype[6], 12);  // last line without a newline still counts
    EXPECT_EQ(p.LOOP_ORG, 50);
    EXPECT_EQ(p.SLOW_DOWN, 3);
    EXPECT_EQ(p.TICKS_PER_SECOND, 1.5e9);
    EXPECT_EQ(p.version, "2.1test");  // blanks are dropped on reading
    EXPECT_EQ(p.CONVERT, 1);
    EXPECT_EQ(p.R8_ADD, 0) << "no r8+ line: the latency of a sum is not known";
}

// Of the front end's operator lines only the DOUBLE PRECISION addition is
// taken, in every form the front end reads (capitals, blanks, DOS line
// ends); a line the front end would refuse leaves it unknown.
TEST_F(Profile, TheDoubleAdditionCostIsTakenFromItsOperatorLine) {
    // A cost of 0 stands for unknown. The r4+ and r8* lines must not be mistaken for r8+, and in
    // the last two texts a trailing x or a doubled plus sign makes the line count for nothing.
    const struct {
        const char* text;
        double cost;
    } cases[] = {
        {"$TICKS_PER_SECOND:100\nr4+:1\nr8*:1\nr8+: 2\n", 2},
        {"$TICKS_PER_SECOND:100\n  R8+ : 3\n", 3},
        {"$TICKS_PER_SECOND:100\r\nr8+:4\r\n", 4},
        {"$TICKS_PER_SECOND:100\nr8+:2x\n", 0},
        {"$TICKS_PER_SECOND:100\nr8++:2\n", 0},
    };
    for (const auto& c : cases) {
        // Without this reset a refused line could show the cost left by the text before it, such
        // as the 4 of the third case.
        Profile_params() = ProfileParams{};
        readText(c.text);
        EXPECT_EQ(Profile_params().R8_ADD, c.cost) << c.text;
    }
}

TEST_F(Profile, NetworkTableInBothForms) {
    // Each line gives a start size, a fixed cost and a cost per byte. The table takes two such
    // lines, so 9:9:9 is dropped. A size of 512 falls in the first entry and costs 100 + 256 =
    // 356.
    readText("$NET: 0:100:0.5\n$NET:1024:2000:0.1\n$NET:9:9:9\n$TICKS_PER_SECOND:100\n");
    EXPECT_EQ(Profile_params().net.size(), 2u);
    EXPECT_DOUBLE_EQ(Profile_netTime(512), 100 + 0.5 * 512);
    EXPECT_DOUBLE_EQ(Profile_netTime(4096), 2000 + 0.1 * 4096);

    Profile_params() = ProfileParams{};
    // Here the digit after $NET announces the number of entries, which follow on one line
    // separated by semicolons. An entry applies from its start size onward, start included: 1000
    // already uses the third entry and costs 30 + 250 = 280, while 500 still uses the second.
    readText("$NET3:0:10:1;100:20:0.5;1000:30:0.25;\n$TICKS_PER_SECOND:100\n");
    ASSERT_EQ(Profile_params().net.size(), 3u);
    EXPECT_DOUBLE_EQ(Profile_netTime(0), 10);
    EXPECT_DOUBLE_EQ(Profile_netTime(500), 20 + 250);
    EXPECT_DOUBLE_EQ(Profile_netTime(1000), 30 + 250);
    EXPECT_EQ(Profile_netTime(-1), 10 - 1);  // below every start: the first entry

    Profile_params() = ProfileParams{};
    EXPECT_EQ(Profile_netTime(100), 0);  // no table
}

TEST(ProfileDefaults, DefaultMessageCostIsTheDoubleJustAbove100PerByte) {
    // The comparison must be exact, since EXPECT_DOUBLE_EQ accepts values a few steps apart and
    // would let a plain 100.0 pass.
    EXPECT_EQ(defaultNetTable[0].b, std::nextafter(100.0, 200.0));
    EXPECT_EQ(defaultNetTable[1].startSize, 1024);
    EXPECT_EQ(ProfileParams{}.TICKS_PER_SECOND, defaultTicksPerSecond);
}

TEST_F(Profile, BadProfilesAreRefusedWithAClearMessage) {
    struct Case {
        const char* name;
        std::string text;
        std::string err;
    };
    std::string where = dir.file("prof.txt") + ": ";
    // Apart from the case under test the texts are kept minimal, and the expected error includes
    // the file's path and the reason. The overlong line has 8 + 121 = 129 characters, one above
    // the limit. $NET2 announces two entries but holds one, so the reader runs out of numbers.
    const std::vector<Case> cases = {
        {"no clock rate", "$REAL_LEN:8\n", "1018 : **Fatal** Database error: (" + where + "no $TICKS_PER_SECOND line)\n"},
        {"zero clock rate", "$TICKS_PER_SECOND: 0\n",
         "1018 : **Fatal** Database error: (" + where + "$TICKS_PER_SECOND must be a positive number)\n"},
        {"line too long", "$VERSION" + std::string(121, 'v') + "\n",
         "1018 : **Fatal** Database error: (" + where + "line longer than 128 characters: $VERSIONvvvvvvvvvvvv...)\n"},
        {"length out of range", "$REAL_LEN:1e300\n",
         "1018 : **Fatal** Database error: (" + where + "number out of range after $REAL_LEN:)\n"},
        {"short net list", "$NET2:0:1:1;\n",
         "1018 : **Fatal** Database error: (" + where + "no number after $NET)\n"},
    };
    for (const auto& c : cases) {
        dir.write("prof.txt", c.text);
        auto run = test::runChild([&] {
            Msg_setProgram(MsgProgram{});
            Profile_setPath(dir.file("prof.txt"));
            Profile_read("zarn.dan");
        });
        EXPECT_EQ(run.status, -6) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
    // 128 characters after dropping blanks is still a line.
    readText("$VERSION" + std::string(120, 'v') + "  \n$TICKS_PER_SECOND:5\n");
    EXPECT_EQ(Profile_params().version.size(), 120u);
}

TEST_F(Profile, MissingProfileNamesThePath) {
    auto run = test::runChild([&] {
        Msg_setProgram(MsgProgram{});
        // With the variable gone, fun.std is looked for beside the program file, here in the
        // temporary directory. Doing this in the child keeps the test process's environment as it
        // was.
        unsetenv("ZARN");
        Profile_read(dir.path() + "/zarn.dan");
    });
    EXPECT_EQ(run.err, "0001 : **Fatal** " + dir.path() + "/fun.std Unable to open database file.\n");
}

// A pipe with no writer or a device at the profile's name ends the stage at
// once with the same message as a missing file, never held in open or
// reading without end.
TEST_F(Profile, APipeOrADeviceIsNoProfile) {
    const std::string pipe = dir.file("pipe.std");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    // The second path names a profile inside a database file, in the same form as the installed
    // profiles below, but the database is the pipe. The message must show the path as it was
    // given.
    for (const std::string& path : {pipe, pipe + "/Generic/f77", std::string("/dev/null"), std::string("/dev/zero")}) {
        auto run = test::runChild([&] {
            alarm(60);  // a reader that waits on the pipe ends here, with no message
            Msg_setProgram(MsgProgram{});
            Profile_setPath(path);
            Profile_read("zarn.dan");
        });
        EXPECT_EQ(run.status, -6) << path;
        EXPECT_EQ(run.err, "0001 : **Fatal** " + path + " Unable to open database file.\n");
    }
}

TEST(ProfilePaths, InstallationDirectory) {
    const char* saved = std::getenv("ZARN");
    // The value is copied because the setenv and unsetenv calls below may invalidate the pointer
    // that getenv returned.
    std::string keep = saved != nullptr ? saved : "";
    // The variable wins over the program's path and gains a closing slash. Without it the
    // directory part of the path is used, which is empty for a bare file name.
    setenv("ZARN", "/opt/zarn", 1);
    EXPECT_EQ(Profile_installDir("/x/zarn.dan"), "/opt/zarn/");
    unsetenv("ZARN");
    EXPECT_EQ(Profile_installDir("/x/y/zarn.dan"), "/x/y/");
    EXPECT_EQ(Profile_installDir("zarn.dan"), "");
    if (saved != nullptr) setenv("ZARN", keep.c_str(), 1);
}

TEST(TypeLengths, SwitchesAndSizes) {
    Profile_params() = ProfileParams{};
    // Letter case does not matter in -TR8, and -tdc16 has to be told from -td16, as they set
    // different entries. Switches such as -tg./ZARN/ and -tm share the -t prefix but must leave
    // the checked lengths alone.
    const char* argv[] = {"zarn.dan", "-ti8", "-ti4", "-TR8", "-tdc16", "-td16", "-tg./ZARN/", "-tm", "-tl0",
                          "-tc", "-tcx", "-tl2"};
    Opt_typeLengths(12, const_cast<char**>(argv));
    const ProfileParams& p = Profile_params();
    EXPECT_EQ(p.lenDtype[3], 4);  // argv[1] (-ti8) is the project argument and is skipped
    EXPECT_EQ(p.lenDtype[4], 8);
    EXPECT_EQ(p.lenDtype[7], 16);
    EXPECT_EQ(p.lenDtype[5], 16);
    EXPECT_EQ(p.lenDtype[6], 8);
    EXPECT_EQ(p.lenDtype[2], 2);

    // This depends on the switches above: a negative code is looked up by its magnitude, so -5
    // gives entry 5, which -td16 set to 16. A positive code is its own size, as with 80, but 40000
    // is too large and gives 0.
    EXPECT_EQ(Type_size(-5), 16);
    EXPECT_EQ(Type_size(-38), 0);
    EXPECT_EQ(Type_size(-15), 1);
    EXPECT_EQ(Type_size(80), 80);
    EXPECT_EQ(Type_size(32765), 32765);
    EXPECT_EQ(Type_size(0), 0);
    EXPECT_EQ(Type_size(40000), 0);
    EXPECT_EQ(Type_size(-39), 0);
    Profile_params() = ProfileParams{};
}

TEST(InstalledProfile, EveryProfileOfTheInstallationGivesItsValues) {
    std::string funstd = std::string(ZARN_TREE_DIR) + "/fun.std";
    ASSERT_TRUE(std::filesystem::exists(funstd)) << "the build installs " << funstd;
    const char* const profiles[] = {
        "Generic/f77",
        "PPro-200-Linux/g77/mpi/mpich/p4",
        "PII-400-Linux/g77/mpi/mpich/p4",
        "PII-400-Linux/g77/mpi/lam",
        "PII-400-Linux/g77/pvm3.4-100Mbit",
        "PIIdual-266-Linux/g77/pvm3.4-100Mbit",
        "PIIdual-266-Linux/g77/mpi/mpich/p4",
        "PIIdual-266-Linux/g77/mpi/lam",
        "PIIdual-266-Linux/pgf77/pvm3.4-100Mbit",
        "PIIdual-266-Linux/pgf77/mpi/mpich/p4",
        "PIIdual-266-Linux/pgf77/mpi/lam",
    };
    for (const char* profile : profiles) {
        // A child per profile keeps one profile's values from hiding a gap in the next, and a
        // refusal is reported under the profile's name instead of ending the test program.
        auto run = test::runChild([&] {
            dava_use = 0;
            Msg_setProgram(MsgProgram{});
            Profile_setPath(funstd + "/" + profile);
            Profile_read("zarn.dan");
            const ProfileParams& p = Profile_params();
            bool lengths = true;
            for (int code = 2; code <= 7; ++code) lengths = lengths && p.lenDtype[code] > 0;
            // The child hands its findings back as four flags on standard output: clock rate, type
            // lengths, message cost and double addition cost. 1 1 1 1 means that each of them is
            // positive.
            std::printf("%d %d %d %d", p.TICKS_PER_SECOND > 0, lengths, !p.net.empty() && Profile_netTime(1024) > 0,
                        p.R8_ADD > 0);
        });
        EXPECT_TRUE(run.returned) << profile << ": " << run.err;
        EXPECT_EQ(run.out, "1 1 1 1") << profile;
    }
}

}  // namespace
}  // namespace zarn
