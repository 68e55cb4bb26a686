// Lookup tables of the fixed-form lexer. The keyword table is searched in its
// own order, which puts longer keywords before their prefixes ("elseif"
// before "else", "character(len=" before "character").
#include "san/parse/keywords.h"

#include <array>

namespace zarn {

namespace {

// A text and the token it stands for, shared by the keyword, dot-operator and punctuation tables.
// The declared array sizes must equal the number of rows, because a missing row would have an
// empty text, and every input starts with an empty text.
struct Row {
  std::string_view text;
  int token;
};

// Rows of one letter need not be adjacent: "name" stands last, far behind "namelist", which must
// be tried first. "save::" and "save" give the same token but differ in the length reported, 6
// against 4.
constexpr std::array<Row, 57> keywordTable{{
    {"assign", SASSIGN},
    {"automatic", SAUTOMATIC},
    {"backspace", SBACKSPACE},
    {"blockdata", SBLOCK},
    {"byte", SBYTE},
    {"call", SCALL},
    {"character(len=", SNCUBECHAR},
    {"character", SCHARACTER},
    {"close", SCLOSE},
    {"common", SCOMMON},
    {"complex", SCOMPLEX},
    {"continue", SCONTINUE},
    {"data", SDATA},
    {"dimension", SDIMENSION},
    {"doubleprecision", SDOUBLE},
    {"doublecomplex", SDCOMPLEX},
    {"elseif", SELSEIF},
    {"else", SELSE},
    {"endfile", SENDFILE},
    {"endif", SENDIF},
    {"enddo", SENDDO},
    {"end", SEND},
    {"entry", SENTRY},
    {"equivalence", SEQUIV},
    {"exit", SEXIT},
    {"external", SEXTERNAL},
    {"format", SFORMAT},
    {"function", SFUNCTION},
    {"goto", SGOTO},
    {"implicit", SIMPLICIT},
    {"include", SINCLUDE},
    {"inquire", SINQUIRE},
    {"intrinsic", SINTRINSIC},
    {"integer", SINTEGER},
    {"logical", SLOGICAL},
    {"namelist", SNAMELIST},
    {"none", SUNDEFINED},
    {"open", SOPEN},
    {"parameter", SPARAM},
    {"pause", SPAUSE},
    {"print", SPRINT},
    {"program", SPROGRAM},
    {"punch", SPUNCH},
    {"read", SREAD},
    {"real", SREAL},
    {"return", SRETURN},
    {"rewind", SREWIND},
    {"save::", SSAVE},
    {"save", SSAVE},
    {"static", SSTATIC},
    {"stop", SSTOP},
    {"subroutine", SSUBROUTINE},
    {"then", STHEN},
    {"undefined", SUNDEFINED},
    {"write", SWRITE},
    {"while", SWHILE},
    {"name", SNAME},
}};

// The texts lack the leading dot, so the caller passes what follows it. The closing dot belongs to
// each text, which keeps "ne." from matching "neqv." and makes the row order irrelevant.
constexpr std::array<Row, 13> dotOperatorTable{{
    {"and.", SAND},
    {"or.", SOR},
    {"not.", SNOT},
    {"true.", STRUE},
    {"false.", SFALSE},
    {"eq.", SEQ},
    {"ne.", SNE},
    {"lt.", SLT},
    {"le.", SLE},
    {"gt.", SGT},
    {"ge.", SGE},
    {"neqv.", SNEQV},
    {"eqv.", SEQV},
}};

// "<" and ">" yield the same tokens as ".lt." and ".gt.".
constexpr std::array<Row, 12> punctuationTable{{
    {"(", SLPAR}, {")", SRPAR}, {"=", SEQUALS}, {",", SCOMMA},
    {"+", SPLUS}, {"-", SMINUS}, {"*", SSTAR}, {"/", SSLASH},
    {"$", SCURRENCY}, {":", SCOLON}, {"<", SLT}, {">", SGT},
}};

// Indexed by token value, so the order must follow the numbering of the token constants: a token
// added or moved there needs the same change here.
constexpr std::array<std::string_view, 103> tokenNames{{
    "$end",       "SEOS",       "SCOMMENT",  "SLABEL",      "SUNKNOWN",
    "SHOLLERITH", "SICON",      "SRCON",     "SDCON",       "SBITCON",
    "SOCTCON",    "SHEXCON",    "STRUE",     "SFALSE",      "SNAME",
    "SNAMEEQ",    "SFIELD",     "SSCALE",    "SINCLUDE",    "SLET",
    "SASSIGN",    "SAUTOMATIC", "SBACKSPACE", "SBLOCK",     "SCALL",
    "SCHARACTER", "SCLOSE",     "SCOMMON",   "SCOMPLEX",    "SCONTINUE",
    "SDATA",      "SDCOMPLEX",  "SDIMENSION", "SDO",        "SDOUBLE",
    "SELSE",      "SELSEIF",    "SEND",      "SENDFILE",    "SENDIF",
    "SENTRY",     "SEQUIV",     "SEXTERNAL", "SFORMAT",     "SFUNCTION",
    "SGOTO",      "SASGOTO",    "SCOMPGOTO", "SARITHIF",    "SLOGIF",
    "SIMPLICIT",  "SINQUIRE",   "SINTEGER",  "SINTRINSIC",  "SLOGICAL",
    "SNAMELIST",  "SOPEN",      "SPARAM",    "SPAUSE",      "SPRINT",
    "SPROGRAM",   "SPUNCH",     "SREAD",     "SREAL",       "SRETURN",
    "SREWIND",    "SSAVE",      "SSTATIC",   "SSTOP",       "SSUBROUTINE",
    "STHEN",      "STO",        "SUNDEFINED", "SWRITE",     "SLPAR",
    "SRPAR",      "SEQUALS",    "SCOLON",    "SCOMMA",      "SCURRENCY",
    "SPLUS",      "SMINUS",     "SSTAR",     "SSLASH",      "SPOWER",
    "SCONCAT",    "SAND",       "SOR",       "SNEQV",       "SEQV",
    "SNOT",       "SEQ",        "SLT",       "SGT",         "SLE",
    "SGE",        "SNE",        "SENDDO",    "SEXIT",       "SNCUBECHAR",
    "SBYTE",      "SWHILE",     "SSLASHD",
}};

// First and last row per initial letter, so that a lookup only walks the
// rows that can match.
struct LetterRange {
  // Stays -1 for a letter that starts no keyword, such as "q".
  int first = -1;
  int last = -1;
};

// Runs at compile time. A keyword that did not begin with a lower-case letter would index outside
// the 26 entries and stop the build.
constexpr std::array<LetterRange, 26> buildIndex() {
  std::array<LetterRange, 26> index{};
  for (int row = 0; row < static_cast<int>(keywordTable.size()); ++row) {
    int letter = keywordTable[row].text[0] - 'a';
    if (index[letter].first < 0) index[letter].first = row;
    // Overwritten by each later row of the letter, so the range can enclose rows of other letters.
    // For "n" it runs from row 35 ("namelist") to row 56 ("name"); the rows between that start
    // differently just fail the prefix test.
    index[letter].last = row;
  }
  return index;
}

constexpr std::array<LetterRange, 26> keywordIndex = buildIndex();

// Statement sub-kinds as bits: 1 INQUIRE, 2 OPEN, 3 CLOSE, 4 REWIND,
// 5 BACKSPACE, 6 ENDFILE, 7 READ, 8 WRITE and PRINT.
constexpr unsigned bit(int statement) { return 1u << statement; }
constexpr unsigned inquire = bit(1), open = bit(2), close = bit(3), read = bit(7), write = bit(8);
// Bits 1 to 8 set, one for each sub-kind; bit 0 is unused.
constexpr unsigned allStatements = 0x1FE;

// A role of 0 marks a keyword that INQUIRE defines and the others use.
constexpr int definedOrUsed = 0;

// One control keyword, the set of statements that accept it as a bit mask, and its role, numbered
// as in IoRole apart from the placeholder 0.
struct IoControlRow {
  std::string_view keyword;
  unsigned statements;
  int role;
};

// Order matters because abbreviations are accepted and the first match wins: "rec" must precede
// "recl", "form" must precede "formatted" and "name" must precede "named", or the short keyword
// would be taken for the long one.
constexpr std::array<IoControlRow, 29> ioControlTable{{
    {"unit", allStatements, 2},
    {"fmt", read | write, 2},
    {"err", allStatements, 3},
    {"end", read, 3},
    {"nml", read, 4},
    {"iostat", allStatements, 1},
    {"rec", read | write, 2},
    {"recl", inquire | open, definedOrUsed},
    {"position", inquire | open, definedOrUsed},
    {"action", inquire | open, definedOrUsed},
    {"delim", inquire | open, definedOrUsed},
    {"pad", inquire | open, definedOrUsed},
    {"file", inquire | open, 2},
    {"carriagecontrol", open, 2},
    {"status", open | close, 2},
    {"type", open | close, 2},
    {"access", inquire | open, definedOrUsed},
    {"form", inquire | open, definedOrUsed},
    {"blank", inquire | open, definedOrUsed},
    {"exist", inquire, 1},
    {"opened", inquire, 1},
    {"number", inquire, 1},
    // INQUIRE stores the file's name into it; OPEN takes it for FILE=.
    {"name", inquire | open, definedOrUsed},
    {"named", inquire, 1},
    {"sequential", inquire, 1},
    {"direct", inquire, 1},
    {"formatted", inquire, 1},
    {"unformatted", inquire, 1},
    {"nextrec", inquire, 1},
}};

}  // namespace

// Finds the role of a control keyword in the given statement sub-kind, or returns -1 with the
// message to report. It reports nothing itself.
IoControlMatch matchIoControl(std::string_view text, int statement) {
  for (const IoControlRow& row : ioControlTable) {
    // The test runs from keyword to input, so the input may be a shortened keyword: "stat" finds
    // "status". An empty text matches the first row, "unit".
    if (!row.keyword.starts_with(text)) continue;
    // The range test comes first because shifting by a negative or too large count is undefined.
    // The first matching row settles the result: "end" in a WRITE (8) fails on the read mask and
    // no later row is tried.
    if (statement < 1 || statement > 8 || !(row.statements & bit(statement))) return {-1, SanMessage::InvalidControl};
    // Resolves the placeholder so that 0 is not returned: "recl" gives 1 in INQUIRE, which stores
    // into the variable, and 2 in OPEN, which reads the value.
    if (row.role == definedOrUsed) return {statement == 1 ? 1 : 2};
    return {row.role};
  }
  return {-1, SanMessage::UnknownIoControl};
}

// The view refers to a string literal, so it stays valid for the whole run. A value outside the
// table gives "?".
std::string_view tokenName(int token) {
  if (token >= 0 && token < static_cast<int>(tokenNames.size())) return tokenNames[token];
  return "?";
}

// Matches a keyword at the start of the text and returns its token and length, so the caller knows
// where the rest begins: "callfoo(x)" gives SCALL and 4. Nothing checks what follows the keyword,
// so a variable name like "realx" also matches, as SREAL.
KeywordMatch matchKeyword(std::string_view text) {
  // The letter indexes a table of 26 entries, so anything else must be turned away here.
  // Upper-case text finds nothing.
  if (text.empty() || text[0] < 'a' || text[0] > 'z') return {SUNKNOWN, 0};
  const LetterRange& range = keywordIndex[text[0] - 'a'];
  // Without this test the loop would read row -1, since both ends of an unused range are -1.
  if (range.first < 0) return {SUNKNOWN, 0};
  for (int row = range.first; row <= range.last; ++row) {
    if (text.starts_with(keywordTable[row].text))
      return {keywordTable[row].token, keywordTable[row].text.size()};
  }
  return {SUNKNOWN, 0};
}

// Takes the text after the leading dot. The length returned covers the closing dot but not the
// leading one: "eq.5" gives SEQ and 3.
KeywordMatch matchDotOperator(std::string_view text) {
  for (const Row& row : dotOperatorTable) {
    if (text.starts_with(row.text)) return {row.token, row.text.size()};
  }
  return {SUNKNOWN, 0};
}

// Looks at a single character, so the first character of "**" gives SSTAR; operators of two
// characters have to be recognised by the caller.
int punctuationToken(char c) {
  for (const Row& row : punctuationTable) {
    if (row.text[0] == c) return row.token;
  }
  return SUNKNOWN;
}

}  // namespace zarn
