// Every fixed-form card form through zarn.san and back through the
// joined-source reader that the later stages use: each statement comes back
// as the front end read it, at its own file and line, and no comment card
// (whatever its column-1 character) is taken for part of a statement.
#include "san/tests/support.h"
#include "stage/db.h"
#include "stage/source.h"
#include "zivid/nfile.h"

namespace zarn::test {
namespace {

struct Statement {
    std::string file;  // base name
    long line;         // line in that file
    std::string text;  // as the reader returns it
};

TEST(OutCards, JoinedSourceReaderReturnsEveryStatementAsWritten) {
    Scratch scratch;
    fs::path work = scratch.path() / "work";
    fs::copy(projectsDir() / "card_forms", work, fs::copy_options::recursive);
    fs::path db = scratch.path() / "db";
    RunResult run = runSan(work, db, {"main.f", "-f"});
    ASSERT_EQ(run.status, 0) << run.output;

    const std::vector<Statement> expected = {
        {"main.f", 10, "      PROGRAM CARDS"},
        {"main.f", 11, "      REAL A(3)"},
        {"main.f", 12, "      INTEGER I, N"},
        {"main.f", 14, "      X = 1.0 +    2.0"},
        {"main.f", 18, "10    Y = X"},
        {"main.f", 19, "20    Z = Y * 2.0"},
        {"main.f", 20, "      N = 3"},
        {"main.f", 21, "      W = 1.0 +     3.0"},
        {"main.f", 23, "      U = 1.0 +    4.0"},
        // Columns 73-80 (a sequence number) are no part of the statement.
        {"main.f", 26, std::string("      DO 30 I = 1, N").append(52, ' ')},
        {"main.f", 27, "30    A(I) = I   ! an inline comment"},
        {"main.f", 28, "     0V = 2.0"},
        {"cards.inc", 2, "      S = 5.0"},
        {"main.f", 30, "      END"},
    };

    dava_use = 0;
    Db_setDirectory(db.string());
    std::vector<Statement> actual;
    {
        SourceReader src;
        Src_readFileNames(src);
        std::string buffer;
        for (int line; (line = Src_nextStatement(src, "p", buffer)) != 0;) {
            long fileLine = 0;
            const char* file = Src_locate(src, line, fileLine);
            ASSERT_NE(file, nullptr);
            actual.push_back({fs::path(file).filename().string(), fileLine, buffer});
        }
    }
    Db_setDirectory("");

    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].file, expected[i].file) << i;
        EXPECT_EQ(actual[i].line, expected[i].line) << i;
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
    }
}

}  // namespace
}  // namespace zarn::test
