// The message tables of zarn.san as printed by the stage message system,
// the -MessageList listing and the version file 0.ver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "san/core/messages.h"
#include "san/core/tests/support.h"
#include "san/core/version_file.h"
#include "stage/msg.h"
#include "zivid/nfile.h"

namespace zarn::test {
namespace {

// Tests that go through the real message system share its process-wide status record. The fixture
// selects the message tables of this program and saves that record, then puts it back, so that
// errors raised here do not count in other tests.
class CoreMessagesStage : public ::testing::Test {
protected:
    void SetUp() override {
        Msg_setProgram(sanMessageProgram());
        saved_ = Status_record();
    }
    void TearDown() override { Status_record() = saved_; }
    StatusRecord saved_{};
};

// What a row looks like on stderr, position and severity word included.
TEST_F(CoreMessagesStage, MessageLines) {
    StageMessageSink sink;
    Diagnostics diag(sink);
    diag.setPosition("prog.f", 30);
    // The row is kept beside the call that raises it, so its severity can be looked up in the
    // table after the call.
    struct Case {
        SanMessage row;
        std::function<void()> raise;
        const char* line;
    };
    // A line is made of the code, the severity word, the position and the text. A line number of 0
    // leaves out the number in parentheses and the colon, as for inc.h, and an empty file name
    // leaves out the whole position. The last two rows use diagAt, which replaces the position set
    // above.
    const std::vector<Case> cases = {
        {SanMessage::MissingLabel, [&] { diag.diag(SanMessage::MissingLabel, 100); }, "2290 : **Error** prog.f (30): Missing statement label 100.\n"},
        {SanMessage::ParameterRedefined, [&] { diag.diag(SanMessage::ParameterRedefined, "n"); }, "32105 : **Warning** prog.f (30):  Redefinition of PARAMETER n.\n"},
        {SanMessage::CommonArrayZeroDimension, [&] { diag.diagAt("", 0, SanMessage::CommonArrayZeroDimension, "blk", "a"); },
         "32116 : **Warning** COMMON /blk/ has array \"a\" with zero dimension.\n"},
        {SanMessage::FileNameTooLong, [&] { diag.diagAt("inc.h", 0, SanMessage::FileNameTooLong, "0123456789", 100); },
         "2238 : **Error** inc.h Too long file name ...0123456789. Maximal character is 100.\n"},
    };
    for (const auto& c : cases) {
        // The sink lives through all cases, so its counts are compared with their values before
        // the call.
        int errors = sink.errorCount(), warnings = sink.warningCount();
        ::testing::internal::CaptureStderr();
        c.raise();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.line;
        // The first letter of the table text is the severity. The rows used here are errors and
        // warnings only, so whatever is not 'e' must raise the warning count.
        bool error = kSanMessages[static_cast<int>(c.row)].text[0] == 'e';
        EXPECT_EQ(sink.errorCount(), errors + (error ? 1 : 0));
        EXPECT_EQ(sink.warningCount(), warnings + (error ? 0 : 1));
    }
}

TEST_F(CoreMessagesStage, FatalRowEndsTheRun) {
    // With this sink a fatal message ends the process, where the sink of FrontRun throws
    // FatalStop. The block therefore runs in a child process, which also keeps its changes to the
    // globals away from the other tests. The second text is a regular expression, hence the
    // escaped stars and parentheses.
    EXPECT_EXIT(
        {
            name_of_me = program_number::syntax;
            dava_use = 0;
            StageMessageSink sink;
            Diagnostics diag(sink);
            diag.setPosition("a.f", 1);
            diag.diag(SanMessage::CannotOpenInput, "missing.f");
        },
        ::testing::ExitedWithCode(250), "1249 : \\*\\*Fatal\\*\\* a.f \\(1\\): Can't open input file missing.f.");
}

TEST_F(CoreMessagesStage, MessageListing) {
    ::testing::internal::CaptureStdout();
    Msg_list();
    std::string listing = ::testing::internal::GetCapturedStdout();
    // The listing shows the raw formats with their %s, and the explanation in angle brackets when
    // there is one. The newline in front of each expected text ties the code to the start of a
    // line.
    for (const char* expected : {
             "\n1249 : f:Can't open input file %s.\n",
             "\n22106 : e: Duplicated module PROGRAM.\n<More than one statement PROGRAM was found out in source>\n",
             "\n0203 : Cannot open listing file.\n<Unable to open file <name>.PAR>\n",
             "\n12134 : f:Internal. Space overflow. Can't build text for\n%s\nexpresion.\n",
             "\n32144 : w: Integer division by zero or overflow in constant expression.\n",
             "\n22145 : e: Duplicated module %s.\n<More than one program unit of the project has this name>\n",
         })
        EXPECT_NE(listing.find(expected), std::string::npos) << expected;
}

TEST(CoreMessages, CodesAndTables) {
    // A code is a severity digit (1 fatal, 2 error, 3 warning), then a 2, then the row number in
    // at least two digits. Row 49 gives 1249, row 0 gives 2200 and row 127 gives 22127.
    EXPECT_EQ(sanMessageCode(SanMessage::CannotOpenInput), "1249");
    EXPECT_EQ(sanMessageCode(SanMessage::ImplicitTypeNotSet), "22127");
    EXPECT_EQ(sanMessageCode(SanMessage::IllegalProfileEntry), "2200");
    EXPECT_EQ(sanMessageCode(SanMessage::ProfileSectionOrder), "3202");
    EXPECT_STREQ(kSanMessages[static_cast<int>(SanMessage::ArgumentAndIntrinsic)].text, "e: Name can't used as argument and INTRINSIC similtaneously.");
    EXPECT_STREQ(kSanMessages[0].explanation, "Error in ZARN 77 profile database record: Illegal format for entry");
    // Every row has a prefix the message system knows.
    for (const auto& row : kSanMessages) {
        std::string_view text(row.text);
        ASSERT_GE(text.size(), 2u);
        // The severity is read from the first character, so a row without a letter and a colon in
        // front could not be classified.
        EXPECT_EQ(text[1], ':') << text;
        EXPECT_NE(std::string_view("fewi").find(text[0]), std::string_view::npos) << text;
    }
    // Module fatal rows: code "02" + row, prefix "f:" added.
    FrontRun run;
    run.s.diag.setPosition("x.f", 4);
    // FatalStop leaves the message in the sink, so it can be inspected after the throw.
    EXPECT_THROW(run.s.diag.moduleFatal(SanFatalMessage::DatabaseError, "bad"), FatalStop);
    EXPECT_EQ(run.sink.messages.back().code, "0202");
    EXPECT_EQ(run.sink.messages.back().text, "f:Database error bad");
    // A message with an expression text of its own lines.
    EXPECT_THROW(run.s.diag.diag(SanMessage::SpaceOverflowText, "a+b"), FatalStop);
    // The line breaks around the inserted expression belong to the row and must survive
    // formatting.
    EXPECT_EQ(run.sink.messages.back().text, "f:Internal. Space overflow. Can't build text for\na+b\nexpresion.");
}

TEST(CoreMessages, VersionFileAndExitStatus) {
    auto dir = std::filesystem::temp_directory_path() / ("core_ver_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    dava_use = 0;
    name_of_me = program_number::syntax;
    FrontRun run;
    run.s.store = createStore(run.s.diag, dir.string(), false);
    // These three calls raise one error and two warnings, the counts expected in the file below.
    run.s.diag.diag(SanMessage::MissingLabel, 10);
    run.s.diag.diag(SanMessage::ParameterRedefined, "n");
    run.s.diag.diag(SanMessage::MainProgramArguments);
    // A run with errors ends with status -6, while the clean run further down ends with 0.
    // Finishing also releases the store, as the next line checks.
    EXPECT_EQ(finishRun(run.s, dir.string(), 0), -6);
    EXPECT_FALSE(run.s.store);
    std::ifstream in(dir / "0.ver", std::ios::binary);
    // The extra parentheses around the first argument are needed; without them the line would
    // declare a function.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Twelve characters of version text are followed by two 32-bit counts, low byte first: 1 error
    // and 2 warnings. That makes the 20 bytes checked again below.
    const std::vector<unsigned char> expected = {'2', '.', '0', '1', '1', '.', '0', '3', '1', '.', '0', '3',
                                                 1,   0,   0,   0,   2,   0,   0,   0};
    EXPECT_EQ(bytes, expected);

    FrontRun clean;
    EXPECT_EQ(finishRun(clean.s, dir.string(), kVerKeepFilesOpen), 0);
    // The second run replaces the file. Had it appended, the size would be 40.
    EXPECT_EQ(std::filesystem::file_size(dir / "0.ver"), 20u);
    // A database directory that cannot take the file: fatal message 49.
    EXPECT_THROW(Ver_write(clean.s, (dir / "missing").string(), kVerKeepFilesOpen), FatalStop);
    EXPECT_EQ(clean.sink.messages.back().text, "f:Can't open input file " + (dir / "missing").string() + "/0.ver.");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarn::test
