// Token numbers of the Fortran parser and the lexer's lookup tables: statement
// keywords, punctuation and dot-operators. The numbers are the grammar's
// terminal numbers; grammar.y checks that its own declarations agree.
#pragma once

#include <string_view>

#include "san/core/messages.h"

namespace zarn {

enum Token : int {
  SEOF = 0,
  SEOS = 1, SCOMMENT, SLABEL, SUNKNOWN, SHOLLERITH, SICON, SRCON, SDCON,
  SBITCON, SOCTCON, SHEXCON, STRUE, SFALSE, SNAME, SNAMEEQ, SFIELD, SSCALE,
  SINCLUDE, SLET, SASSIGN, SAUTOMATIC, SBACKSPACE, SBLOCK, SCALL, SCHARACTER,
  SCLOSE, SCOMMON, SCOMPLEX, SCONTINUE, SDATA, SDCOMPLEX, SDIMENSION, SDO,
  SDOUBLE, SELSE, SELSEIF, SEND, SENDFILE, SENDIF, SENTRY, SEQUIV, SEXTERNAL,
  SFORMAT, SFUNCTION, SGOTO, SASGOTO, SCOMPGOTO, SARITHIF, SLOGIF, SIMPLICIT,
  SINQUIRE, SINTEGER, SINTRINSIC, SLOGICAL, SNAMELIST, SOPEN, SPARAM, SPAUSE,
  SPRINT, SPROGRAM, SPUNCH, SREAD, SREAL, SRETURN, SREWIND, SSAVE, SSTATIC,
  SSTOP, SSUBROUTINE, STHEN, STO, SUNDEFINED, SWRITE, SLPAR, SRPAR, SEQUALS,
  SCOLON, SCOMMA, SCURRENCY, SPLUS, SMINUS, SSTAR, SSLASH, SPOWER, SCONCAT,
  SAND, SOR, SNEQV, SEQV, SNOT, SEQ, SLT, SGT, SLE, SGE, SNE, SENDDO, SEXIT,
  SNCUBECHAR, SBYTE, SWHILE, SSLASHD = 102,
};

// The name of a token as the parser's messages print it ("SNAME"); "$end"
// for the end of input and "?" for a number outside the set.
std::string_view tokenName(int token);

struct KeywordMatch {
  int token;       // SUNKNOWN when no row matched
  size_t length;   // characters of the statement that the keyword takes
};

// The first row of the statement keyword table whose text begins `text`
// (only rows that begin with text's first character are looked at).
KeywordMatch matchKeyword(std::string_view text);

// The dot-operator whose text (closing '.' included) begins `text`, the
// characters after the leading '.'; token SUNKNOWN when none does.
KeywordMatch matchDotOperator(std::string_view text);

// The token of a one-character punctuation mark, SUNKNOWN for any other.
int punctuationToken(char c);

// An input/output control keyword looked up for a statement of sub-kind 1
// (INQUIRE) to 8 (WRITE and PRINT): its role (1 defined, 2 used, 3 label,
// 4 namelist), or role -1 with the message that says why not (no keyword
// begins with the text, or the statement does not take it).
struct IoControlMatch {
  int role;
  SanMessage messageRow = SanMessage::UnknownIoControl;  // meaningful only for role -1
};
IoControlMatch matchIoControl(std::string_view text, int statement);

}  // namespace zarn
