// Message lines, codes, counters, limits, fatal exits and the -MessageList
// listing, each checked on the exact stderr/stdout of a child process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "testing/child.h"
#include "stage/msg.h"

namespace zarn {
namespace {

using test::runChild;

// Checks the message printer mostly through child processes, since many calls end the process, and
// compares exact text, exit status and counters. Two program descriptions share the tables below,
// one acting like a stage and one like the driver. A child sets its program before it prints,
// because codes, texts and the handling of errors come from it. Rows are addressed by index and
// the index is part of the printed code, so moving a row changes the expected texts throughout.
constexpr MsgEntry fatalRows[] = {
    {"Disk %c full.", "Not enough disk space"},
    {"Recursion in module %s.", ""},
    {"Variable dimensions of array '%s' which is not parameter.", ""},
    {"Too many END IFs.", ""},
    {"Incompatible version.", "Check your distributive"},
};

// The letter before the colon chooses the severity and the code's first digit: f is 1, e is 2, w
// is 3, i is 4. Row 0 has no letter and so counts as a warning. The second text appears in the
// listing but not in a printed message; the line break in row 1 must be listed unchanged.
constexpr MsgEntry messageRows[] = {
    {"Unknown module: %s", "Module does not present in source"},
    {"e:Number of arguments does not match the declaration of module: %s", "two\nlines"},
    {"w:Possible subscript violation in array '%s'", ""},
    {"i:Variable '%s' is never used in module: %s", ""},
    {"f:Array '%s' has too many index subscripts", ""},
};

MsgProgram danLike() {
    MsgProgram p;
    // Second digit of the codes for this program's own rows: message row 2 prints as 3302. System
    // and common rows have 0 there.
    p.moduleDigit = '3';
    p.versionText = "1.03";
    p.fatalTable = fatalRows;
    p.messageTable = messageRows;
    return p;
}

MsgProgram driverLike() {
    MsgProgram p = danLike();
    p.moduleDigit = '1';
    p.defaultModuleName = "zarn";
    p.listHeader = "\n\tCOMMAND LINE ZARN 77 ERROR LIST:\n";
    p.environmentText = "w:Environment variable $ZARN was not set";
    // An error then ends the process with -6 once printed, where a stage goes on.
    p.errorsEndRun = true;
    return p;
}

struct LineCase {
    const char* name;
    std::function<void()> body;
    std::string err;
    int status;  // 77 = the body returned
};

// The ASSERT returns from this helper only, so a child that did not exit normally is reported
// under its case name and the caller's loop goes on.
void expectCase(const MsgProgram& program, const LineCase& c) {
    SCOPED_TRACE(c.name);
    auto run = runChild([&] {
        Msg_setProgram(program);
        c.body();
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.err, c.err);
    if (c.status == 77) EXPECT_TRUE(run.returned) << run.status;
    else EXPECT_EQ(run.status, c.status);
}

TEST(MessageLine, CodesSeveritiesAndPositions) {
    const std::vector<LineCase> cases = {
        {"information with file and line", [] { Msg_diag(12, "a.f", 3, "X", "MAIN"); },
         "4303 : **Information** a.f (12): Variable 'X' is never used in module: MAIN\n", 77},
        {"unprefixed row is a warning with its whole text", [] { Msg_diag(3, "x.f", 0, "FOO"); },
         "3300 : **Warning** x.f (3): Unknown module: FOO\n", 77},
        {"prefixed warning", [] { Msg_diag(7, "x.f", 2, "A"); },
         "3302 : **Warning** x.f (7): Possible subscript violation in array 'A'\n", 77},
        {"error returns", [] { Msg_diag(0, nullptr, 1, "SUB"); },
         "2301 : **Error** Number of arguments does not match the declaration of module: SUB\n", 77},
        {"empty file omits the position", [] { Msg_diag(5, "", 2, "B"); },
         "3302 : **Warning** Possible subscript violation in array 'B'\n", 77},
        {"line 0 keeps the file and its blank", [] { Msg_diag(0, "y.f", 2, "C"); },
         "3302 : **Warning** y.f Possible subscript violation in array 'C'\n", 77},
        {"fatal module message ends the run", [] { Msg_diag(9, "z.f", 4, "D"); },
         "1304 : **Fatal** z.f (9): Array 'D' has too many index subscripts\n", -6},
        {"module fatal row", [] { Msg_fatal(0, nullptr, msgFatalModuleRow, 4); },
         "0304 : **Fatal** Incompatible version.\n", -6},
        {"module fatal row with arguments", [] { Msg_fatal(2, "m.f", msgFatalModuleRow, 1, std::string("SUB")); },
         "0301 : **Fatal** m.f (2): Recursion in module SUB.\n", -6},
        {"system row", [] { Msg_fatal(0, nullptr, 14); }, "0014 : **Fatal** Too long character constant\n", -6},
        {"quiet exit", [] { Msg_fatal(0, nullptr, msgFatalQuietExit); }, "", 0},
        {"orderly end with a status", [] { Msg_exit(-1); }, "", -1},
        {"code out of range", [] { Msg_fatal(0, nullptr, 15); }, "Error code is out of range\n", -6},
        {"module fatal row out of range", [] { Msg_fatal(0, nullptr, msgFatalModuleRow, 5); },
         "Error code is out of range\n", -6},
        {"message row out of range", [] { Msg_diag(0, nullptr, 5); }, "Error code is out of range\n", -6},
        {"common fatal row with argument", [] { Msg_common(0, nullptr, 8, "/x"); },
         "1008 : **Fatal** Invalid directory: /x.\n", -6},
        {"common warning row of the stages", [] { Msg_common(0, nullptr, 19); },
         "3019 : **Warning** Environment variable 'ZARN' is not set\n", 77},
        {"null text prints nothing", [] { Msg_print("9999", 1, "f", nullptr); }, "", 77},
        {"no code", [] { Msg_print(nullptr, 1, "f", "e:plain"); }, "**Error** f (1): plain\n", 77},
    };
    for (const auto& c : cases) expectCase(danLike(), c);
}

// The code a row prints is the code a record names it by, and the code's
// first digit its severity; a row past the table has none.
TEST(MessageLine, CodeOfARowIsTheCodeItPrints) {
    // This test runs in the test process itself, so the program is saved here and put back at the
    // end for later tests.
    const MsgProgram before = Msg_program();
    Msg_setProgram(danLike());
    const std::tuple<int, std::string, std::string> rows[] = {
        {0, "3300", "warning"}, {1, "2301", "error"}, {2, "3302", "warning"},
        {3, "4303", "information"}, {4, "1304", "fatal error"}, {5, "", ""}, {-1, "", ""}};
    for (const auto& [row, code, severity] : rows) {
        EXPECT_EQ(Msg_diagCode(row), code) << row;
        EXPECT_EQ(Msg_codeSeverity(code), severity) << row;
    }
    // Each breaks one rule: a letter among the digits, three digits, a first digit that is no
    // severity, a sign in place of a digit.
    for (const char* notACode : {"34x5", "340", "5405", "-340"}) EXPECT_EQ(Msg_codeSeverity(notACode), "") << notACode;
    Msg_setProgram(before);
}

// The notes a record keeps are read as words: each finding with the
// message printed for it, a line without a code (or with a mark not
// followed by a code) as its words alone, and no mark left in the text.
TEST(MessageLine, NotesAreReadWithTheirMessages) {
    // Byte 0x1f parts a finding from its code. The literals are split after it because a hex
    // escape takes every hex digit that follows and would swallow 3405. That code starts with 3,
    // hence "(warning 3405)"; 34x5 is no code, so the mark and the rest of its line are dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"NOTE:   Possibly recursive variable: 'c'\x1f" "3405\nNOTE:   Possible recursion in array 'u'\x1f" "3406",
         "NOTE:   Possibly recursive variable: 'c' (warning 3405)\nNOTE:   Possible recursion in array 'u' (warning 3406)"},
        {"Equivalence (w,v) prevents parallelization\x1f" "3418\n",
         "Equivalence (w,v) prevents parallelization (warning 3418)\n"},
        {"Call of 'f'\nDO WHILE loop is never concurrent", "Call of 'f'\nDO WHILE loop is never concurrent"},
        {"Odd\x1f" "34x5\nOdder\x1f", "Odd\nOdder"},
        {"", ""}};
    for (const auto& [notes, text] : cases) EXPECT_EQ(Msg_notesText(notes), text) << notes;
}

// Running out of memory in a program's work is system message 0, fatal;
// work that ends normally returns to the caller.
TEST(MessageLine, RunningOutOfMemoryIsSystemMessageZero) {
    // The exception is thrown directly, so no memory has to run out. A body that returns must
    // leave no output.
    const std::vector<LineCase> cases = {
        {"out of memory", [] { Msg_reportingOutOfMemory([] { throw std::bad_alloc(); }); },
         "0000 : **Fatal** Out of memory.\n", -6},
        {"work that returns", [] { Msg_reportingOutOfMemory([] {}); }, "", 77},
    };
    for (const LineCase& c : cases) expectCase(danLike(), c);
}

TEST(MessageLine, LongArgumentIsNotCut) {
    std::string longName(20000, 'q');
    auto run = runChild([&] {
        Msg_setProgram(danLike());
        Msg_diag(1, "a.f", 0, longName);
    });
    EXPECT_EQ(run.err, "3300 : **Warning** a.f (1): Unknown module: " + longName + "\n");
}

TEST(MessageLine, DriverShowsFatalAsErrorAndEndsOnErrors) {
    // Module digit 1 turns 3302 into 3102. System row 9 keeps its code and status, and its word
    // alone changes from Fatal to Error.
    const std::vector<LineCase> cases = {
        {"warning returns", [] { Msg_diag(0, nullptr, 2, "A"); },
         "3102 : **Warning** Possible subscript violation in array 'A'\n", 77},
        {"error ends the driver", [] { Msg_diag(0, nullptr, 1, "S"); },
         "2101 : **Error** Number of arguments does not match the declaration of module: S\n", -6},
        {"system fatal shows as error", [] { Msg_fatal(0, nullptr, 9); }, "0009 : **Error** Memory allocation fault.\n",
         -6},
        {"driver's own row 19", [] { Msg_common(0, nullptr, 19); },
         "3019 : **Warning** Environment variable $ZARN was not set\n", 77},
    };
    for (const auto& c : cases) expectCase(driverLike(), c);
}

// Prints every counter of the status record to stdout.
void printCounters() {
    // The record belongs to the process, so this must run in the child whose messages are counted.
    const StatusRecord& s = Status_record();
    std::printf("i=%d w=%d e=%d f=%d", s.informationCount, s.warningCount, s.errorCount, s.fatalCount);
}

TEST(MessageCounters, CountBySeverityAndFlags) {
    // The same five messages (information twice, unprefixed, warning, error)
    // under each filter setting.
    struct Case {
        const char* name;
        int noInformation, noWarning;
        std::string err;
        std::string counters;
    };
    const std::string info = "4303 : **Information** Variable 'A' is never used in module: M\n";
    const std::string unprefixed = "3300 : **Warning** Unknown module: X\n";
    const std::string warning = "3302 : **Warning** Possible subscript violation in array 'Y'\n";
    const std::string error = "2301 : **Error** Number of arguments does not match the declaration of module: Z\n";
    // A filtered message is neither printed nor counted. The unprefixed row counts as a warning,
    // giving w=2, and the repeated information counts twice. Setting noWarning silences
    // information as well, even with noInformation at 0.
    const std::vector<Case> cases = {
        {"no filter", 0, 0, info + info + unprefixed + warning + error, "i=2 w=2 e=1 f=0"},
        {"no information", 1, 0, unprefixed + warning + error, "i=0 w=2 e=1 f=0"},
        {"no warning", 0, 1, error, "i=0 w=0 e=1 f=0"},
    };
    for (const auto& c : cases) {
        auto run = runChild([&] {
            Msg_setProgram(danLike());
            Status_record().noInformation = c.noInformation;
            Status_record().noWarning = c.noWarning;
            Msg_diag(0, nullptr, 3, "A", "M");
            Msg_diag(0, nullptr, 3, "A", "M");
            Msg_diag(0, nullptr, 0, "X");
            Msg_diag(0, nullptr, 2, "Y");
            Msg_diag(0, nullptr, 1, "Z");
            printCounters();
        });
        EXPECT_TRUE(run.returned) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.out, c.counters) << c.name;
    }
}

TEST(MessageCounters, LimitsEndTheRunAfterTheMessageThatReachesThem) {
    auto run = runChild([] {
        Msg_setProgram(danLike());
        // The third error is printed in full, then reaching the limit ends the run, so the loop's
        // last two calls don't happen. The closing line has no code but repeats that error's
        // position.
        Status_record().errorLimit = 3;
        for (int i = 0; i < 5; ++i) Msg_diag(4, "f.f", 1, "S");
    });
    std::string error = "2301 : **Error** f.f (4): Number of arguments does not match the declaration of module: S\n";
    EXPECT_EQ(run.err, error + error + error + "**Fatal** f.f (4): Too many errors\n");
    EXPECT_EQ(run.status, -6);

    run = runChild([] {
        Msg_setProgram(danLike());
        // Row 0 counts against the warning limit although it has no letter: B reaches 2, and C is
        // not printed.
        Status_record().warningLimit = 2;
        Msg_diag(0, nullptr, 0, "A");
        Msg_diag(0, nullptr, 0, "B");
        Msg_diag(0, nullptr, 0, "C");
    });
    EXPECT_EQ(run.err,
              "3300 : **Warning** Unknown module: A\n3300 : **Warning** Unknown module: B\n"
              "**Fatal** Too many warnings\n");
    EXPECT_EQ(run.status, -6);
}

// Groups come in a fixed order: common rows, system rows, the program's fatal rows, its message
// rows. Texts appear as stored, with severity letters and %s left in, and a non-empty second text
// follows in angle brackets. Common and system rows have separate wording, as 1008 and 0008 show,
// so a change to one needs its own edit here.
const char* const stageListing =
    "          ERROR LIST :\n"
    "\n1000 : f:Out of memory.\n"
    "\n1001 : f:Unable to open database file.\n"
    "\n1002 : f:Unable to read database file.\n"
    "\n1003 : f:Unable to write database file.\n"
    "\n1004 : f:Unable to close database file.\n"
    "\n1005 : f:Unable to erase database file.\n"
    "\n1006 : f:Unable to remove directory.\n"
    "\n1007 : f:Unable to create directory.\n"
    "\n1008 : f:Invalid directory: %s.\n"
    "\n1009 : f:Memory allocation fault.\n"
    "\n1010 : f:Internal error\n"
    "\n1011 : f:User break.\n"
    "\n1012 : f:Illegal media\n"
    "\n1013 : f:Incompatible version\n"
    "\n1014 : f:Unable to write tmp file\n"
    "\n1015 : f:Unable to execute '%s'\n"
    "\n1016 : f:Too many warnings\n"
    "\n1017 : f:Too many errors\n"
    "\n1018 : f:Database error: (%s)\n"
    "\n3019 : w:Environment variable 'ZARN' is not set\n"
    "\n\n"
    "\n0000 : Out of memory.\n"
    "\n0001 : Unable to open database file.\n"
    "\n0002 : Unable to read database file.\n"
    "\n0003 : Unable to write database file.\n"
    "\n0004 : Unable to close database file.\n"
    "\n0005 : Unable to erase database file.\n"
    "\n0006 : Unable to remove directory.\n"
    "\n0007 : Unable to create directory.\n"
    "\n0008 : Invalid directory.\n"
    "\n0009 : Memory allocation fault.\n"
    "\n0010 : Internal.\n"
    "\n0011 : User break,\n"
    "\n0012 : Illegal media\n"
    "\n0013 : Incompatible version\n"
    "\n0014 : Too long character constant\n"
    "\n\n"
    "\n0300 : Disk %c full.\n<Not enough disk space>\n"
    "\n0301 : Recursion in module %s.\n"
    "\n0302 : Variable dimensions of array '%s' which is not parameter.\n"
    "\n0303 : Too many END IFs.\n"
    "\n0304 : Incompatible version.\n<Check your distributive>\n"
    "\n\n"
    "\n3300 : Unknown module: %s\n<Module does not present in source>\n"
    "\n2301 : e:Number of arguments does not match the declaration of module: %s\n<two\nlines>\n"
    "\n3302 : w:Possible subscript violation in array '%s'\n"
    "\n4303 : i:Variable '%s' is never used in module: %s\n"
    "\n1304 : f:Array '%s' has too many index subscripts\n"
    "\n";

TEST(MessageList, StartSwitchListsEveryTableAndExitsZero) {
    auto run = runChild([] {
        Msg_setProgram(danLike());
        // The switch comes last, so the search has to pass another argument. The cast drops const
        // from string literals, so Msg_start must not write to them.
        const char* argv[] = {"zarn.dan", "-mdb", "-MessageList", nullptr};
        Msg_start(3, const_cast<char**>(argv));
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(run.out, stageListing);
    EXPECT_EQ(run.err, "");
}

TEST(MessageList, DriverHeaderAndRow19) {
    auto run = runChild([] {
        Msg_setProgram(driverLike());
        Msg_list();
    });
    // With start 0, rfind can match at position 0 alone, so this checks that the output begins
    // with the driver's heading.
    EXPECT_EQ(run.out.rfind("\n\tCOMMAND LINE ZARN 77 ERROR LIST:\n\n1000 : f:Out of memory.\n", 0), 0u);
    EXPECT_NE(run.out.find("\n3019 : w:Environment variable $ZARN was not set\n"), std::string::npos);
    EXPECT_NE(run.out.find("\n0100 : Disk %c full.\n"), std::string::npos);
}

TEST(MessageStart, SwitchesAreMatchedAsTheyShouldBe) {
    auto run = runChild([] {
        Msg_setProgram(danLike());
        // The longer -MessageListing must not count as the listing switch, which would print the
        // tables and exit. Of the two -m arguments the later wins, giving last/ with its slash
        // kept. Nothing here turns on status file mode, hence the 0.
        const char* argv[] = {"prog", "-mfirst", "-*x", "-MessageListing", "-ide", "-idefoo", "-mlast/", nullptr};
        Msg_start(7, const_cast<char**>(argv));
        std::printf("%s|%d", Msg_databaseDir(), Msg_statusFileMode() ? 1 : 0);
    });
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.out, "last/|0");
}

TEST(StatusFile, PathWithAndWithoutSlash) {
    // A slash is added just when the directory lacks one. A null or empty directory leaves the
    // bare name, not a path from the root.
    EXPECT_EQ(Status_path("db"), "db/status.zarn");
    EXPECT_EQ(Status_path("db/"), "db/status.zarn");
    EXPECT_EQ(Status_path(nullptr), "status.zarn");
    EXPECT_EQ(Status_path(""), "status.zarn");
}

TEST(StatusFile, RecordBytesRoundTrip) {
    StatusRecord r{};
    std::memcpy(r.version, "1.03", 4);
    std::memcpy(r.version2, "1.03  ", 6);
    std::memcpy(r.version3, "1.03  ", 6);
    r.informationCount = 1;
    r.warningCount = 2;
    r.errorCount = 3;
    r.fatalCount = 4;
    r.warningLimit = 5;
    r.errorLimit = -6;
    r.noInformation = 7;
    // Four different bytes reveal the order: the lowest, 4, lands at 44 and the highest, 1, at 47.
    r.noWarning = 0x01020304;
    unsigned char bytes[statusRecordSize];
    Status_encode(r, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 16), "1.031.03  1.03  ");
    EXPECT_EQ(bytes[16], 1);
    // After 16 bytes of text come 4-byte integers, and errorLimit is the sixth, so it starts at 16
    // + 5 * 4 = 36. Its -6 is 0xfffffffa, stored as fa ff ff ff.
    EXPECT_EQ(bytes[36], 0xfa);
    EXPECT_EQ(bytes[39], 0xff);
    EXPECT_EQ(bytes[44], 4);
    EXPECT_EQ(bytes[47], 1);
    StatusRecord back{};
    ASSERT_TRUE(Status_decode(bytes, back));
    // No field of r is zero and back starts as zeros, so a field that Status_decode missed would
    // show here.
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    EXPECT_FALSE(Status_decode(std::span<const unsigned char>(bytes, 47), back));
}

TEST(Interrupt, EndsWithMinusFiveUnlessIgnoredAtStart) {
    auto run = runChild([] {
        Msg_setProgram(danLike());
        const char* argv[] = {"prog", nullptr};
        Msg_start(1, const_cast<char**>(argv));
        // A handler run by raise finishes before raise returns, so no waiting is needed. Without
        // one, SIGINT would kill the child and run.exited would not hold.
        std::raise(SIGINT);
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, -5);

    run = runChild([] {
        // Must precede Msg_start, which leaves an already ignored signal alone. Shells without job
        // control start background commands this way, so an interrupt meant for the foreground
        // doesn't end them.
        std::signal(SIGINT, SIG_IGN);
        Msg_setProgram(danLike());
        const char* argv[] = {"prog", nullptr};
        Msg_start(1, const_cast<char**>(argv));
        std::raise(SIGINT);
        std::printf("still running");
    });
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.out, "still running");
}

}  // namespace
}  // namespace zarn
