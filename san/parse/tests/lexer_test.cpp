// Token streams of the fixed-form lexer for a table of card forms, and the
// messages it raises for cards and statements it cannot take as written.
#include <gtest/gtest.h>

#include <string>

#include "san/parse/tests/support.h"

namespace zarn::test {
namespace {

// Feeds small card files to the lexer and compares its token stream, rendered as one string, and
// its messages with expected values. A RecordingHost stands in for the parser and stores messages,
// comments and file names. lexText covers the common case of one source and one lexer, which lets
// the tables of cases hold plain text. Messages arise while tokens are being pulled, so they are
// complete once the input has been rendered to its end. Tests of comments, includes and failed
// opens keep their own Lexer to inspect the host or push files between tokens, and the last test
// calls matchIoControl without a lexer.
struct LexResult {
  std::string tokens;
  std::vector<SanMessage> rows;
  RecordingHost host;
};

// Uses a new directory, host and lexer for each call, so no state passes from one case to the
// next. The default limits equal the Lexer's own: 19 continuations and a 66-column field.
std::string lexText(const std::string& source, std::vector<SanMessage>* rows = nullptr,
                    int continuationLimit = 19, int fieldWidth = 66) {
  TempDir dir;
  std::string path = dir.write("card.f", source);
  RecordingHost host;
  Lexer lexer(host, continuationLimit, fieldWidth);
  EXPECT_TRUE(lexer.openSource(path));
  std::string tokens = renderTokens(lexer);
  // Copied after rendering, when the messages have been raised. The assignment replaces what the
  // vector held, so a caller can pass the same one again.
  if (rows) *rows = host.rows;
  return tokens;
}

// One source and its complete token stream; the loop over the cases also requires that no message
// is raised.
struct CardCase {
  const char* source;
  const char* tokens;
};

TEST(Lexer, TokenStreamsOfCardForms) {
  // A statement renders from SLABEL, with the label's digits if it has one, to SEOS. The token
  // after SLABEL depends on the whole statement, not just on its first word: IF(X) = 1 is an
  // assignment to an array named if and gives SLET, IF (X) 10, 20, 30 gives SARITHIF, and IF (X
  // .GT. 0) GOTO 10 gives SLOGIF. They differ in what follows the closing parenthesis.
  const CardCase cases[] = {
      // A DO label followed by a variable named D or E plus digits is the
      // label, not a constant with an exponent.
      CardCase{"      DO 10 D1 = 1, N\n",
               "SLABEL SDO SICON:10 SNAME:d1 SEQUALS SICON:1 SCOMMA SNAME:n SEOS"},
      CardCase{"      DO 20 E5=1,2\n", "SLABEL SDO SICON:20 SNAME:e5 SEQUALS SICON:1 SCOMMA SICON:2 SEOS"},
      CardCase{"      DO10I=1.5\n", "SLABEL SLET SNAME:do10i SEQUALS SRCON:1.5 SEOS"},
      CardCase{"      DO WHILE (X .LT. 5)\n",
               "SLABEL SDO SWHILE SLPAR SNAME:x SLT SICON:5 SRPAR SEOS"},
      CardCase{"      IF(X) = 1\n", "SLABEL SLET SNAME:if SLPAR SNAME:x SRPAR SEQUALS SICON:1 SEOS"},
      CardCase{"      IF (X) 10, 20, 30\n",
               "SLABEL SARITHIF SLPAR SNAME:x SRPAR SICON:10 SCOMMA SICON:20 SCOMMA SICON:30 SEOS"},
      CardCase{"      IF (X .GT. 0) GOTO 10\n",
               "SLABEL SLOGIF SLPAR SNAME:x SGT SICON:0 SRPAR SGOTO SICON:10 SEOS"},
      CardCase{"      IF (L) A(I) = 2\n",
               "SLABEL SLOGIF SLPAR SNAME:l SRPAR SLET SNAME:a SLPAR SNAME:i SRPAR SEQUALS SICON:2 SEOS"},
      CardCase{"      ELSE IF (X) THEN\n", "SLABEL SELSEIF SLPAR SNAME:x SRPAR STHEN SEOS"},
      CardCase{"      X = 1.EQ.2\n", "SLABEL SLET SNAME:x SEQUALS SICON:1 SEQ SICON:2 SEOS"},
      CardCase{"      X = 1.5EX\n", "SLABEL SLET SNAME:x SEQUALS SRCON:1.5 SNAME:ex SEOS"},
      CardCase{"      X = 1.D0 + .5E-3 + 2E+1\n",
               "SLABEL SLET SNAME:x SEQUALS SDCON:1.d0 SPLUS SRCON:.5e-3 SPLUS SRCON:2e+1 SEOS"},
      CardCase{"      S = 'it''s'\n", "SLABEL SLET SNAME:s SEQUALS SHOLLERITH:it's SEOS"},
      CardCase{"      S = \"Mixed Case\"\n", "SLABEL SLET SNAME:s SEQUALS SHOLLERITH:Mixed Case SEOS"},
      CardCase{"      CALL F(3Hab )\n", "SLABEL SCALL SNAME:f SLPAR SHOLLERITH:ab  SRPAR SEOS"},
      CardCase{"      X = 'ab'x + Z'1F' + 16#FF\n",
               "SLABEL SLET SNAME:x SEQUALS SHEXCON:ab SPLUS SHEXCON:'1F' SPLUS SHEXCON:16#ff SEOS"},
      CardCase{"      ASSIGN 10 TO ITOTAL\n", "SLABEL SASSIGN SICON:10 STO SNAME:itotal SEOS"},
      CardCase{"      GO TO (10, 20), I\n",
               "SLABEL SCOMPGOTO SLPAR SICON:10 SCOMMA SICON:20 SRPAR SCOMMA SNAME:i SEOS"},
      CardCase{"      GO TO K (10, 20)\n",
               "SLABEL SASGOTO SNAME:k SLPAR SICON:10 SCOMMA SICON:20 SRPAR SEOS"},
      CardCase{"      REAL*8 FUNCTION FOO(X)\n",
               "SLABEL SREAL SSTAR SICON:8 SFUNCTION SNAME:foo SLPAR SNAME:x SRPAR SEOS"},
      // Only a type statement can hold the keyword FUNCTION.
      CardCase{"      FUNCTIONS(K) = 0\n",
               "SLABEL SLET SNAME:functions SLPAR SNAME:k SRPAR SEQUALS SICON:0 SEOS"},
      CardCase{"      DOUBLE PRECISION D\n", "SLABEL SDOUBLE SNAME:d SEOS"},
      CardCase{"      DOUBLE COMPLEX Z\n", "SLABEL SDCOMPLEX SNAME:z SEOS"},
      CardCase{"      CHARACTER*(*) S\n", "SLABEL SCHARACTER SSTAR SLPAR SSTAR SRPAR SNAME:s SEOS"},
      CardCase{"      END DO\n", "SLABEL SENDDO SEOS"},
      CardCase{"      L = A .AND. .NOT. B .NEQV. C <= D\n",
               "SLABEL SLET SNAME:l SEQUALS SNAME:a SAND SNOT SNAME:b SNEQV SNAME:c SLE SNAME:d SEOS"},
      CardCase{"      X = A**2 // B\n",
               "SLABEL SLET SNAME:x SEQUALS SNAME:a SPOWER SICON:2 SCONCAT SNAME:b SEOS"},
      // Label, tab, and a statement past column 72.
      CardCase{"10\tX = 1                                                                    + 2\n",
               "SLABEL:10 SLET SNAME:x SEQUALS SICON:1 SPLUS SICON:2 SEOS"},
      // Columns past 72 are dropped.
      CardCase{"      X = 1                                                             + 2\n",
               "SLABEL SLET SNAME:x SEQUALS SICON:1 SEOS"},
      // A label with only a '!' comment after it keeps the label.
      CardCase{"10 ! nothing here\n", "SLABEL:10 SUNKNOWN SEOS"},
      // Continuation in column 6, '&' in column 1, an inline comment.
      CardCase{"      X = 1 +\n     &    2 ! two\n&+ 3\n",
               "SLABEL SLET SNAME:x SEQUALS SICON:1 SPLUS SICON:2 SPLUS SICON:3 SEOS"},
      // Comment cards in every form; '0' in column 6 starts a statement.
      CardCase{"C c\nc c\n* c\n! c\n$ c\nD c\nx c\n     0X = 1\n  ! only a comment\n\n\t\t \n",
               "SLABEL SLET SNAME:x SEQUALS SICON:1 SEOS"},
      // A comment card between a statement and its continuation.
      CardCase{"      X = 1\nC between\n     + + 2\n", "SLABEL SLET SNAME:x SEQUALS SICON:1 SPLUS SICON:2 SEOS"},
      // A stray control byte in the source is taken as a blank.
      CardCase{"      S = 'a\x02' // B\x02\n", "SLABEL SLET SNAME:s SEQUALS SHOLLERITH:a  SCONCAT SNAME:b SEOS"},
      // CR LF line ends.
      CardCase{"      X = 1\r\n      Y = 2\r\n",
               "SLABEL SLET SNAME:x SEQUALS SICON:1 SEOS SLABEL SLET SNAME:y SEQUALS SICON:2 SEOS"},
  };
  for (const CardCase& c : cases) {
    std::vector<SanMessage> rows;
    EXPECT_EQ(lexText(c.source, &rows), c.tokens) << c.source;
    // rows.front() is evaluated when the expectation fails, so it never reads an empty vector.
    EXPECT_TRUE(rows.empty()) << c.source << ": unexpected message " << sanMessageCode(rows.front());
  }
}

TEST(Lexer, CommentCardsAreQueuedWithTheirLines) {
  TempDir dir;
  std::string path = dir.write("c.f", "C first\n      X = 1\n* second\n");
  RecordingHost host;
  Lexer lexer(host);
  ASSERT_TRUE(lexer.openSource(path));
  renderTokens(lexer);
  ASSERT_EQ(host.comments.size(), 2u);
  // The comment mark in column 1 is removed and the rest is kept as written, including the leading
  // blank.
  EXPECT_EQ(host.comments[0].text, " first");
  EXPECT_EQ(host.comments[0].line, 1);
  EXPECT_EQ(host.comments[1].text, " second");
  // The line is that of the comment card itself, not of the statement before it.
  EXPECT_EQ(host.comments[1].line, 3);
}

// One faulty source with the exact messages it must raise, in order. The source is a std::string
// because some cases are put together from generated text.
struct MessageCase {
  const char* what;
  std::string source;
  std::vector<SanMessage> rows;
  std::string tokens;  // empty: not checked
};

TEST(Lexer, MessagesForBadCardsAndStatements) {
  // The comment has 300 characters after its mark, over the limit of 255.
  std::string longComment = "C" + std::string(300, 'x') + "\n      X = 1\n";
  std::string name55(55, 'a');
  // With 70 characters this name cannot fit a 66-column field, so its case splits it 40 and 30
  // over a continuation card. The 55-character name is split 20 and 35, and since the lexer joins
  // the cards first, both count as single names. They expect different messages, NameTruncated for
  // 55 and LongNameTruncated for 70.
  std::string name70(70, 'b');
  // The 301-character string is one over maxStringLength and is written on a tab card, because a
  // 66-column card would cut it before its closing quote and raise a different message.
  const MessageCase cases[] = {
      {"continuation without a statement", "     + X\n      Y = 1\n", {SanMessage::MisplacedContinuation}, "SLABEL SLET SNAME:y SEQUALS SICON:1 SEOS"},
      {"labelled continuation", "      X = 1\n   10+ + 2\n", {SanMessage::LabeledContinuation}, "SLABEL SLET SNAME:x SEQUALS SICON:1 SPLUS SICON:2 SEOS"},
      {"letter in the label field", "  1A  X = 1\n", {SanMessage::NonDigitInLabel}, "SLABEL SLET SNAME:x SEQUALS SICON:1 SEOS"},
      {"comment over 255 characters", longComment, {SanMessage::CommentTooLong}, ""},
      {"unbalanced quote", "      S = 'abc\n", {SanMessage::UnbalancedQuotes}, ""},
      {"string over 300 characters", "\tS = '" + std::string(301, 'q') + "'\n", {SanMessage::StringTooLong}, ""},
      {"Hollerith past the end", "      X = 99Hab\n", {SanMessage::HollerithTooLarge}, ""},
      {"unbalanced parentheses", "      X = (1\n", {SanMessage::UnbalancedParentheses}, "SLABEL SUNKNOWN SEOS"},
      {"name of 55 characters", "      " + name55.substr(0, 20) + "\n     +" + name55.substr(20) + " = 1\n", {SanMessage::NameTruncated},
       "SLABEL SLET SNAME:" + std::string(50, 'a') + " SEQUALS SICON:1 SEOS"},
      {"name of 70 characters", "      " + name70.substr(0, 40) + "\n     +" + name70.substr(40) + " = 1\n", {SanMessage::LongNameTruncated}, ""},
      {"bad bit identifier", "      X = 'ab'q\n", {SanMessage::BadBitIdentifier}, "SLABEL SLET SNAME:x SEQUALS SNAME:ab SEOS"},
      {"bad binary digit", "      X = B'102'\n", {SanMessage::InvalidBinaryCharacter}, ""},
      {"bad base", "      X = 5#12\n", {SanMessage::InvalidBase}, ""},
  };
  for (const auto& c : cases) {
    std::vector<SanMessage> rows;
    std::string tokens = lexText(c.source, &rows);
    EXPECT_EQ(rows, c.rows) << c.what;
    // Where tokens are given, they show how the lexer goes on after the message: a name of 55
    // characters is cut to 50, and a statement with unbalanced parentheses becomes SUNKNOWN.
    if (!c.tokens.empty()) {
      EXPECT_EQ(tokens, c.tokens) << c.what;
    }
  }
}

TEST(Lexer, CardLimits) {
  // With the extended field the statement runs to column 132.
  std::string card = "      X = 1" + std::string(90, ' ') + "+ 2" + std::string(40, ' ') + "+ 3\n";
  // The first 11 columns hold X = 1, then "+ 2" takes columns 102 to 104 and "+ 3" columns 145 to
  // 147. The default field ends at column 72 and drops both; the extended one keeps the first.
  EXPECT_EQ(lexText(card), "SLABEL SLET SNAME:x SEQUALS SICON:1 SEOS");
  EXPECT_EQ(lexText(card, nullptr, 19, 126), "SLABEL SLET SNAME:x SEQUALS SICON:1 SPLUS SICON:2 SEOS");

  // 19 continuations are joined; the 20th is misplaced.
  std::string source = "      X = 0\n";
  // The plus in column 6 marks the card as a continuation and the second plus is the operator, so
  // a joined card adds SPLUS SICON:1.
  for (int i = 0; i < 20; ++i) source += "     ++1\n";
  std::vector<SanMessage> rows;
  std::string tokens = lexText(source, &rows);
  EXPECT_EQ(rows, std::vector<SanMessage>{SanMessage::MisplacedContinuation});
  std::string expected = "SLABEL SLET SNAME:x SEQUALS SICON:0";
  // Of the 20 cards 19 appear in the tokens. The last is dropped with a single message and does
  // not start a statement of its own.
  for (int i = 0; i < 19; ++i) expected += " SPLUS SICON:1";
  EXPECT_EQ(tokens, expected + " SEOS");

  // With a limit of 0 no continuation card is taken at all.
  tokens = lexText("      X = 0\n     ++1\n", &rows, 0);
  EXPECT_EQ(rows, std::vector<SanMessage>{SanMessage::MisplacedContinuation});
  EXPECT_EQ(tokens, "SLABEL SLET SNAME:x SEQUALS SICON:0 SEOS");
}

TEST(Lexer, IncludeFilesAreReadInPlaceAndResolvedBesideTheIncludingFile) {
  TempDir dir;
  // The files go in a subdirectory, so that the bare name inc.h can be found through the including
  // file's directory and not through the temporary directory itself.
  std::filesystem::create_directories(dir.file("src"));
  dir.write("src/inc.h", "      Y = 2\n");
  std::string main = dir.write("src/main.f", "      X = 1\n      Z = 3\n");
  RecordingHost host;
  Lexer lexer(host);
  ASSERT_TRUE(lexer.openSource(main));
  EXPECT_EQ(lexer.yylex(), SLABEL);
  EXPECT_EQ(lexer.yylex(), SLET);
  // The parser pushes the INCLUDE file while the first statement is open;
  // the card read ahead ("Z = 3") waits in the outer file.
  ASSERT_TRUE(lexer.pushSource("inc.h"));
  // The host is given the resolved path, which shows where the file was looked for, not the name
  // passed to pushSource.
  EXPECT_EQ(host.files.back(), dir.file("src/inc.h"));
  // The rest of the open statement comes first, as its text was already collected before the push.
  // Then come the included file and, after its end, the card waiting in main.f.
  EXPECT_EQ(renderTokens(lexer),
            "SNAME:x SEQUALS SICON:1 SEOS SLABEL SLET SNAME:y SEQUALS SICON:2 SEOS "
            "SLABEL SLET SNAME:z SEQUALS SICON:3 SEOS");
  EXPECT_EQ(lexer.statementLine(), 2);
}

TEST(Lexer, UnreadableFileAndDeepIncludesAreFatal) {
  RecordingHost host;
  Lexer lexer(host);
  EXPECT_FALSE(lexer.openSource("/nonexistent/zarn/input.f"));
  EXPECT_EQ(host.rows, std::vector<SanMessage>{SanMessage::CannotOpenInput});
  // With no file open the lexer reports the end of input, so a caller's token loop still ends
  // after a failed open.
  EXPECT_EQ(lexer.yylex(), SEOF);

  TempDir dir;
  std::string path = dir.write("self.h", "      X = 1\n");
  RecordingHost deep;
  Lexer nested(deep);
  ASSERT_TRUE(nested.openSource(path));
  // openSource takes level 1 and this loop fills levels 2 to 9, so the push after it would be the
  // tenth and is refused. The same file is used throughout: nesting is limited by depth, and a
  // repeated name is accepted.
  for (int depth = 2; depth <= Lexer::maxIncludeDepth; ++depth) ASSERT_TRUE(nested.pushSource(path));
  EXPECT_FALSE(nested.pushSource(path));
  EXPECT_EQ(deep.rows, std::vector<SanMessage>{SanMessage::IncludeTooDeep});
}

TEST(Lexer, IoControlKeywordRoles) {
  // Statement sub-kinds: 1 INQUIRE, 2 OPEN, 3 CLOSE, 4 REWIND, 7 READ, 8 WRITE.
  struct Case {
    const char* text;
    int statement;
    int role;        // 1 defined, 2 used, 3 label, 4 namelist, -1 refused
    // Compared for refused controls, those with role -1; the other rows leave it empty.
    SanMessage messageRow;  // why it was refused
  };
  // A control's role depends on its statement: access is defined by INQUIRE (1), which stores into
  // the variable, but used by OPEN (2), which reads it. In the same way nml is accepted in READ
  // and refused in WRITE. A misplaced control gives InvalidControl, an unmatched one such as fx
  // UnknownIoControl.
  const Case cases[] = {
      {"unit", 4, 2, {}},    {"fm", 7, 2, {}},      {"e", 7, 3, {}},       {"end", 8, -1, SanMessage::InvalidControl},
      {"nml", 7, 4, {}},     {"nml", 8, -1, SanMessage::InvalidControl},   {"iostat", 3, 1, {}},  {"access", 1, 1, {}},
      {"access", 2, 2, {}},  {"recl", 3, -1, SanMessage::InvalidControl},  {"status", 3, 2, {}},  {"name", 2, 2, {}},
      {"name", 1, 1, {}},    {"named", 1, 1, {}},   {"nextrec", 1, 1, {}}, {"fx", 7, -1, SanMessage::UnknownIoControl},
  };
  for (const Case& c : cases) {
    IoControlMatch match = matchIoControl(c.text, c.statement);
    EXPECT_EQ(match.role, c.role) << c.text << " in statement " << c.statement;
    if (c.role == -1) {
      EXPECT_EQ(match.messageRow, c.messageRow) << c.text << " in statement " << c.statement;
    }
  }
}

}  // namespace
}  // namespace zarn::test
