// The joined-source reader on a small hand-written 0.src (tabs, continuation
// cards with comments between them, a "0" in column 6, text past column 72,
// an over-long comment line, blank cards, '!' comments and '&' cards), and
// the 0.fn / 0.ds lookups.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/child.h"
#include "stage/db.h"
#include "stage/fixed_form.h"
#include "stage/msg.h"
#include "stage/source.h"
#include "testing/temp_dir.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

// Runs one small joined source through the sequential reader and both lookups by line number, and
// compares the results with a hand-made table of statements. The cards and that table belong
// together: a changed card shifts the line numbers that the table and the lookup tests use. The
// fixture writes the cards to 0.src and points the database directory at them before a reader is
// used. Later tests replace 0.src, or add 0.fn and 0.ds, which lead from a joined line back to its
// file and line.
const std::vector<std::string> sourceLines = {
    "C     a comment",                             // 1
    "\tPROGRAM MAIN",                              // 2
    "      X = 1 +",                               // 3
    "C     comment between",                       // 4
    "     &    2",                                 // 5
    "      Y = 3" + std::string(61, ' ') + "CUT",  // 6
    "     0    Z = 4",                             // 7
    "     1    + 5",                               // 8
    "*" + std::string(150, 'y'),                   // 9: one card however long
    "      DO 10 I = 1, N\tX",                     // 10
    "",                                            // 11
    "10\tCONTINUE",                                // 12
    "      END",                                   // 13
    "      W = 1",                                 // 14
    "! a comment whose column 6 is no continuation", // 15
    "&+ 2",                                        // 16
    "      ! nothing but a comment",               // 17
    "      END",                                   // 18
};

const std::vector<std::pair<int, std::string>> statements = {
    {2, "      PROGRAM MAIN"},
    {3, "      X = 1 +    2"},
    {6, "      Y = 3" + std::string(61, ' ')},
    {7, "     0    Z = 4    + 5"},
    {10, "      DO 10 I = 1, N X"},
    {12, "10    CONTINUE"},
    {13, "      END"},
    {14, "      W = 1+ 2"},
    {18, "      END"},
};

// Comments, blank cards and continuations start no statement, so their line numbers give the
// marker text that the lookup tests take as not found.
std::string statementAt(int n) {
    for (const auto& [line, text] : statements)
        if (line == n) return text;
    return "<none>";
}

// The one rule by which every reader of the joined source tells the lines
// of a statement from the rest: column 6 continues whatever it holds but a
// blank or a zero, '!' included; a '!' elsewhere before the text comments.
TEST(CardRules, LinesThatCarryNoStatement) {
    // Position decides: a C in column 1 makes a comment, but in column 6 it continues a statement.
    // A label before the exclamation mark is enough to make the line count as a statement.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C     comment", true},  {"c", true},          {"*x", true},           {"! comment", true},
        {"   ! comment", true},   {"      ! comment", true}, {"\t! comment", true}, {"", true},
        {"        ", true},       {"     !    + b", false}, {"     *    + b", false}, {"     C    + b", false},
        {"     $    + b", false}, {"     9    + b", false}, {"     x    + b", false}, {"10 ! only a label", false},
        {"      x = 1 ! note", false}, {"\tx = 1", false},
    };
    for (const auto& [line, none] : cases) EXPECT_EQ(carriesNoStatement(line), none) << '"' << line << '"';
}

// Gives each test a database directory of its own, holding the cards above, and a reader that has
// read nothing yet.
class Source : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        std::string text;
        for (const auto& line : sourceLines) text += line + "\n";
        dir.write("0.src", text);
        Db_setDirectory(dir.path());
    }
    void TearDown() override { Db_setDirectory(""); }
    // Declared before the reader and therefore destroyed after it, so the reader is gone before
    // its directory is.
    test::TempDir dir;
    SourceReader src;
};

TEST_F(Source, StatementsInOrderThenAgainFromTheTop) {
    std::string buffer;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [line, text] : statements) {
            EXPECT_EQ(Src_nextStatement(src, "p", buffer), line);
            EXPECT_EQ(buffer, text);
        }
        EXPECT_EQ(Src_nextStatement(src, "p", buffer), 0);
    }
}

TEST_F(Source, ReadersKeepTheirOwnPlace) {
    // Two readers over one file, interleaved: each goes on where it stopped,
    // and one that is closed and gone leaves the other where it was.
    std::string buffer;
    {
        SourceReader other;
        EXPECT_EQ(Src_nextStatement(src, "p", buffer), statements[0].first);
        EXPECT_EQ(Src_nextStatement(other, "p", buffer), statements[0].first);
        EXPECT_EQ(Src_nextStatement(other, "p", buffer), statements[1].first);
        EXPECT_EQ(Src_nextStatement(other, "p", buffer), statements[2].first);
    }
    EXPECT_EQ(Src_nextStatement(src, "p", buffer), statements[1].first);
    EXPECT_EQ(buffer, statements[1].second);
}

TEST_F(Source, GetLineFindsOnlyStatementStarts) {
    std::string buffer;
    // Forward, backward (restart from the top), and past the end then again.
    for (int n : {3, 5, 4, 13, 2, 12, 1, 8, 14, 7, 9, 10, 11, 15, 16, 17, 18}) {
        // The line number is passed by reference and set to 0 when no statement starts there, so
        // each lookup works on a copy and leaves n for the comparison.
        int asked = n;
        int found = get_line(src, "p", buffer, asked);
        std::string expected = statementAt(n);
        if (expected == "<none>") {
            EXPECT_EQ(found, 0) << n;
            EXPECT_EQ(asked, 0) << n;
        } else {
            EXPECT_EQ(found, 1) << n;
            EXPECT_EQ(asked, n);
            EXPECT_EQ(buffer, expected) << n;
        }
    }
}

TEST_F(Source, IndexedLookupAgreesWithPlainLookup) {
    // An index of 20 is larger than the 18 lines, while 8 is smaller than the file. The answers
    // must be the same in both cases, also for a line asked twice and for jumps backward.
    for (int size : {20, 8}) {
        Src_setIndexSize(src, size);
        std::string buffer;
        for (int n : {12, 3, 3, 2, 13, 5, 7, 1, 14, 11, 10, 6, 12, 4, 18, 16}) {
            int asked = n;
            int found = Src_getline(src, "p", buffer, asked);
            std::string expected = statementAt(n);
            EXPECT_EQ(found, expected == "<none>" ? 0 : 1) << "size " << size << " line " << n;
            if (found) EXPECT_EQ(buffer, expected) << "size " << size << " line " << n;
            else EXPECT_EQ(asked, 0);
        }
        Src_nextStatement(src, nullptr, buffer);
    }
}

TEST_F(Source, CarriageReturnIsPartOfTheLineEnd) {
    // This replaces the fixture's cards before the reader's first use. A carriage return taken as
    // text would end up in the middle of the joined statement, between the 1 and the plus sign.
    dir.write("0.src", std::string("      A = 1\r\n     &+2\r\n"));
    std::string buffer;
    EXPECT_EQ(Src_nextStatement(src, "p", buffer), 1);
    EXPECT_EQ(buffer, "      A = 1+2");
}

TEST_F(Source, OverlongStatementIsACodedMessage) {
    std::string text = "      A = 1\n";
    // Each card fills columns 7 to 72 with 66 characters, so the statement would grow to 11 + 130
    // * 66 = 8591 characters. The message names the line where the statement starts, not the card
    // at which it became too long.
    for (int i = 0; i < 130; ++i) text += "     &" + std::string(66, '+') + "\n";
    dir.write("0.src", text);
    auto run = test::runChild([&] {
        Msg_setProgram(MsgProgram{});
        std::string buffer;
        Src_nextStatement(src, "p", buffer);
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_EQ(run.err, "0000 : **Fatal** " + dir.file("0.src") + " (1): Out of memory.\n");
}

// Builds the bytes of a 0.fn: the number of names plus one, then each name's length and its
// characters without a terminator. For main.f and inc/common.h that is 3, 6, main.f, 12,
// inc/common.h.
std::vector<std::uint8_t> fileNames(const std::vector<std::string>& names) {
    ByteWriter w;
    w.i32(static_cast<std::int32_t>(names.size()) + 1);
    for (const auto& n : names) {
        w.i32(static_cast<std::int32_t>(n.size()));
        w.bytes(n);
    }
    return w.take();
}

// Builds the bytes of a 0.ds, which has no header: one pair of numbers for each joined line, so
// line n is described by record n - 1. File numbers count from 0 in the order of 0.fn, line
// numbers from 1.
std::vector<std::uint8_t> lineMap(const std::vector<std::pair<int, int>>& records) {
    ByteWriter w;
    for (auto [file, line] : records) {
        w.i32(file);
        w.i32(line);
    }
    return w.take();
}

TEST_F(Source, LocateMapsJoinedLinesToFilesAndLines) {
    dir.write("0.fn", fileNames({"main.f", "inc/common.h"}));
    dir.write("0.ds", lineMap({{0, 1}, {0, 2}, {1, 1}, {0, 3}}));
    long line = 0;
    // The line number comes from 0.ds alone and is set even while the file name is still
    // unavailable.
    EXPECT_EQ(Src_locate(src, 3, line), nullptr);  // names not read yet
    EXPECT_EQ(line, 1);
    Src_readFileNames(src);
    EXPECT_STREQ(Src_locate(src, 3, line), "inc/common.h");
    EXPECT_EQ(line, 1);
    EXPECT_STREQ(Src_locate(src, 4, line), "main.f");
    EXPECT_EQ(line, 3);
}

TEST_F(Source, DamagedMapsAreCodedMessages) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> fn;
        std::vector<std::uint8_t> ds;
        long line;
        std::string err;
    };
    auto fn = fileNames({"a.f"});
    // Cutting one byte leaves two characters of a.f where its length promises three.
    std::vector<std::uint8_t> truncated(fn.begin(), fn.end() - 1);
    std::vector<std::uint8_t> minusOne = {2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    std::string fnPath = dir.file("0.fn");
    std::string dsPath = dir.file("0.ds");
    const std::vector<Case> cases = {
        {"no files", {0, 0, 0, 0}, {}, 0, "0009 : **Fatal** " + fnPath + " Memory allocation fault.\n"},
        {"length -1", minusOne, {}, 0, "0009 : **Fatal** " + fnPath + " Memory allocation fault.\n"},
        {"truncated name", truncated, {}, 0, "0002 : **Fatal** " + fnPath + " Unable to read database file.\n"},
        {"record past the end", fn, lineMap({{0, 1}}), 2,
         "0002 : **Fatal** " + dsPath + " Unable to read database file.\n"},
        {"file number outside the table", fn, lineMap({{1, 1}}), 1, "0010 : **Fatal** " + dsPath + " Internal.\n"},
        {"line 0", fn, lineMap({{0, 1}}), 0, "0010 : **Fatal** " + dsPath + " Internal.\n"},
    };
    for (const auto& c : cases) {
        dir.write("0.fn", c.fn);
        dir.write("0.ds", c.ds);
        // The reader is used only inside the child, so every case starts with one that has not
        // read any names.
        auto run = test::runChild([&] {
            Msg_setProgram(MsgProgram{});
            Src_readFileNames(src);
            long line = 0;
            Src_locate(src, c.line, line);
        });
        EXPECT_EQ(run.status, -6) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

}  // namespace
}  // namespace zarn
