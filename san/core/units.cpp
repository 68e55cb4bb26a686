// Program units, statement records, labels and the comment queue.
#include "san/core/units.h"

#include <limits>

#include "san/core/expr.h"
#include "san/core/fold.h"
#include "san/core/names.h"

namespace zarn {

namespace {

// Progress kinds used here.
constexpr int kProgressModule = 1;

// Adds a record without touching the comment queue. The comment flush itself writes through here,
// so flushing belongs in the callers.
std::int32_t appendStatement(SanState& s, const StatementRecord& r) {
    std::int32_t index = s.ws().append(StoreArray::statement);
    storeStatementRecord(s, index, r);
    return index;
}

}  // namespace

// --- records ---

UnitRecord unitRecord(SanState& s, std::int32_t index) {
    // Seven 32-bit words in the order storeUnitRecord writes them. The braces fill the members by
    // position, so both functions and the struct must change together.
    const std::uint8_t* p = s.ws().element(StoreArray::unit, index);
    return {loadI32(p), loadI32(p + 4), loadI32(p + 8), loadI32(p + 12), loadI32(p + 16), loadI32(p + 20),
            loadI32(p + 24)};
}

void storeUnitRecord(SanState& s, std::int32_t index, const UnitRecord& r) {
    std::uint8_t* p = s.ws().element(StoreArray::unit, index);
    // The element has nine words; the last two are written as zero and unitRecord does not read
    // them.
    const std::int32_t fields[] = {r.name, r.kind, r.arguments, r.statementCount, r.firstStatement, r.nameCount,
                                   r.firstName, 0, 0};
    for (int i = 0; i < 9; ++i) storeI32(p + 4 * i, fields[i]);
    // Tells the store that the bytes behind the pointer have changed, which a paged store cannot
    // see for itself.
    s.ws().elementChanged(StoreArray::unit, index);
}

// Units are numbered from 1, as 0 stands for no unit, so the count is one below the next free
// index.
std::int32_t unitCount(SanState& s) { return s.ws().nextFree(StoreArray::unit) - 1; }

StatementRecord statementRecord(SanState& s, std::int32_t index) {
    const std::uint8_t* p = s.ws().element(StoreArray::statement, index);
    StatementRecord r;
    // Word i belongs to the member at place i of this list. storeStatementRecord must keep the
    // same order and the same count of 11.
    std::int32_t* fields[] = {&r.line, &r.file, &r.includedFile, &r.joinedLine, &r.kind, &r.op1,
                              &r.op2,  &r.op3,  &r.label,        &r.lab2,       &r.condition};
    for (int i = 0; i < 11; ++i) *fields[i] = loadI32(p + 4 * i);
    return r;
}

void storeStatementRecord(SanState& s, std::int32_t index, const StatementRecord& r) {
    std::uint8_t* p = s.ws().element(StoreArray::statement, index);
    const std::int32_t fields[] = {r.line, r.file, r.includedFile, r.joinedLine, r.kind, r.op1,
                                   r.op2,  r.op3,  r.label,        r.lab2,       r.condition};
    for (int i = 0; i < 11; ++i) storeI32(p + 4 * i, fields[i]);
    s.ws().elementChanged(StoreArray::statement, index);
}

// --- unit life ---

void reserveUnitStart(SanState& s) {
    // Sets aside one name element for a unit name that turns up after other names. With 5 as the
    // next free index, 5 is reserved and the names start at 6.
    s.reservedName = s.ws().append(StoreArray::name);
    s.firstName = s.reservedName + 1;
    s.firstStatement = s.ws().nextFree(StoreArray::statement);
}

// Clears what belongs to one unit. mainSeen, unitByName and the comment queue stay, because they
// span units. The start indexes are overwritten, so closeUnit must store its record first.
void resetUnit(SanState& s) {
    s.parseState = ParseState::outside;
    s.keywordFlag = false;
    s.ioControlFlag = false;
    s.saveAll = false;
    s.unitClass = unitNone;
    s.currentUnit = 0;
    for (auto& entry : s.nameHash) entry = NameHashEntry{};
    s.labels.clear();
    resetImplicit(s);
    reserveUnitStart(s);
}

void startUnit(SanState& s) {
    // Any state but outside means the last unit was not closed. closeUnit ends by setting outside
    // again, so inside must be set after it.
    if (s.parseState != ParseState::outside) {
        s.diag.diag(SanMessage::MissingEnd);
        closeUnit(s);
    }
    s.parseState = ParseState::inside;
    s.unitClass = unitMain;
}

void startMainProgram(SanState& s) {
    startUnit(s);
    s.unitClass = unitMain;
    setUnitKind(s, 0, unitMain);
}

// Adds a record that holds just the name. setUnitKind or setUnitProcedure then sets the kind and
// currentUnit, and closeUnit the name and statement runs.
std::int32_t newUnit(SanState& s, std::int32_t name) {
    std::string text = nameRecord(s, name).name;
    if (s.progress) s.progress(kProgressModule, text);
    setFlags(s, name, attrUnitName);
    std::int32_t index = s.ws().append(StoreArray::unit);
    // Calls and the database find a unit by its name, so a second unit of
    // the same name would be silently shadowed by the first. A second main
    // program has a message of its own.
    auto [it, inserted] = s.unitByName.try_emplace(text, index);
    // try_emplace keeps the first index: with solve as units 1 and 4, the map goes on giving 1,
    // though unit 4 still gets its record.
    if (!inserted && text != "*main") s.diag.diag(SanMessage::DuplicatedModule, text.c_str());
    UnitRecord r;
    r.name = name;
    storeUnitRecord(s, index, r);
    return index;
}

void setUnitKind(SanState& s, std::int32_t unit, int kind) {
    if (kind == unitMain) {
        if (s.mainSeen) s.diag.diag(SanMessage::DuplicatedProgram);
        s.mainSeen = true;
    }
    if (unit == 0) unit = newUnit(s, lookupName(s, kind == unitBlockData ? "anonymous_data" : "*main"));
    UnitRecord r = unitRecord(s, unit);
    r.kind = kind;
    storeUnitRecord(s, unit, r);
    s.currentUnit = unit;
    setTypeAndLength(s, r.name, typeNoType, 0);
}

// Needs a unit already made by newUnit, as 0 has no special meaning here. Type and length go to
// the unit's name record.
void setUnitProcedure(SanState& s, int kind, int type, std::int32_t length, std::int32_t unit,
                      std::int32_t arguments) {
    UnitRecord r = unitRecord(s, unit);
    r.kind = kind;
    r.arguments = arguments;
    storeUnitRecord(s, unit, r);
    s.currentUnit = unit;
    setTypeAndLength(s, r.name, type, length);
}

// Checks labels and types the names while the unit's state still exists, then stores the runs and
// resets. Run lengths are index differences: statements from 4 with 9 as the next free index give
// 5, comment records included. With no current unit, no record is stored.
void closeUnit(SanState& s) {
    if (s.parseState < ParseState::data) s.parseState = ParseState::executable;
    reportUndefinedLabels(s);
    markNamelistGroups(s);
    std::int32_t endName = s.ws().nextFree(StoreArray::name);
    applyImplicitTyping(s, s.firstName, endName);
    if (s.currentUnit > 0) {
        UnitRecord r = unitRecord(s, s.currentUnit);
        r.statementCount = s.ws().nextFree(StoreArray::statement) - s.firstStatement;
        r.firstStatement = s.firstStatement;
        r.nameCount = endName - s.firstName;
        r.firstName = s.firstName;
        storeUnitRecord(s, s.currentUnit, r);
    }
    resetUnit(s);
}

void setParseStateExecutable(SanState& s) { s.parseState = ParseState::executable; }

// --- statements ---

std::int32_t zivIdStatement(SanState& s, int kind, std::int32_t op1, std::int32_t op2, std::int32_t op3,
                            std::int32_t lab2) {
    // Comments above this line must get lower indexes than the statement. One on the same line
    // stays queued for a later flush.
    flushComments(s, s.sourceLine);
    StatementRecord r;
    r.line = s.sourceLine;
    r.file = s.sourceFile;
    r.kind = kind;
    r.op1 = op1;
    r.op2 = op2;
    r.op3 = op3;
    r.lab2 = lab2;
    return appendStatement(s, r);
}

std::int32_t newStatement(SanState& s, int kind, std::int32_t op1, std::int32_t op2, std::int32_t lab2) {
    return zivIdStatement(s, kind, op1, op2, 0, lab2);
}

std::int32_t newOtherStatement(SanState& s) { return zivIdStatement(s, stmtOther, 0, 0, 0, 0); }

// Takes its place from the parameters and does not flush, so the caller must first write out the
// comments above the INCLUDE.
std::int32_t newIncludeLine(SanState& s, std::int32_t includedFile, std::int32_t file, std::int32_t line) {
    StatementRecord r;
    r.line = line;
    r.file = file;
    r.includedFile = includedFile;
    r.kind = stmtOther;
    return appendStatement(s, r);
}

namespace {

// Index of the last statement record; there must be one.
std::int32_t lastStatement(SanState& s) {
    std::int32_t last = s.ws().nextFree(StoreArray::statement) - 1;
    if (last < 1) s.diag.fatal(SanMessage::InternalError2);
    return last;
}

}  // namespace

// Rewrites the last record, so it must run before anything else is appended, even a flushed
// comment.
void setCondition(SanState& s, std::int32_t node) {
    std::int32_t last = lastStatement(s);
    StatementRecord r = statementRecord(s, last);
    r.condition = node;
    storeStatementRecord(s, last, r);
}

void setLabel(SanState& s, std::int32_t number) {
    std::int32_t last = lastStatement(s);
    StatementRecord r = statementRecord(s, last);
    r.label = number;
    storeStatementRecord(s, last, r);
}

// The next free index, one more than the number of records; the last record is at statementCount -
// 1.
std::int32_t statementCount(SanState& s) { return s.ws().nextFree(StoreArray::statement); }

// NAME(...) = value defines a statement function if NAME has no dimensions: F(X) = 2 is a
// definition, while X = 2, or A(I) = 2 with A dimensioned, is an assignment. After a message the
// definition is still stored, replacing an earlier one.
void assignmentOrFunction(SanState& s, std::int32_t target, std::int32_t value) {
    ExprNode t = exprNode(s, target);
    if (t.op == opNameRef && t.b != 0 && nameRecord(s, t.a).dimensions == 0) {
        if (s.parseState == ParseState::executable) s.diag.diag(SanMessage::StatementFunctionAmongExecutables);
        NameRecord r = nameRecord(s, t.a);
        if (r.functionFormals != 0) s.diag.diag(SanMessage::StatementFunctionRedeclared);
        std::int32_t formals = t.b;
        // -1 marks the empty list "()" and is no list index, so 0 is passed for it.
        for (std::int32_t arg : listValues(s, t.b == -1 ? 0 : t.b)) {
            ExprNode a = exprNode(s, arg);
            // X passes, X+1 or X(1) does not. The first bad formal ends the check, and -1 is
            // stored in place of the list.
            if (a.op != opNameRef || a.b != 0 || a.c != 0) {
                s.diag.diag(SanMessage::IllegalStatementFunctionFormal);
                formals = -1;
                break;
            }
        }
        r = nameRecord(s, t.a);
        r.functionFormals = formals;
        r.functionBody = value;
        storeNameRecord(s, t.a, r);
        newStatement(s, stmtFunctionDefinition, target, value, 0);
        s.lastStatementFunction = s.statementCounter;
        return;
    }
    // A statement function has returned above, so it does not start the executable part. The
    // comparison depends on the order of the ParseState values.
    if (s.parseState < ParseState::data) s.parseState = ParseState::executable;
    newStatement(s, stmtAssignment, target, value, 0);
}

// --- labels ---

std::int32_t findOrAddLabel(SanState& s, std::int32_t number) {
    // Entries are counted from 1, which leaves 0 for a number that cannot be a label.
    if (number < 1) return 0;
    for (std::size_t i = 0; i < s.labels.size(); ++i)
        if (s.labels[i].number == number) return static_cast<std::int32_t>(i + 1);
    // Tested after the search, so a full table still finds its known labels and only a new number
    // is fatal.
    if (s.labels.size() >= static_cast<std::size_t>(kMaxLabels)) s.diag.fatal(SanMessage::TooManyLabels, kMaxLabels);
    s.labels.push_back({number, false, false});
    return static_cast<std::int32_t>(s.labels.size());
}

void referenceLabel(SanState& s, std::int32_t number) {
    // Must come before the lookup, which would return 0 here and make the index below wrap around.
    if (number < 1) {
        s.diag.diag(SanMessage::IllegalLabel, number);
        return;
    }
    s.labels[findOrAddLabel(s, number) - 1].referenced = true;
}

bool defineLabel(SanState& s, std::int32_t number) {
    std::int32_t entry = findOrAddLabel(s, number);
    // A number below 1 has no entry to mark and gives no message; false is kept for a label
    // defined twice.
    if (entry == 0) return true;
    auto& label = s.labels[entry - 1];
    if (label.defined) {
        s.diag.diag(SanMessage::LabelDefinedTwice, number);
        return false;
    }
    label.defined = true;
    return true;
}

// Goes by the defined flag alone, in the order the labels were first met, and must run before
// resetUnit empties the table.
void reportUndefinedLabels(SanState& s) {
    for (const auto& label : s.labels)
        if (!label.defined) s.diag.diag(SanMessage::MissingLabel, label.number);
}

// Multiplies the extents in 64 bits: (2:5, 3) gives 4 * 3 = 12. The result is -1 if it cannot be
// computed, 0 for an empty dimension and 1 without dimensions.
std::int32_t arraySize(SanState& s, std::int32_t dimensions) {
    std::int64_t product = 1;
    for (std::int32_t pair : listValues(s, dimensions)) {
        // Each list value is the first of two cells: it holds the lower bound's node, the next
        // cell the upper bound's.
        Cell lowerCell = cell(s, pair);
        std::int32_t upperNode = cell(s, lowerCell.next).value;
        if (upperNode == -1) return -1;
        std::int64_t lower = 1;
        if (lowerCell.value != 0) {
            auto v = foldInt(s, lowerCell.value);
            if (!v) return -1;
            lower = *v;
        }
        auto upper = upperNode > 0 ? foldInt(s, upperNode) : std::nullopt;
        if (!upper) return -1;
        std::int64_t extent = *upper - lower + 1;
        // Ends the loop at once, so order matters: with M not constant, (5:4, M) gives 0 but (M,
        // 5:4) gives -1.
        if (extent <= 0) return 0;
        product *= extent;
        // An element count beyond int32 cannot be computed in the database.
        if (product > std::numeric_limits<std::int32_t>::max()) return -1;
    }
    return static_cast<std::int32_t>(product);
}

// --- comment queue ---

void queueComment(SanState& s, std::string_view text, std::int32_t file, std::int32_t line) {
    // The text becomes a node right away, but its statement record is made only when the queue is
    // flushed.
    std::int32_t node = newTextConst(s, text, constComment);
    s.comments.push_back({node, file, line});
}

namespace {

// Moves matching comments into statement records in queue order. erase returns the following
// element, so the iterator advances only past a comment that stays.
void flushWhere(SanState& s, std::int32_t file, std::int64_t belowLine) {
    for (auto it = s.comments.begin(); it != s.comments.end();) {
        if (it->file == file && it->line < belowLine) {
            StatementRecord r;
            r.line = it->line;
            r.file = it->file;
            r.kind = stmtComment;
            r.op1 = it->textNode;
            appendStatement(s, r);
            it = s.comments.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

// Comments of other files stay queued until a statement or the final flush of their own file.
void flushComments(SanState& s, std::int32_t line) { flushWhere(s, s.sourceFile, line); }

void flushFileComments(SanState& s, std::int32_t file) {
    // The 64-bit limit lies above each 32-bit line number, so everything queued for the file is
    // written.
    flushWhere(s, file, std::numeric_limits<std::int64_t>::max());
}

}  // namespace zarn
