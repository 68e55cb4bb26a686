// Program units, statement records, labels and the comment queue of
// zarn.san: the life of a unit from its first statement to its END, the
// checks made at the END, and the records the database writers read.
#pragma once

#include <cstdint>
#include <string_view>

#include "san/core/state.h"

namespace zarn {

// Unit record (36 bytes in the store; nine int32 slots, the last two unused):
//   0 name index, 1 kind (3 ENTRY, 4 main, 5 BLOCK DATA, 6 procedure),
//   2 argument list (always 0), 3 statement count, 4 first statement,
//   5 name count, 6 first name.
struct UnitRecord {
    std::int32_t name = 0;
    std::int32_t kind = 0;
    std::int32_t arguments = 0;
    std::int32_t statementCount = 0;
    std::int32_t firstStatement = 0;
    std::int32_t nameCount = 0;
    std::int32_t firstName = 0;
};
UnitRecord unitRecord(SanState& s, std::int32_t index);
void storeUnitRecord(SanState& s, std::int32_t index, const UnitRecord& record);
std::int32_t unitCount(SanState& s);  // number of unit records

// Parser kinds of statement records.
enum StatementKind : std::int32_t {
    stmtDo = 1, stmtEndDo = 2, stmtIfThen = 3, stmtElseIf = 4, stmtElse = 5, stmtEndIf = 6,
    stmtAssign = 7, stmtContinue = 8, stmtArithmeticIf = 10, stmtCall = 11, stmtReturn = 12,
    stmtStop = 13, stmtGoto = 14, stmtAssignedGoto = 15, stmtAssignedGotoList = 16,
    stmtComputedGoto = 17, stmtAssignment = 18, stmtUnitHeader = 19, stmtEnd = 20,
    stmtEquivalence = 21, stmtTypeDeclaration = 22, stmtData = 23, stmtSave = 24,
    stmtFileControl = 25, stmtRead = 26, stmtWrite = 27, stmtComment = 28, stmtPragma = 29,
    stmtExit = 30, stmtFunctionDefinition = 31, stmtExternal = 32, stmtIntrinsic = 33,
    stmtOther = 34,
};

// Statement record (44 bytes: eleven int32 in this order).
struct StatementRecord {
    std::int32_t line = 0;          // first card's line in its file
    std::int32_t file = 0;          // file-name table index
    std::int32_t includedFile = 0;  // INCLUDE line: the included file
    std::int32_t joinedLine = 0;    // line in 0.src
    std::int32_t kind = 0;
    std::int32_t op1 = 0;
    std::int32_t op2 = 0;
    std::int32_t op3 = 0;
    std::int32_t label = 0;
    std::int32_t lab2 = 0;
    std::int32_t condition = 0;  // logical IF governing the statement
};
StatementRecord statementRecord(SanState& s, std::int32_t index);
void storeStatementRecord(SanState& s, std::int32_t index, const StatementRecord& record);

// --- unit life ---
void resetUnit(SanState& s);
void reserveUnitStart(SanState& s);
void startUnit(SanState& s);
void startMainProgram(SanState& s);
std::int32_t newUnit(SanState& s, std::int32_t name);
void setUnitKind(SanState& s, std::int32_t unit, int kind);
void setUnitProcedure(SanState& s, int kind, int type, std::int32_t length, std::int32_t unit, std::int32_t arguments);
void closeUnit(SanState& s);
void setParseStateExecutable(SanState& s);

// --- statements ---
std::int32_t newStatement(SanState& s, int kind, std::int32_t op1, std::int32_t op2, std::int32_t lab2);
std::int32_t zivIdStatement(SanState& s, int kind, std::int32_t op1, std::int32_t op2, std::int32_t op3,
                            std::int32_t lab2);
std::int32_t newOtherStatement(SanState& s);
std::int32_t newIncludeLine(SanState& s, std::int32_t includedFile, std::int32_t file, std::int32_t line);
void setCondition(SanState& s, std::int32_t node);
void setLabel(SanState& s, std::int32_t number);
std::int32_t statementCount(SanState& s);

// Rule "target = value": a statement-function definition when the target
// has an argument list and no dimensions, else an assignment.
void assignmentOrFunction(SanState& s, std::int32_t target, std::int32_t value);

// --- labels ---
// The entry index (from 1) of a label, 0 for a number below 1.
std::int32_t findOrAddLabel(SanState& s, std::int32_t number);
void referenceLabel(SanState& s, std::int32_t number);
// Marks a label defined; false (after error 87) when it already was.
bool defineLabel(SanState& s, std::int32_t number);
void reportUndefinedLabels(SanState& s);

// Number of elements of a dimension list; -1 not computable.
std::int32_t arraySize(SanState& s, std::int32_t dimensions);

// --- comment queue ---
void queueComment(SanState& s, std::string_view text, std::int32_t file, std::int32_t line);
void flushComments(SanState& s, std::int32_t line);
// All queued comments of a file (its end was reached).
void flushFileComments(SanState& s, std::int32_t file);

}  // namespace zarn
