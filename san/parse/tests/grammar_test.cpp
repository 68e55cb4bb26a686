// The parser against gfortran: every program of the accept corpus must pass
// both, every program of the reject corpus must fail both (or be a
// documented limit of ours), each with the message its first line names.
// Also the syntax-error report itself: code, line, recovery, stack overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "san/core/fold.h"
#include "san/core/messages.h"
#include "testing/child.h"
#include "san/parse/tests/support.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(ZARN_SOURCE_DIR) / "san/parse/tests/fixtures";

std::vector<fs::path> sources(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".f") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Whether gfortran, in its legacy mode, takes the file as valid Fortran.
bool gfortranAccepts(const fs::path& file) {
  std::string compiler = findProgram("gfortran");
  if (compiler.empty()) return false;
  TempDir scratch;
  std::string log = scratch.file("gfortran.log");
  return runProgram({compiler, "-fsyntax-only", "-std=legacy", "-I", file.parent_path().string(), file.string()},
                    log) == 0;
}

bool haveGfortran() { return !findProgram("gfortran").empty(); }

TEST(ParseCorpus, AcceptedByGfortranAndByUs) {
  ASSERT_TRUE(haveGfortran()) << "gfortran is not installed";
  for (const fs::path& file : sources(corpus / "accept")) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_TRUE(gfortranAccepts(file)) << "the oracle rejects an accept case";
    ParseRun run;
    EXPECT_EQ(run.parse(file.string()), 0);
    EXPECT_EQ(run.errors(), 0) << (run.codes().empty() ? "" : run.run.sink.messages.front().text);
    EXPECT_EQ(run.s().parseState, ParseState::outside) << "a unit was left open";
  }
}

TEST(ParseCorpus, RejectedWithTheNamedMessage) {
  ASSERT_TRUE(haveGfortran()) << "gfortran is not installed";
  for (const fs::path& file : sources(corpus / "reject")) {
    SCOPED_TRACE(file.filename().string());
    // First line: "C EXPECT <row>", then "LIMIT: <why>" for what gfortran
    // accepts but we do not.
    std::string header;
    std::getline(std::ifstream(file), header);
    ASSERT_TRUE(header.starts_with("C EXPECT ")) << header;
    auto row = static_cast<SanMessage>(std::stoi(header.substr(9)));
    bool limit = header.find("LIMIT:") != std::string::npos;
    EXPECT_EQ(gfortranAccepts(file), limit);

    ParseRun run;
    run.parse(file.string());
    std::vector<std::string> codes = run.codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), sanMessageCode(row)), codes.end())
        << "expected " << sanMessageCode(row) << ", first message: "
        << (codes.empty() ? "none" : run.run.sink.messages.front().text);
    EXPECT_GT(run.errors(), 0);
  }
}

TEST(ParseExpressions, OperatorPrecedenceAndAssociativity) {
  // Each expression is assigned, and its tree read back as text, where a
  // nested binary operation is parenthesised.
  const std::pair<const char*, const char*> cases[] = {
      {"A - B - C", "(a-b)-c"},
      {"A ** B ** C", "a**(b**c)"},
      {"-A * B", "-a*b"},
      {"-A ** B", "-(a**b)"},
      {"A * -B", "a*-b"},
      {"+A", "a"},
      {"A + B * C", "a+(b*c)"},
      {"A // B .EQ. C", "(a//b).eq.c"},
      {"A + B .LT. C * D", "(a+b).lt.(c*d)"},
      {".NOT. A .AND. B", ".not.a.and.b"},
      {".NOT. A .EQ. B", ".not.(a.eq.b)"},
      {"A .OR. B .AND. C", "a.or.(b.and.c)"},
      {"A .EQV. B .OR. C", "a.eqv.(b.or.c)"},
      {"A .NEQV. B .EQV. C", "(a.neqv.b).eqv.c"},
  };
  std::string source;
  for (const auto& c : cases) source += std::string("      X = ") + c.first + "\n";
  TempDir dir;
  ParseRun run;
  EXPECT_EQ(run.parse(dir.write("ops.f", source + "      END\n")), 0);
  EXPECT_TRUE(run.codes().empty());
  std::int32_t statement = 1;
  for (const auto& c : cases) {
    StatementRecord r = statementRecord(run.s(), statement++);
    ASSERT_EQ(r.kind, stmtAssignment) << c.first;
    EXPECT_EQ(exprText(run.s(), r.op2), c.second) << c.first;
  }
}

TEST(ParseErrors, SyntaxErrorNamesFileLineAndExpectedTokens) {
  TempDir dir;
  std::string path = dir.write("bad.f",
                               "      X = 1\n"
                               "      GO TO\n"
                               "      L = A .LT. B .LT. C\n"
                               "      Y = 2\n"
                               "      END\n");
  ParseRun run;
  EXPECT_EQ(run.parse(path), 0);
  const auto& messages = run.run.sink.messages;
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].code, sanMessageCode(SanMessage::ParserError));
  EXPECT_EQ(messages[0].text, "e: " + path + " (2) YYERROR parse error, expecting `SICON'.");
  EXPECT_TRUE(messages[0].file.empty()) << "the position is inside the text";
  EXPECT_EQ(messages[1].text.rfind("e: " + path + " (3) YYERROR parse error", 0), 0u) << messages[1].text;

  // Both bad statements are dropped; the good ones around them are kept.
  std::vector<int> kinds;
  for (std::int32_t i = 1; i < statementCount(run.s()); ++i) kinds.push_back(statementRecord(run.s(), i).kind);
  EXPECT_EQ(kinds, (std::vector<int>{stmtAssignment, stmtAssignment, stmtEnd}));
}

TEST(ParseErrors, LexerMessagesCarryFileAndStatementLine) {
  TempDir dir;
  std::string path = dir.write("cards.f",
                               "      X = 1\n"
                               "      Y = 2 +\n"
                               "   10+    3\n"
                               "      END\n");
  ParseRun run;
  EXPECT_EQ(run.parse(path), 0);
  const auto& messages = run.run.sink.messages;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, sanMessageCode(SanMessage::LabeledContinuation));
  EXPECT_EQ(messages[0].file, path);
  EXPECT_EQ(messages[0].line, 2);
  EXPECT_EQ(messages[0].text, "e: Labeled continuation line (starts with \"   10+\").");
}

TEST(ParseErrors, StackOverflowEndsTheParse) {
  // Ten thousand unary minus signs nest deeper than the parser's stack.
  TempDir dir;
  std::string path = dir.write("deep.f", "\tX = " + std::string(10001, '-') + "1\n      END\n");
  ParseRun run(100, 126);
  EXPECT_EQ(run.parse(path), 2);
  std::vector<std::string> codes = run.codes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(run.run.sink.messages[0].text, "e: " + path + " (1) YYERROR parser stack overflow.");
  EXPECT_EQ(codes[1], sanMessageCode(SanMessage::UnknownParseResult));
}

}  // namespace
}  // namespace zarn::test
