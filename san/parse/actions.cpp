// Semantic actions of the Fortran grammar. Each builds one piece of the
// front end's model in the working store from the values of a rule's
// symbols and the lexer's token buffer, which at reduction time still holds
// the text of the last name, number or constant read.
#include "san/parse/actions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "san/core/common_check.h"
#include "san/core/expr.h"
#include "san/core/file_names.h"
#include "san/core/fold.h"
#include "san/parse/keywords.h"
#include "san/core/names.h"
#include "san/core/units.h"
#include "stage/progress.h"

namespace zarn {

// ---------------------------------------------------------------- lexer host

void SanLexerHost::message(SanMessage row, std::vector<MessageArg> args) {
  std::string file = lexer_ ? lexer_->fileName() : std::string();
  long line = lexer_ ? lexer_->statementLine() : 0;
  // Each accessor picks one alternative of the variant; std::get throws when the argument holds
  // the other one, so the row's argument order must match the branch below. The pointer from
  // text() stays valid because args lives until this function returns.
  auto text = [&](size_t i) { return std::get<std::string>(args[i]).c_str(); };
  auto number = [&](size_t i) { return static_cast<int>(std::get<long>(args[i])); };
  // The lexer's messages take no argument, one number or text, or a name
  // with its cut length (rows 69 and 70).
  if (args.empty()) {
    s_.diag.diagAt(file, line, row);
  } else if (args.size() == 1 && std::holds_alternative<long>(args[0])) {
    s_.diag.diagAt(file, line, row, number(0));
  } else if (args.size() == 1) {
    s_.diag.diagAt(file, line, row, text(0));
  } else {
    // This form reads the arguments strictly as text, number, text.
    s_.diag.diagAt(file, line, row, text(0), number(1), text(2));
  }
}

int SanLexerHost::registerFile(const std::string& name) { return registerFileName(s_, name); }

void SanLexerHost::queueComment(const std::string& text, int fileIndex, int line) {
  // The qualification is needed: inside the class the plain name finds this member first and hides
  // the free function.
  zarn::queueComment(s_, text, fileIndex, line);
}

void SanLexerHost::flushComments(int fileIndex) { flushFileComments(s_, fileIndex); }

void SanLexerHost::progress(int kind, const std::string& text) {
  // The progress callback is optional, so it is tested before each use.
  if (s_.progress) s_.progress(kind, text);
}

// ---------------------------------------------------------------- helpers

namespace {

// The value of a decimal token, wrapping at 32 bits like the rest of the
// front end's integer arithmetic.
std::int32_t decimalValue(const std::string& text) {
  // Unsigned arithmetic makes the wrap well defined, where signed overflow would not be. The text
  // "4294967297", which is 2^32 + 1, gives 1, and "2147483648" comes out negative after the final
  // cast.
  std::uint32_t value = 0;
  for (char c : text) {
    // The scan stops at the first character that is no digit, so "12ab" gives 12 and an empty text
    // gives 0.
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return static_cast<std::int32_t>(value);
}

// Label entries count from 1, so entry 3 is labels[2]. Entry 0 and entries outside the table give
// label number 0 instead of an access out of bounds.
std::int32_t labelNumber(Parser& p, std::int32_t entry) {
  if (entry < 1 || entry > static_cast<std::int32_t>(p.s.labels.size())) return 0;
  return p.s.labels[entry - 1].number;
}

// The label was left in the parser by actStatementLabel when the statement began; 0 stands for an
// unlabelled statement and stores nothing.
void storeStatementLabel(Parser& p) {
  if (p.statementLabel != 0) setLabel(p.s, p.statementLabel);
}

// Statements that need a unit start a main program when none is open.
void needUnit(Parser& p) {
  if (p.s.parseState == ParseState::outside) startMainProgram(p.s);
}

void clearIoFields(Parser& p) {
  p.ioSubKind = 0;
  // Zero is the empty list for the three lists and "no label yet" for ioLabel. actIoKeywordValue
  // depends on that to tell the first label of a statement from later ones.
  p.ioUsed = p.ioDefined = p.ioItems = p.ioLabel = 0;
}

// The lexer flags and parser fields that belong to one statement.
void clearStatementFields(Parser& p) {
  p.lexer.setKeywordFlag(false);
  p.lexer.clearIoControl();
  p.lexer.setIntegerOnly(false);
  p.lexer.setDataSlash(false);
  clearIoFields(p);
  // The dimension list and the alternate return count are not reset here: actNoDimensions and
  // actCallName do that at the point where each is about to be filled.
  p.declaredNames.clear();
  p.valueCount = 0;
  p.namelistNext = false;
}

// An empty list means that no bounds were written, and the name's stored dimensions are then left
// alone. The name is passed through so that callers can return it as the rule's value.
std::int32_t setDimensionsWhenGiven(Parser& p, std::int32_t name) {
  if (!p.dimensions.empty()) setDimensions(p.s, name, p.dimensions);
  return name;
}

}  // namespace

int ioControlRole(SanState& s, const std::string& text, int statement) {
  IoControlMatch match = matchIoControl(text, statement);
  // The match itself chooses the message row. The negative role is still returned, and
  // actIoKeywordValue drops the value of such a keyword in its default case.
  if (match.role < 0) s.diag.diag(match.messageRow, text.c_str());
  return match.role;
}

void reportParseError(Parser& p, const char* text) {
  // The position goes into the message's own arguments, so the general file and line are passed as
  // empty and 0.
  p.s.diag.diagAt(std::string(), 0, SanMessage::ParserError, p.lexer.fileName().c_str(), p.lexer.statementLine(), text);
}

// Returns 0 for a clean parse, 1 when the file cannot be opened, and otherwise what yyparse
// returned; a result of 1 therefore does not tell an unopened file from a failed parse.
int parseSourceFile(Parser& p, const std::string& name) {
  if (!p.lexer.openSource(name)) return 1;
  // A parse that gave up on the previous file may have left a statement's
  // fields half filled.
  clearStatementFields(p);
  int result = yyparse(p);
  if (result != 0) p.s.diag.diag(SanMessage::UnknownParseResult);
  // A unit still open at the end of the file is reported and closed here. Unlike in actEnd, no end
  // statement is recorded for it.
  if (p.s.parseState != ParseState::outside) {
    p.s.diag.diag(SanMessage::MissingEndAtEndOfFile, name.c_str());
    closeUnit(p.s);
  }
  return result;
}

// ---------------------------------------------------------------- statements and units

void actStatementEnd(Parser& p) {
  if (p.s.progress) p.s.progress(progressLine, std::to_string(p.lexer.statementLine()));
}

void actUnitHeader(Parser& p, std::int32_t unit) {
  newStatement(p.s, stmtUnitHeader, unit, 0, 0);
  storeStatementLabel(p);
}

void actSpecificationStatement(Parser& p) { storeStatementLabel(p); }

void actExecutableStatement(Parser& p) {
  storeStatementLabel(p);
  // A statement whose number equals lastStatementFunction was a statement function, which still
  // belongs to the specification part, so the state stays at data. The test must come before the
  // counter moves. With both at 7 the state stays; the counter becomes 8, and the next ordinary
  // statement compares 7 with 8 and switches to executable.
  if (p.s.parseState == ParseState::data && p.s.lastStatementFunction != p.s.statementCounter)
    p.s.parseState = ParseState::executable;
  ++p.s.statementCounter;
}

void actInclude(Parser& p) {
  flushComments(p.s, p.s.sourceLine);
  // The including file and line are saved before pushSource makes the lexer read from the included
  // file. After the push, fileIndex() is the included file, and newIncludeLine needs both sides.
  std::int32_t includingFile = p.s.sourceFile;
  std::int32_t line = p.s.sourceLine;
  // When the source cannot be pushed, neither the include line nor the statement's label is
  // recorded.
  if (!p.lexer.pushSource(p.includeName)) return;
  newIncludeLine(p.s, p.lexer.fileIndex(), includingFile, line);
  storeStatementLabel(p);
}

void actEnd(Parser& p) {
  p.lexer.endStatement();
  // The end statement and its label must be recorded before closeUnit, while the unit they belong
  // to is still open.
  newStatement(p.s, stmtEnd, 0, 0, 0);
  storeStatementLabel(p);
  closeUnit(p.s);
}

void actUnclassifiable(Parser& p) {
  p.lexer.reportUnclassifiable();
  p.lexer.endStatement();
  // The statement still gets a record, so a label written on it has something to belong to.
  newOtherStatement(p.s);
  storeStatementLabel(p);
}

// Unlike actUnclassifiable this records no statement. It only ends the line for the lexer and
// clears what the broken statement had half filled, so the next one starts fresh.
void actRecoverStatement(Parser& p) {
  p.lexer.endStatement();
  clearStatementFields(p);
}

std::int32_t actStatementLabel(Parser& p) {
  // The position is set before the label is looked at, so unlabelled statements get it too.
  setSourcePosition(p.s, p.lexer.fileIndex(), p.lexer.statementLine());
  p.statementLabel = p.lexer.statementLabel();
  if (p.statementLabel == 0) return 0;
  defineLabel(p.s, p.statementLabel);
  // A labelled statement outside any unit is first taken as the start of a main program. If it
  // turns out to be a unit header, the header's action overwrites unitClass.
  if (p.s.parseState == ParseState::outside) p.s.unitClass = unitMain;
  return findOrAddLabel(p.s, p.statementLabel);
}

std::int32_t actProgram(Parser& p, bool withArguments) {
  if (withArguments) p.s.diag.diag(SanMessage::MainProgramArguments);
  p.s.unitClass = unitMain;
  // No unit is created from the program name: 0 is passed, and the unit to return is read back
  // from currentUnit afterwards.
  setUnitKind(p.s, 0, unitMain);
  return p.s.currentUnit;
}

std::int32_t actBlockData(Parser& p, std::int32_t hasName) {
  // hasName is a flag as returned by actProgramName, not a name index; the text waits in
  // unitNameText and is looked up only here. A block data unit without a name passes 0.
  std::int32_t unit = hasName ? newUnit(p.s, lookupName(p.s, p.unitNameText)) : 0;
  p.s.unitClass = unitBlockData;
  setUnitKind(p.s, unit, unitBlockData);
  return p.s.currentUnit;
}

std::int32_t actSubroutine(Parser& p, std::int32_t unit) {
  p.s.unitClass = unitProcedure;
  setUnitProcedure(p.s, unitProcedure, typeNoType, 0, unit, 0);
  return unit;
}

std::int32_t actFunction(Parser& p, std::int32_t unit, int type) {
  p.s.unitClass = unitProcedure;
  // Without a type the length is passed as 0, because currentLength may still hold the value of an
  // earlier declaration.
  setUnitProcedure(p.s, unitProcedure, type, type != 0 ? p.currentLength : 0, unit, 0);
  return unit;
}

std::int32_t actEntry(Parser& p, std::int32_t unit) {
  // The message does not stop the action: a misplaced ENTRY still has its unit record changed, and
  // the second message below is given as well.
  if (p.s.parseState == ParseState::outside || p.s.unitClass == unitMain || p.s.unitClass == unitBlockData)
    p.s.diag.diag(SanMessage::MisplacedEntry);
  // The ENTRY's unit record is kept apart: the enclosing unit stays current.
  UnitRecord record = unitRecord(p.s, unit);
  record.kind = unitEntry;
  storeUnitRecord(p.s, unit, record);
  p.s.diag.diag(SanMessage::NotImplemented, "ENTRY");
  return unit;
}

void actNewUnit(Parser& p) { startUnit(p.s); }

std::int32_t actUnitName(Parser& p, std::int32_t name) { return newUnit(p.s, name); }

std::int32_t actName(Parser& p) {
  const std::string& text = p.lexer.tokenText();
  // The flag works for one name only. actIoKeyword sets it after a namelist keyword, and it is
  // cleared before the lookup so that the name after this one is looked up normally.
  if (p.namelistNext) {
    p.namelistNext = false;
    return lookupNameMarked(p.s, text, true);
  }
  return lookupName(p.s, text);
}

std::int32_t actProgramName(Parser& p) {
  // The text is copied because the token buffer changes with the next name read. The returned 1
  // only says that a name was given.
  p.unitNameText = p.lexer.tokenText();
  return 1;
}

std::int32_t actFormalArgument(Parser& p, std::int32_t name) {
  setFlags(p.s, name, attrFormal);
  return 0;
}

std::int32_t actIncludeName(Parser& p) {
  p.includeName = p.lexer.tokenText();
  return 0;
}

// ---------------------------------------------------------------- specification statements

void actDeclarationStatement(Parser& p) { newStatement(p.s, stmtTypeDeclaration, 0, 0, 0); }

void actOtherStatement(Parser& p) { newOtherStatement(p.s); }

void actExternalStatement(Parser& p, std::int32_t names) { newStatement(p.s, stmtExternal, names, 0, 0); }

void actIntrinsicStatement(Parser& p, std::int32_t names) { newStatement(p.s, stmtIntrinsic, names, 0, 0); }

void actEquivalenceStatement(Parser& p, std::int32_t sets) { newStatement(p.s, stmtEquivalence, sets, 0, 0); }

void actDataStatement(Parser& p) { newStatement(p.s, stmtData, 0, 0, 0); }

void actSaveAll(Parser& p) {
  newStatement(p.s, stmtSave, 0, 0, 0);
  // A SAVE without names sets this one switch, whereas actSaveName flags each listed name.
  p.s.saveAll = true;
}

void actSaveStatement(Parser& p) { newStatement(p.s, stmtSave, 0, 0, 0); }

void actFormat(Parser& p) {
  p.lexer.endStatement();
  newOtherStatement(p.s);
}

std::int32_t actDeclareName(Parser& p, std::int32_t name, std::int32_t length) {
  // The type is shared by the whole declaration, but the length is given per name: in character*8
  // a, b*4 the first can take 8 through actDefaultLength while the second brings its own 4.
  setTypeAndLength(p.s, name, p.currentType, length);
  setDimensionsWhenGiven(p, name);
  p.declaredNames.push_back(name);
  return p.currentType;
}

void actNewDeclaration(Parser& p) { p.lexer.setDataSlash(true); }

std::int32_t actTypeLength(Parser& p, int type, std::int32_t length) {
  p.currentLength = length;
  p.declaredNames.clear();
  return type;
}

std::int32_t actCharacterLen(Parser& p, std::int32_t lengthExpr) {
  p.currentLength = actLength(p, lengthExpr);
  p.currentType = typeCharacter;
  p.declaredNames.clear();
  return typeCharacter;
}

std::int32_t actTypeName(Parser& p, int type) {
  p.currentType = type;
  // Clearing the length keeps that of an earlier declaration, such as character*8, from carrying
  // over to this type.
  p.currentLength = 0;
  return type;
}

std::int32_t actUnsupportedClass(Parser& p, SanMessage warningRow) {
  p.s.diag.diag(warningRow);
  return 0;
}

std::int32_t actDefaultLength(Parser& p) { return p.currentLength; }

// Always yields a usable length, so the declaration can go on after a message: an expression that
// cannot be folded gives kLengthStar, and zero or a negative value gives 1.
std::int32_t actLength(Parser& p, std::int32_t lengthExpr) {
  std::optional<std::int32_t> value = foldInt(p.s, lengthExpr);
  if (!value) {
    p.s.diag.diag(SanMessage::LengthNotComputable);
    return kLengthStar;
  }
  if (*value < 1) {
    p.s.diag.diag(SanMessage::NegativeLength);
    return 1;
  }
  return *value;
}

std::int32_t actBlankCommonMember(Parser& p, std::int32_t var) {
  return actCommonMember(p, commonBlock(p.s, ""), var);
}

std::int32_t actCommonMember(Parser& p, std::int32_t block, std::int32_t var) {
  addCommonMember(p.s, block, var);
  return block;
}

std::int32_t actBlankCommonBlock(Parser& p) { return commonBlock(p.s, ""); }

std::int32_t actNamedCommonBlock(Parser& p) { return commonBlock(p.s, p.lexer.tokenText()); }

std::int32_t actExternal(Parser& p, std::int32_t list, std::int32_t name) {
  // actIntrinsic makes the mirrored test, so the conflict is reported whichever statement comes
  // first. The check has to precede setMarks only in the sense that it looks at the other mark;
  // both marks end up set.
  if (marksOf(p.s, name) & markIntrinsic) p.s.diag.diag(SanMessage::ExternalAndIntrinsic);
  setMarks(p.s, name, markExternal);
  setFlags(p.s, name, attrProcedure);
  // The standard-function test is an optional callback; when it is not set, no name gets the flag
  // here.
  if (p.isStandardFunction && p.isStandardFunction(nameRecord(p.s, name).name))
    setFlags(p.s, name, attrStandardFunction);
  return actAppend(p, list, name);
}

std::int32_t actIntrinsic(Parser& p, std::int32_t list, std::int32_t name) {
  if (marksOf(p.s, name) & markExternal) p.s.diag.diag(SanMessage::ExternalAndIntrinsic);
  if (flagsOf(p.s, name) & attrFormal) p.s.diag.diag(SanMessage::ArgumentAndIntrinsic);
  setMarks(p.s, name, markIntrinsic);
  setFlags(p.s, name, attrProcedure);
  return actAppend(p, list, name);
}

void actInData(Parser& p) {
  needUnit(p);
  // The comparison relies on the order of the ParseState enumerators. Only states before data are
  // raised, so a DATA statement met later never moves the state back.
  if (p.s.parseState < ParseState::data) p.s.parseState = ParseState::data;
}

void actValueListStart(Parser& p) { p.valueCount = 0; }

void actCountValue(Parser& p) { ++p.valueCount; }

void actRepeatedValue(Parser& p, std::int32_t repeat) {
  std::optional<std::int32_t> count = foldInt(p.s, repeat);
  if (!count) {
    p.s.diag.diag(SanMessage::RepeatCountNotComputable);
  } else if (*count < 1) {
    p.s.diag.diag(SanMessage::RepeatCountNotPositive);
  } else {
    // A repeat count adds its full value where actCountValue adds one: the list 3*0, 1 counts 3 +
    // 1 = 4. A count that is unknown or below 1 adds nothing.
    p.valueCount += *count;
  }
}

void actSaveName(Parser& p, std::int32_t name) { setFlags(p.s, name, attrSave); }

void actParameter(Parser& p, std::int32_t name, std::int32_t value) { setParameterValue(p.s, name, value); }

std::int32_t actVariableDimensions(Parser& p, std::int32_t name) { return setDimensionsWhenGiven(p, name); }

void actDataVariable(Parser& p, std::int32_t reference) {
  ExprNode node = exprNode(p.s, reference);
  // Only a reference to a name is flagged, and the flag goes on the whole name even when the
  // reference has subscripts.
  if (node.op == opNameRef) setFlags(p.s, node.a, attrSave);
}

void actNoDimensions(Parser& p) {
  // Must run before the first bound of each declarator, since actDimension only appends. Resetting
  // the flag allows a new message for the next name.
  p.dimensions.clear();
  p.tooManyDimensions = false;
}

void actDimension(Parser& p, std::int32_t lower, std::int32_t upper) {
  if (static_cast<int>(p.dimensions.size()) < Parser::maxDimensions) {
    p.dimensions.emplace_back(lower, upper);
  } else if (!p.tooManyDimensions) {
    // The flag limits the message to one per declarator: with two bounds pairs too many, both are
    // dropped but only the first is reported.
    p.tooManyDimensions = true;
    p.s.diag.diag(SanMessage::TooManyDimensions, Parser::maxDimensions);
  }
}

std::int32_t actLabelReference(Parser& p) {
  std::int32_t number = decimalValue(p.lexer.tokenText());
  referenceLabel(p.s, number);
  // The value passed on is the label's table entry, counted from 1, not its number; labelNumber
  // turns it back.
  return findOrAddLabel(p.s, number);
}

void actKeywordNext(Parser& p) { p.lexer.setKeywordFlag(true); }

void actImplicitWithoutLetters(Parser& p) {
  // Type 0 is the one form that may come without letters. Any other type is reported and then
  // still applied to the whole range a to z.
  if (p.currentType != 0) p.s.diag.diag(SanMessage::ImplicitExpectedRange);
  setImplicit(p.s, p.currentType, p.currentLength, 'a', 'z');
}

void actImplicitLetters(Parser& p, std::int32_t first, std::int32_t last) {
  setImplicit(p.s, p.currentType, p.currentLength, static_cast<char>(first), static_cast<char>(last));
}

// The result is the character code of a single lower-case letter, which actImplicitLetters casts
// back to char; 0 follows a message.
std::int32_t actLetter(Parser& p) {
  const std::string& text = p.lexer.tokenText();
  if (text.size() != 1 || text[0] < 'a' || text[0] > 'z') {
    p.s.diag.diag(SanMessage::ImplicitNotLetter);
    return 0;
  }
  return text[0];
}

void actNamelistGroup(Parser& p, std::int32_t group, std::int32_t members) {
  NameRecord record = nameRecord(p.s, group);
  // A group named again gets the new members appended to its earlier ones. The record is a copy,
  // so it must be stored back for the change to last.
  record.namelistMembers =
      record.namelistMembers != 0 ? appendList(p.s, record.namelistMembers, members) : members;
  storeNameRecord(p.s, group, record);
}

std::int32_t actNamelistName(Parser& p) { return lookupNameMarked(p.s, p.lexer.tokenText(), true); }

std::int32_t actNamelistMember(Parser& p, std::int32_t list, std::int32_t name) {
  // Members are kept as name references, not bare names, so that copies of the list can join the
  // expression lists of an input or output statement.
  return actAppend(p, list, newNameRef(p.s, name, 0, 0));
}

void actInDeclarations(Parser& p) {
  switch (p.s.parseState) {
    case ParseState::outside:
      startMainProgram(p.s);
      p.s.parseState = ParseState::declarations;
      break;
    case ParseState::inside:
      p.s.parseState = ParseState::declarations;
      break;
    case ParseState::executable:
      // A late declaration is only reported; the state stays executable. In the declarations and
      // data states nothing needs to change.
      p.s.diag.diag(SanMessage::DeclarationAmongExecutables);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- expressions and lists

std::int32_t actAppend(Parser& p, std::int32_t list, std::int32_t value) {
  std::int32_t cellIndex = newCell(p.s, value, 0);
  // List 0 is the empty list, so the first value's own cell becomes the head. Callers must keep
  // the returned index, as it is the only handle on a new list.
  return list == 0 ? cellIndex : appendList(p.s, list, cellIndex);
}

std::int32_t actPair(Parser& p, std::int32_t first, std::int32_t second) {
  return newCell(p.s, first, newCell(p.s, second, 0));
}

std::int32_t actBinary(Parser& p, int op, std::int32_t left, std::int32_t right) {
  return newOperator(p.s, op, left, right);
}

std::int32_t actUnary(Parser& p, int op, std::int32_t operand) {
  if (op == opAdd) return operand;  // a unary plus makes no node
  // A minus with one operand gets its own operator, opNegate, so it cannot be mistaken for a
  // subtraction whose right side is 0. Other operators pass unchanged.
  return newOperator(p.s, op == opSubtract ? opNegate : op, operand, 0);
}

std::int32_t actNameReference(Parser& p, std::int32_t name, std::int32_t arguments, std::int32_t substring) {
  return newNameRef(p.s, name, arguments, substring);
}

std::int32_t actSubstring(Parser& p, std::int32_t first, std::int32_t last) { return actPair(p, first, last); }

std::int32_t actLogicalConstant(Parser& p, bool value) {
  return newTextConst(p.s, value ? ".true." : ".false.", constLogical);
}

std::int32_t actTextConstant(Parser& p, std::int32_t constType) {
  return newTextConst(p.s, p.lexer.tokenText(), constType);
}

std::int32_t actIntegerConstant(Parser& p) { return newIntConst(p.s, decimalValue(p.lexer.tokenText())); }

std::int32_t actComplexConstant(Parser& p, std::int32_t real, std::int32_t imaginary) {
  return newComplexConst(p.s, real, imaginary);
}

// ---------------------------------------------------------------- executable statements

void actDo(Parser& p, std::int32_t labelEntry, std::int32_t control) {
  // A negative entry stands for a DO without a label, and -1 is recorded in place of the label
  // number.
  if (labelEntry < 0) {
    newStatement(p.s, stmtDo, control, 0, -1);
    return;
  }
  // A label already defined lies before the DO, so it cannot end the loop. The statement is
  // recorded all the same. The test for a positive entry guards the index.
  if (labelEntry > 0 && p.s.labels[labelEntry - 1].defined) p.s.diag.diag(SanMessage::BackwardDoLoop);
  newStatement(p.s, stmtDo, control, 0, labelNumber(p, labelEntry));
}

void actEndDo(Parser& p) { newStatement(p.s, stmtEndDo, 0, 0, 0); }

// A logical IF makes no statement record of its own here; the condition is handed over separately
// from the statement it guards.
void actLogicalIf(Parser& p, std::int32_t condition) { setCondition(p.s, condition); }

void actIfThen(Parser& p, std::int32_t condition) { newStatement(p.s, stmtIfThen, condition, 0, 0); }

void actElseIf(Parser& p, std::int32_t condition) { newStatement(p.s, stmtElseIf, condition, 0, 0); }

void actElse(Parser& p) { newStatement(p.s, stmtElse, 0, 0, 0); }

void actEndIf(Parser& p) { newStatement(p.s, stmtEndIf, 0, 0, 0); }

std::int32_t actDoControl(Parser& p, std::int32_t variable, std::int32_t bounds) {
  return newCell(p.s, variable, newCell(p.s, bounds, 0));
}

// The 0 in the variable's place tells this from the cell built by actDoControl. The condition sits
// directly in the link field, so this cell must not be walked as a list.
std::int32_t actWhileControl(Parser& p, std::int32_t condition) { return newCell(p.s, 0, condition); }

void actAssignment(Parser& p, std::int32_t target, std::int32_t value) { assignmentOrFunction(p.s, target, value); }

void actAssign(Parser& p, std::int32_t variable) {
  newStatement(p.s, stmtAssign, newNameRef(p.s, variable, 0, 0), 0, 0);
}

void actContinue(Parser& p) { newStatement(p.s, stmtContinue, 0, 0, 0); }

void actClearIoControl(Parser& p) { p.lexer.clearIoControl(); }

void actArithmeticIf(Parser& p, std::int32_t expression) {
  // The -1 takes the place of a single label number because the statement has several targets; the
  // assigned and computed GOTO do the same.
  newStatement(p.s, stmtArithmeticIf, expression, 0, -1);
}

void actCall(Parser& p, std::int32_t callee, std::int32_t arguments) {
  // A call without arguments gets -1, since 0 is what a plain variable reference passes, as in
  // actAssign. For call s(*10, x) the list holds only x, alternateReturns is 1, and the
  // statement's last field becomes -1.
  std::int32_t list = arguments > 0 ? arguments : -1;
  newStatement(p.s, stmtCall, newNameRef(p.s, callee, list, 0), 0, p.alternateReturns > 0 ? -1 : 0);
}

void actReturn(Parser& p, std::int32_t expression) { newStatement(p.s, stmtReturn, expression, 0, 0); }

void actExit(Parser& p) { newStatement(p.s, stmtExit, 0, 0, 0); }

void actStop(Parser& p, std::int32_t expression) { newStatement(p.s, stmtStop, expression, 0, 0); }

std::int32_t actAssignLabel(Parser& p) { return findOrAddLabel(p.s, decimalValue(p.lexer.tokenText())); }

void actLet(Parser& p) { needUnit(p); }

void actGoto(Parser& p, std::int32_t labelEntry) {
  newStatement(p.s, stmtGoto, 0, 0, labelNumber(p, labelEntry));
}

void actAssignedGoto(Parser& p, std::int32_t variable, bool withList) {
  newStatement(p.s, withList ? stmtAssignedGotoList : stmtAssignedGoto, newNameRef(p.s, variable, 0, 0), 0, -1);
}

void actComputedGoto(Parser& p, std::int32_t expression) {
  newStatement(p.s, stmtComputedGoto, expression, 0, -1);
}

std::int32_t actCallName(Parser& p, std::int32_t name) {
  // The count must be reset here, before the arguments are read, because actAlternateReturn adds
  // to it and actCall tests it at the end.
  p.alternateReturns = 0;
  if (nameRecord(p.s, name).dimensions != 0) p.s.diag.diag(SanMessage::ArrayCalledAsSubroutine);
  return name;
}

std::int32_t actCallArgument(Parser& p, std::int32_t list, std::int32_t argument) {
  // An alternate return yields 0 from actAlternateReturn and leaves the argument list as it was.
  return argument != 0 ? actAppend(p, list, argument) : list;
}

std::int32_t actAlternateReturn(Parser& p) {
  ++p.alternateReturns;
  return 0;
}

void actEndSpec(Parser& p) {
  needUnit(p);
  // After DATA the state is left alone, because statement functions may still follow;
  // actExecutableStatement then makes the move to executable.
  if (p.s.parseState < ParseState::data) p.s.parseState = ParseState::executable;
}

void actIntegerOnly(Parser& p, bool on) { p.lexer.setIntegerOnly(on); }

// ---------------------------------------------------------------- input and output statements

namespace {

constexpr int ioSubKindRead = 7;

// The member list of the NAMELIST group an expression names, 0 when it
// names none.
std::int32_t namelistMembersOf(Parser& p, std::int32_t expression) {
  if (expression <= 0) return 0;
  ExprNode node = exprNode(p.s, expression);
  // Only a bare name can stand for a group: a reference with arguments or a substring gives 0, as
  // does a name without namelist members.
  return node.op == opNameRef && node.b == 0 && node.c == 0 ? nameRecord(p.s, node.a).namelistMembers : 0;
}

// A positional control: a NAMELIST group in the place of the format
// (READ (5, PARS), PRINT PARS) stands for its members, as nml= does. A READ
// stores into every member, a WRITE or PRINT reads them; the group itself
// is no value. Taking the group as a used variable once hid the members
// from the analysis, and in the DYNAMIC model the master alone read them.
void addPositionalControl(Parser& p, std::int32_t expression) {
  std::int32_t members = namelistMembersOf(p, expression);
  if (members == 0) {
    p.ioUsed = actAppend(p, p.ioUsed, expression);
    return;
  }
  // The reference binds to the parser's own field, so the assignment below updates the statement's
  // list directly.
  std::int32_t& list = p.ioSubKind == ioSubKindRead ? p.ioDefined : p.ioUsed;
  // The group's list stays with its name record and may be used by other statements, so a copy is
  // taken; otherwise items appended later could end up in the group itself.
  std::int32_t copy = duplicateList(p.s, members);
  list = list == 0 ? copy : appendList(p.s, list, copy);
}

}  // namespace

void actIoStatement(Parser& p, int kind) {
  zivIdStatement(p.s, kind, p.ioUsed, p.ioDefined, p.ioItems, p.ioLabel);
  // The fields are cleared only after the record has been made from them, so the next statement
  // starts with empty lists and no label.
  clearIoFields(p);
}

std::int32_t actIoUnit(Parser& p, int kind, std::int32_t expression) {
  addPositionalControl(p, expression);
  p.lexer.clearIoControl();
  return kind;
}

std::int32_t actIoNoControl(Parser& p, int kind) {
  p.lexer.clearIoControl();
  return kind;
}

std::int32_t actIoItems(Parser& p, int kind, std::int32_t items) {
  p.ioItems = items;
  return kind;
}

void actIoSubKind(Parser& p, int subKind) { p.ioSubKind = subKind; }

void actIoUsedControl(Parser& p, std::int32_t expression) { addPositionalControl(p, expression); }

void actIoKeywordValue(Parser& p, std::int32_t role, std::int32_t expression) {
  ExprNode node = exprNode(p.s, expression);
  switch (role) {
    case ioRoleDefined:
      p.ioDefined = actAppend(p, p.ioDefined, expression);
      break;
    case ioRoleUsed:
      p.ioUsed = actAppend(p, p.ioUsed, expression);
      break;
    case ioRoleLabel:
      if (node.op == opIntConst) {
        // One constant label is kept by number, and a second turns the field into -1: err=10,
        // end=20 gives first 10, then -1. Further labels leave it at -1.
        p.ioLabel = p.ioLabel == 0 ? node.a : -1;
      } else if (node.op == opNameRef) {
        if (node.b != 0 || node.c != 0) p.s.diag.diag(SanMessage::IllegalIoLabel);
        // A label held in a variable has no number known here, so it is recorded as -1 too.
        p.ioLabel = -1;
      } else {
        p.s.diag.diag(SanMessage::IllegalIoLabel);
      }
      break;
    case ioRoleNamelist: {
      std::int32_t members = namelistMembersOf(p, expression);
      if (members == 0) {
        p.s.diag.diag(SanMessage::IllegalNamelist);
      } else {
        std::int32_t copy = duplicateList(p.s, members);
        p.ioDefined = p.ioDefined == 0 ? copy : appendList(p.s, p.ioDefined, copy);
      }
      break;
    }
    default:
      break;
  }
}

// A star in place of a name leaves nothing for the pending flag to apply to; if it stayed set, the
// next unrelated name would be looked up as a namelist group.
void actIoKeywordStar(Parser& p) { p.namelistNext = false; }

std::int32_t actIoKeyword(Parser& p) {
  // ioSubKind must already be set, since which keywords match depends on the statement.
  int role = ioControlRole(p.s, p.lexer.tokenText(), p.ioSubKind);
  if (role == ioRoleNamelist) p.namelistNext = true;
  return role;
}

void actPrintFormat(Parser& p, std::int32_t format) {
  // Set before the format is handled: as the value differs from ioSubKindRead, members of a group
  // named there count as used, not defined. A format of 0 adds nothing.
  p.ioSubKind = 8;
  if (format != 0) addPositionalControl(p, format);
  p.lexer.clearIoControl();
}

std::int32_t actImpliedDo(Parser& p, std::int32_t items, std::int32_t control) {
  return newImpliedDo(p.s, items, control);
}

std::int32_t actImpliedDoItem(Parser& p, std::int32_t item, std::int32_t control) {
  // newImpliedDo takes a list of items, so the single item is first wrapped in a cell.
  return newImpliedDo(p.s, newCell(p.s, item, 0), control);
}

void actSetIoControl(Parser& p) { p.lexer.setIoControl(); }

}  // namespace zarn
