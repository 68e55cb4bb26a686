// zarn.dan never trusts the database: ids, counts and sizes that would index
// a table out of range end the run with the stage's coded message, never
// with a write out of range or a crash. Each case damages one file of a
// database the real zarn.san wrote.
#include <functional>

#include "dan/tests/support.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/statement_names_record.h"
#include "formats/data/length_file.h"

namespace zarn::test {
namespace {

// The damage cases rely on this shape. The main program has one DO loop, one COMMON block and
// exactly one CALL with two arguments, and S has one array reference file to spoil. Adding a
// second CALL or loop changes which record a case hits.
const char* const kProgram =
    "      PROGRAM MAIN\n"
    "      COMMON /BLK/ X, Y\n"
    "      REAL A(10)\n"
    "      DO 10 I = 1, 10\n"
    "        A(I) = X\n"
    "   10 CONTINUE\n"
    "      CALL S(A, Y)\n"
    "      END\n"
    "      SUBROUTINE S(B, Z)\n"
    "      REAL B(10)\n"
    "      B(1) = Z\n"
    "      END\n";

// Replaces the file whole. The string is built from a range, so zero bytes are kept rather than
// ending the text.
void putBytes(const DanProject& p, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeText(p.db() / name, std::string(bytes.begin(), bytes.end()));
}

// Rewrites the call groups of a module's names records.
void editCallWords(DanProject& p, int m, const std::function<void(std::vector<std::int32_t>&)>& edit) {
    std::string name = std::to_string(m) + ".ni";
    auto bytes = p.file(name);
    ByteReader in(bytes);
    ByteWriter out;
    // Every record is decoded and written again, including those without a call, so the file keeps
    // one record per statement and only the edited words differ. A failed decode returns from this
    // helper before putBytes, leaving the file undamaged and the test already marked as failed.
    while (!in.at_end()) {
        StatementNamesRecord r;
        ASSERT_TRUE(decodeStatementNamesRecord(in, r));
        auto words = statementWords(r);
        if (callGroupCount(words) > 0) edit(words);
        encodeStatementNames(out, words);
    }
    putBytes(p, name, out.data());
}

// The position of the first callee word after the used names.
std::size_t firstCallee(const std::vector<std::int32_t>& words) {
    // As the cases below use it, the word at the result is the callee, the next one the argument
    // marker and the one after that the first argument. Without kEndUsed the result is one past
    // the end, so it may be used as an index only on a record known to hold a call group.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == kEndUsed) return i + 1;
    return words.size();
}

// The damage function gets a project whose database is complete and runs just before zarn.dan. The
// code is searched for as plain text anywhere in the output.
struct DamageCase {
    const char* name;
    std::function<void(DanProject&)> damage;
    const char* code;  // the message code the run must end with
};

TEST(DanDamage, DamagedDatabasesEndWithCodedMessages) {
    const DamageCase cases[] = {
        {"a loop variable outside the module's locals",
         [](DanProject& p) {
             std::string name = std::to_string(p.module("*main")) + ".do";
             auto bytes = p.file(name);
             ByteReader in(bytes);
             DoLoopRecord r;
             ASSERT_TRUE(decodeDoLoopRecord(in, r));
             // The record stays well formed and decodes, so the run has to stop on the value 10999
             // itself; the main program has only a handful of locals.
             r.variable = 10000 + 999;
             ByteWriter out;
             encodeDoLoopRecord(out, r);
             putBytes(p, name, out.data());
         },
         "0307 : **Fatal** "},
        {"a COMMON member set longer than a row",
         [](DanProject& p) {
             std::string name = std::to_string(p.module("*main")) + ".dcb";
             auto bytes = p.file(name);
             ByteReader in(bytes);
             CommonMemberSet r;
             ASSERT_TRUE(decodeCommonMemberSet(in, r));
             // The bytes already there are kept and the added ones are 0xFF, so the extra members
             // are set and cannot be passed over as empty. This small program has far fewer than
             // 64 names.
             r.members.bytes.resize(64, 0xFF);
             ByteWriter out;
             encodeCommonMemberSet(out, r);
             putBytes(p, name, out.data());
         },
         "0307 : **Fatal** "},
        {"a callee that is no name of the program",
         [](DanProject& p) {
             editCallWords(p, p.module("*main"), [](std::vector<std::int32_t>& w) { w[firstCallee(w)] = 9999; });
         },
         "0307 : **Fatal** "},
        {"an argument that is no name of the module",
         [](DanProject& p) {
             // Two words past the callee is the first argument, here A.
             editCallWords(p, p.module("*main"), [](std::vector<std::int32_t>& w) { w[firstCallee(w) + 2] = 10000 + 500; });
         },
         "0307 : **Fatal** "},
        {"a call group without its argument marker",
         [](DanProject& p) {
             // This breaks the structure of the group and not an id, hence 0002 where the bad ids
             // give 0307.
             editCallWords(p, p.module("*main"), [](std::vector<std::int32_t>& w) { w[firstCallee(w) + 1] = 7; });
         },
         "0002 : **Fatal** "},
        {"a call group of another version",
         [](DanProject& p) {
             // The same word as in the argument case above, but the value decides the message:
             // 10500 ends with 0307, -22 with 0304.
             editCallWords(p, p.module("*main"), [](std::vector<std::int32_t>& w) { w[firstCallee(w) + 2] = -22; });
         },
         "0304 : **Fatal** "},
        {"an array id outside the module's locals",
         [](DanProject& p) {
             std::string name = std::to_string(p.module("s")) + ".ard";
             auto bytes = p.file(name);
             // Low byte first, the two bytes make 0x7FFF, or 32767. The rest of the file stays as
             // the front end wrote it.
             bytes[0] = 0xFF;
             bytes[1] = 0x7F;
             putBytes(p, name, bytes);
         },
         "0307 : **Fatal** "},
        {"a member map naming no global",
         [](DanProject& p) {
             std::string name = std::to_string(p.module("s")) + ".@";
             ByteWriter out;
             out.i32(10001);
             out.i32(100000);
             putBytes(p, name, out.data());
         },
         "0307 : **Fatal** "},
        {"a call list naming a module twice",
         [](DanProject& p) {
             auto bytes = p.file("0.mln");
             // A list is a 4-byte count followed by that many 4-byte words: a count of 2 gives 4 +
             // 4 * 2 = 12 bytes. Reading the count from its first byte alone works for counts
             // below 256, ample here. The file then becomes the first list twice, 24 bytes in this
             // example.
             std::size_t first = 4 + 4 * static_cast<std::size_t>(bytes[0]);
             bytes.resize(first);
             std::vector<std::uint8_t> copy = bytes;
             bytes.insert(bytes.end(), copy.begin(), copy.end());
             putBytes(p, "0.mln", bytes);
         },
         "0307 : **Fatal** "},
        {"a call list cut in the middle",
         [](DanProject& p) {
             auto bytes = p.file("0.mln");
             // Two bytes less leaves the last 4-byte word half present, so the file cannot be read
             // as whole lists.
             bytes.resize(bytes.size() - 2);
             putBytes(p, "0.mln", bytes);
         },
         "0002 : **Fatal** "},
        {"a type file shorter than the names", [](DanProject& p) { putBytes(p, "0.tgn", {1, 0, 0}); },
         "0002 : **Fatal** "},
        {"a module without names",
         [](DanProject& p) { putBytes(p, std::to_string(p.module("s")) + ".ln", {}); }, "0307 : **Fatal** "},
        {"a missing statement file",
         [](DanProject& p) { fs::remove(p.db() / (std::to_string(p.module("s")) + ".ins")); }, "0001 : **Fatal** "},
        {"a unit without a call list",
         [](DanProject& p) {
             auto bytes = p.file("0.mln");
             std::size_t first = 4 + 4 * static_cast<std::size_t>(bytes[0]);
             // Here the cut falls exactly between two lists. What remains reads well, and the
             // error is that a unit has no list, so the code is 0307 and not 0002.
             bytes.resize(first);
             putBytes(p, "0.mln", bytes);
         },
         "0307 : **Fatal** "},
        {"a names file of fewer records than statements",
         [](DanProject& p) { putBytes(p, std::to_string(p.module("s")) + ".ni", {}); }, "0002 : **Fatal** "},
        // zarn.san refuses a unit that calls itself; a database that holds
        // one anyway gets the recursion report, not an unknown module.
        {"a unit calling itself",
         [](DanProject& p) {
             int m = p.module("*main");
             // The id is a valid one, so the range checks have nothing to object to and the cycle
             // itself must be found.
             editCallWords(p, m, [m](std::vector<std::int32_t>& w) { w[firstCallee(w)] = m; });
         },
         "**Fatal** "},
    };
    // One database of the front end, kept in memory and written afresh for
    // every case (the projects of one test share their scratch directory).
    std::vector<std::pair<std::string, std::string>> database;
    {
        // The inner scope ends this project before the first case opens its own in the same
        // directory.
        DanProject base;
        base.write("main.f", kProgram);
        RunResult san = base.san();
        ASSERT_EQ(san.status, 0) << san.output;
        for (const auto& entry : fs::directory_iterator(base.db()))
            database.emplace_back(entry.path().filename().string(), readText(entry.path()));
    }
    for (const DamageCase& c : cases) {
        DanProject p;
        p.write("main.f", kProgram);
        for (const auto& [name, bytes] : database) writeText(p.db() / name, bytes);
        c.damage(p);
        RunResult dan = p.dan();
        // The exact status rules out a crash or a normal end, and the absence of "Sanitizer" rules
        // out a memory error report printed on the way. These are EXPECTs, so one failing case
        // does not hide the rest.
        EXPECT_EQ(dan.status, exitCode(-6)) << c.name << "\n" << dan.output;
        EXPECT_NE(dan.output.find(c.code), std::string::npos) << c.name << "\n" << dan.output;
        EXPECT_EQ(dan.output.find("Sanitizer"), std::string::npos) << c.name << "\n" << dan.output;
    }
}

// Pass 1 creates the alias file of every module before its callers append
// to it; a file gone by pass 2 is a damaged database, not "no aliases".
TEST(DanDamage, AMissingAliasFileIsADatabaseError) {
    DanProject p;
    p.write("main.f", kProgram);
    ASSERT_EQ(p.san().status, 0);
    fs::path als = p.db() / (std::to_string(p.module("s")) + ".als");
    // The run ends its process, so it takes place in a child. The pattern is a regular expression
    // matched against the child's error output, which is why the asterisks are escaped.
    EXPECT_EXIT(runInProcess(p.db(), {}, {}, [&] { fs::remove(als); }), ::testing::ExitedWithCode(exitCode(-6)),
                "0001 : \\*\\*Fatal\\*\\* .*als Unable to open database file");
}

TEST(DanDamage, NamesOfAnyLengthKeepTheNumberingOfLocals) {
    // The names have 31 and 32 characters and the block name 30.
    const std::string name31(31, 'q');
    const std::string name32 = "r" + std::string(31, 'w');
    const std::string block30(30, 'b');
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n"
            "      PARAMETER (NP = 3)\n"
            "      COMMON /" + block30 + "/ CX, CY\n"
            "      REAL " + name31 + "(5)\n"
            "      REAL " + name32 + "(7)\n"
            "      REAL LAST(NP)\n"
            "      " + name31 + "(1) = CX\n"
            "      " + name32 + "(1) = CY\n"
            "      LAST(1) = 0\n"
            "      END\n");
    RunResult run = p.both();
    ASSERT_EQ(run.status, 0) << run.output;
    int m = p.module("*main");
    std::vector<std::string> lines;
    std::istringstream in(readText(p.db() / (std::to_string(m) + ".ln")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto lengths = decodeLengths(p.file(std::to_string(m) + ".len"));
    ASSERT_TRUE(lengths.ok());
    // One length per line of 0.gn and of %d.ln (without "_control").
    ASSERT_EQ(lengths.value().size(), static_cast<std::size_t>(p.globals()) + lines.size() - 1);
    // A local's length sits at the number of globals plus its line in the names file. A long name
    // cut, split or dropped there would shift the names after it.
    auto lengthOf = [&](const std::string& local) {
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k] == local) return lengths.value()[static_cast<std::size_t>(p.globals()) + k];
        ADD_FAILURE() << local;
        return -1;
    };
    // The four lengths differ, so a shifted index shows: 5 * 4 = 20, 7 * 4 = 28, NP * 4 = 12 with
    // NP = 3, and 4 for the constant itself.
    EXPECT_EQ(lengthOf(name31), 20);
    EXPECT_EQ(lengthOf(name32), 28);
    EXPECT_EQ(lengthOf("last"), 12);
    EXPECT_EQ(lengthOf("%np"), 4);
}

// S has one dummy, so three of the four arguments have nothing to bind to. Status 0 shows that the
// mismatch does not end the run.
TEST(DanDamage, ACallWithMoreArgumentsThanDummiesRunsToTheEnd) {
    DanProject p;
    p.write("main.f",
            "      PROGRAM MAIN\n      REAL A(100)\n      CALL S(A, A, A, A)\n      END\n"
            "      SUBROUTINE S(X)\n      X = 1\n      END\n");
    RunResult run = p.both();
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
}  // namespace zarn::test
