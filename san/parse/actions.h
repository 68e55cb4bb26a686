// Semantic actions of the Fortran grammar: each rule of grammar.y calls one
// of these functions, which build program units, names, COMMON membership,
// expression trees and statement records in the working store. The parser's
// own fields live in one Parser record handed to every action.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "san/parse/lexer.h"
#include "san/core/state.h"

namespace zarn {

// Connects the lexer to the run state: messages, the file-name table, the
// comment queue and progress tokens.
class SanLexerHost final : public LexerHost {
public:
  explicit SanLexerHost(SanState& state) : s_(state) {}
  void attach(const Lexer& lexer) { lexer_ = &lexer; }

  void message(SanMessage row, std::vector<MessageArg> args) override;
  int registerFile(const std::string& name) override;
  void queueComment(const std::string& text, int fileIndex, int line) override;
  void flushComments(int fileIndex) override;
  void progress(int kind, const std::string& text) override;

private:
  SanState& s_;
  const Lexer* lexer_ = nullptr;
};

// Roles of input/output control keywords.
enum IoRole : int { ioRoleDefined = 1, ioRoleUsed = 2, ioRoleLabel = 3, ioRoleNamelist = 4 };

struct Parser {
  Parser(SanState& state, Lexer& lexer) : s(state), lexer(lexer) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  SanState& s;
  Lexer& lexer;

  static constexpr int maxDimensions = 32;

  // The statement being parsed.
  std::int32_t statementLabel = 0;
  std::string includeName;
  std::string unitNameText;

  // Declarations: the statement's type and length, the names it declared,
  // the values counted in an initial-value list, the dimension table.
  int currentType = 0;
  std::int32_t currentLength = 0;
  std::vector<std::int32_t> declaredNames;
  std::int32_t valueCount = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> dimensions;
  bool tooManyDimensions = false;  // reported once per declared name

  std::int32_t alternateReturns = 0;

  // Input/output statement: sub-kind (1 INQUIRE ... 8 WRITE/PRINT), used
  // controls, defined controls, item list and label field.
  int ioSubKind = 0;
  std::int32_t ioUsed = 0;
  std::int32_t ioDefined = 0;
  std::int32_t ioItems = 0;
  std::int32_t ioLabel = 0;
  // The next name is a NAMELIST group name (nml=).
  bool namelistNext = false;

  // Whether a name is a standard function of the profile; EXTERNAL marks
  // such a name. The program connects it to the profile's function table.
  std::function<bool(const std::string&)> isStandardFunction;
};

// Parses the whole input of the lexer's current source. 0 at the end of
// input, 1 when error recovery gave up, 2 when the parser stack overflowed.
int yyparse(Parser& parser);

// Parses one input file as the outermost source; a unit still open at its
// end is reported and closed. Returns the parser's result.
int parseSourceFile(Parser& parser, const std::string& name);

// The role of an I/O control keyword (text before '=') in a statement of the
// given sub-kind; -1 after reporting an unknown or misplaced control.
int ioControlRole(SanState& s, const std::string& text, int statement);

// Error 80 with the current file and statement line.
void reportParseError(Parser& parser, const char* text);

// Statements and units.
void actStatementEnd(Parser& p);
void actUnitHeader(Parser& p, std::int32_t unit);
void actSpecificationStatement(Parser& p);
void actExecutableStatement(Parser& p);
void actInclude(Parser& p);
void actEnd(Parser& p);
void actUnclassifiable(Parser& p);
void actRecoverStatement(Parser& p);
std::int32_t actStatementLabel(Parser& p);
std::int32_t actProgram(Parser& p, bool withArguments);
std::int32_t actBlockData(Parser& p, std::int32_t hasName);
std::int32_t actSubroutine(Parser& p, std::int32_t unit);
std::int32_t actFunction(Parser& p, std::int32_t unit, int type);
std::int32_t actEntry(Parser& p, std::int32_t unit);
void actNewUnit(Parser& p);
std::int32_t actUnitName(Parser& p, std::int32_t name);
std::int32_t actName(Parser& p);
std::int32_t actProgramName(Parser& p);
std::int32_t actFormalArgument(Parser& p, std::int32_t name);
std::int32_t actIncludeName(Parser& p);

// Specification statements.
void actDeclarationStatement(Parser& p);
void actOtherStatement(Parser& p);
void actExternalStatement(Parser& p, std::int32_t names);
void actIntrinsicStatement(Parser& p, std::int32_t names);
void actEquivalenceStatement(Parser& p, std::int32_t sets);
void actDataStatement(Parser& p);
void actSaveAll(Parser& p);
void actSaveStatement(Parser& p);
void actFormat(Parser& p);
std::int32_t actDeclareName(Parser& p, std::int32_t name, std::int32_t length);
void actNewDeclaration(Parser& p);
std::int32_t actTypeLength(Parser& p, int type, std::int32_t length);
std::int32_t actCharacterLen(Parser& p, std::int32_t lengthExpr);
std::int32_t actTypeName(Parser& p, int type);
std::int32_t actUnsupportedClass(Parser& p, SanMessage warningRow);
std::int32_t actDefaultLength(Parser& p);
std::int32_t actLength(Parser& p, std::int32_t lengthExpr);
std::int32_t actBlankCommonMember(Parser& p, std::int32_t var);
std::int32_t actCommonMember(Parser& p, std::int32_t block, std::int32_t var);
std::int32_t actBlankCommonBlock(Parser& p);
std::int32_t actNamedCommonBlock(Parser& p);
std::int32_t actExternal(Parser& p, std::int32_t list, std::int32_t name);
std::int32_t actIntrinsic(Parser& p, std::int32_t list, std::int32_t name);
void actInData(Parser& p);
void actValueListStart(Parser& p);
void actCountValue(Parser& p);
void actRepeatedValue(Parser& p, std::int32_t repeat);
void actSaveName(Parser& p, std::int32_t name);
void actParameter(Parser& p, std::int32_t name, std::int32_t value);
std::int32_t actVariableDimensions(Parser& p, std::int32_t name);
void actDataVariable(Parser& p, std::int32_t reference);
void actNoDimensions(Parser& p);
void actDimension(Parser& p, std::int32_t lower, std::int32_t upper);
std::int32_t actLabelReference(Parser& p);
void actKeywordNext(Parser& p);
void actImplicitWithoutLetters(Parser& p);
void actImplicitLetters(Parser& p, std::int32_t first, std::int32_t last);
std::int32_t actLetter(Parser& p);
void actNamelistGroup(Parser& p, std::int32_t group, std::int32_t members);
std::int32_t actNamelistName(Parser& p);
std::int32_t actNamelistMember(Parser& p, std::int32_t list, std::int32_t name);
void actInDeclarations(Parser& p);

// Expressions and lists.
std::int32_t actAppend(Parser& p, std::int32_t list, std::int32_t value);
std::int32_t actPair(Parser& p, std::int32_t first, std::int32_t second);
std::int32_t actBinary(Parser& p, int op, std::int32_t left, std::int32_t right);
std::int32_t actUnary(Parser& p, int op, std::int32_t operand);
std::int32_t actNameReference(Parser& p, std::int32_t name, std::int32_t arguments, std::int32_t substring);
std::int32_t actSubstring(Parser& p, std::int32_t first, std::int32_t last);
std::int32_t actLogicalConstant(Parser& p, bool value);
std::int32_t actTextConstant(Parser& p, std::int32_t constType);
std::int32_t actIntegerConstant(Parser& p);
std::int32_t actComplexConstant(Parser& p, std::int32_t real, std::int32_t imaginary);

// Executable statements.
void actDo(Parser& p, std::int32_t labelEntry, std::int32_t control);
void actEndDo(Parser& p);
void actLogicalIf(Parser& p, std::int32_t condition);
void actIfThen(Parser& p, std::int32_t condition);
void actElseIf(Parser& p, std::int32_t condition);
void actElse(Parser& p);
void actEndIf(Parser& p);
std::int32_t actDoControl(Parser& p, std::int32_t variable, std::int32_t bounds);
std::int32_t actWhileControl(Parser& p, std::int32_t condition);
void actAssignment(Parser& p, std::int32_t target, std::int32_t value);
void actAssign(Parser& p, std::int32_t variable);
void actContinue(Parser& p);
void actClearIoControl(Parser& p);
void actArithmeticIf(Parser& p, std::int32_t expression);
void actCall(Parser& p, std::int32_t callee, std::int32_t arguments);
void actReturn(Parser& p, std::int32_t expression);
void actExit(Parser& p);
void actStop(Parser& p, std::int32_t expression);
std::int32_t actAssignLabel(Parser& p);
void actLet(Parser& p);
void actGoto(Parser& p, std::int32_t labelEntry);
void actAssignedGoto(Parser& p, std::int32_t variable, bool withList);
void actComputedGoto(Parser& p, std::int32_t expression);
std::int32_t actCallName(Parser& p, std::int32_t name);
std::int32_t actCallArgument(Parser& p, std::int32_t list, std::int32_t argument);
std::int32_t actAlternateReturn(Parser& p);
void actEndSpec(Parser& p);
void actIntegerOnly(Parser& p, bool on);

// Input and output statements.
void actIoStatement(Parser& p, int kind);
std::int32_t actIoUnit(Parser& p, int kind, std::int32_t expression);
std::int32_t actIoNoControl(Parser& p, int kind);
std::int32_t actIoItems(Parser& p, int kind, std::int32_t items);
void actIoSubKind(Parser& p, int subKind);
void actIoUsedControl(Parser& p, std::int32_t expression);
void actIoKeywordValue(Parser& p, std::int32_t role, std::int32_t expression);
void actIoKeywordStar(Parser& p);
std::int32_t actIoKeyword(Parser& p);
void actPrintFormat(Parser& p, std::int32_t format);
std::int32_t actImpliedDo(Parser& p, std::int32_t items, std::int32_t control);
std::int32_t actImpliedDoItem(Parser& p, std::int32_t item, std::int32_t control);
void actSetIoControl(Parser& p);

}  // namespace zarn
