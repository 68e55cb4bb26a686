// Writers of the per-module files "%d.ln" ... "%d.do".
//
// %d.ln (text): one local name per line, "%" before a PARAMETER name.
// %d.tln: one int32 database type code per local.
// %d.dln: PackedBitSet records over the locals (int32 byte count B, B bytes;
//   bit k = bit k % 8 of byte k / 8): isArg, isArr, isSave, isLoc, isExtern,
//   isIntr, then one per EQUIVALENCE group.
// %d.dcb: per local naming a COMMON block: int32 B + 4, int32 block's 0.gn
//   line, B bytes of its members.
// %d.ard: per array: int32 NameId, int32 D, D pairs int32 (lower, upper),
//   D texts "lower:upper" each ended by NUL.
// %d.@: per member of an invariant block: int32 NameId, int32 member's 0.gn line.
// %d.ins: per executable statement and pragma a 32-byte InsRecord:
//   offset size field
//   0      4    oriStart: first line in its own source file
//   4      4    file: source file's position in 0.fn (from 0)
//   8      4    start: first line in 0.src
//   12     4    type: statement type code (+1000 under a logical IF)
//   16     4    lab1: label, 0 none
//   20     4    lab2: second label
//   24     4    numCalls: call groups of the names record
//   28     4    cost: estimated cost, never negative
// %d.ni: per InsRecord an int32 byte count c and c bytes of body.
// %d.do: per DO statement: int32 loop variable NameId, int32 label, int32
//   start, end, step (2147483647 when not constant), three NUL-ended texts.
#include "san/module_files.h"

#include <limits>

#include "san/common_check.h"
#include "san/db_file.h"
#include "san/defuse.h"
#include "san/expr.h"
#include "san/file_names.h"
#include "san/fold.h"
#include "san/names.h"
#include "san/pragmas.h"
#include "san/units.h"
#include "stage/progress.h"

namespace zarn {

namespace {

constexpr int kMsgVariableType = 101;
constexpr int kMsgBlockNotFound = 136;
constexpr std::int32_t kNotConstant = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kUnsupportedType = -1000;

class PackedSet {
public:
    explicit PackedSet(std::int32_t bytes) : bits_(static_cast<std::size_t>(bytes), 0) {}
    // Sets bit k; an index outside the set is an internal error.
    void setBit(SanState& s, std::int32_t k) {
        if (k < 0 || static_cast<std::size_t>(k / 8) >= bits_.size()) s.diag.fatal(san_msg::internalError2);
        bits_[static_cast<std::size_t>(k / 8)] |= static_cast<std::uint8_t>(1u << (k % 8));
    }
    void clear() { std::fill(bits_.begin(), bits_.end(), 0); }
    void write(ByteWriter& out) const {
        out.i32(static_cast<std::int32_t>(bits_.size()));
        out.bytes(bits_);
    }
    const std::vector<std::uint8_t>& bytes() const { return bits_; }

private:
    std::vector<std::uint8_t> bits_;
};

std::string modFile(std::int32_t module, const char* extension) {
    return std::to_string(module) + "." + extension;
}

bool inLeadingSpecification(int kind) {
    switch (kind) {
        case stmtUnitHeader:
        case stmtEnd:
        case stmtEquivalence:
        case stmtTypeDeclaration:
        case stmtData:
        case stmtSave:
        case stmtExternal:
        case stmtIntrinsic:
        case stmtOther:
        case stmtComment:
        case stmtPragma:
        case stmtFunctionDefinition: return true;
        default: return false;
    }
}

class ModuleWriter {
public:
    ModuleWriter(SanState& s, const ProfileCosts& costs, GlobalNumbering& g, const std::string& dir,
                 std::int32_t unitIndex)
        : s_(s), costs_(costs), g_(g), dir_(dir), unit_(unitRecord(s, unitIndex)),
          module_(g.unitModule(unitIndex)), names_{unit_.firstName, unit_.nameCount} {}

    void writeModuleNames();
    void writeModuleStatements(ByteWriter& mln);

private:
    void arrayBounds(ByteWriter& out, std::int32_t local, std::int32_t dimensions);
    void writeDoLoop(ByteWriter& out, const StatementRecord& r);
    void reportPending(const StatementRecord& r, PendingDiagnostics& pending);
    std::string path(const char* extension) const { return dbFilePath(dir_, modFile(module_, extension)); }

    SanState& s_;
    const ProfileCosts& costs_;
    GlobalNumbering& g_;
    const std::string& dir_;
    UnitRecord unit_;
    std::int32_t module_;
    UnitNames names_;
};

void ModuleWriter::arrayBounds(ByteWriter& out, std::int32_t local, std::int32_t dimensions) {
    std::vector<std::int32_t> pairs = listValues(s_, dimensions);
    out.i32(names_.nameId(local));
    out.i32(static_cast<std::int32_t>(pairs.size()));
    std::vector<std::string> texts;
    for (std::int32_t pair : pairs) {
        Cell lowerCell = cell(s_, pair);
        std::int32_t lower = lowerCell.value;
        std::int32_t upper = cell(s_, lowerCell.next).value;
        std::int32_t lowerValue = 1, upperValue = kNotConstant;
        if (lower != 0) lowerValue = foldInt(s_, lower).value_or(kNotConstant);
        if (upper > 0) upperValue = foldInt(s_, upper).value_or(kNotConstant);
        out.i32(lowerValue);
        out.i32(upperValue);
        texts.push_back((lower != 0 ? exprText(s_, lower) : std::string("1")) + ":" +
                        (upper > 0 ? exprText(s_, upper) : std::string("*")));
    }
    for (const auto& text : texts) out.cstr(text);
}

void ModuleWriter::writeModuleNames() {
    const std::int32_t locals = unit_.nameCount;
    const std::int32_t bytes = std::max<std::int32_t>(1, (locals + 7) / 8);
    DbFile ln(s_, path("ln"), "wb");
    DbFile tln(s_, path("tln"), "wb");
    DbFile dln(s_, path("dln"), "wb");
    DbFile dcb(s_, path("dcb"), "wb");
    DbFile ard(s_, path("ard"), "wb");
    DbFile map(s_, path("@"), "wb");
    PackedSet isArg(bytes), isArr(bytes), isSave(bytes), isLoc(bytes), isExtern(bytes), isIntr(bytes);
    std::string unitName = nameRecord(s_, unit_.name).name;
    for (std::int32_t k = 0; k < locals; ++k) {
        std::int32_t index = unit_.firstName + k;
        NameRecord r = nameRecord(s_, index);
        std::string line = r.parameterValue != 0 ? "%" : "";
        line += r.name.empty() ? std::string("anonymous_common") : r.name.substr(0, kMaxNameLength);
        ln.text(line + "\n");
        std::int32_t code = dbTypeCode(r.type, r.length);
        if (code == kUnsupportedType) s_.diag.fatal(kMsgVariableType, r.name.c_str(), unitName.c_str());
        tln.out().i32(code);
        if (r.dimensions != 0) {
            isArr.setBit(s_, k);
            arrayBounds(ard.out(), index, r.dimensions);
        }
        if (r.attributes & attrFormal) isArg.setBit(s_, k);
        if (r.attributes & attrSave) isSave.setBit(s_, k);
        if ((r.attributes & (attrFormal | attrProcedure | attrUnitName | attrNamelistGroup)) == 0) isLoc.setBit(s_, k);
        if (r.commonMembers != 0) {
            auto it = s_.commonByName.find(r.name.substr(0, kMaxNameLength));
            if (it == s_.commonByName.end()) s_.diag.fatal(kMsgBlockNotFound, r.name.c_str());
            std::int32_t block = it->second;
            PackedSet members(bytes);
            std::vector<std::int32_t> list = listValues(s_, r.commonMembers);
            for (std::int32_t m : list) members.setBit(s_, m - unit_.firstName);
            dcb.out().i32(bytes + 4);
            dcb.out().i32(g_.firstBlockLine + block - 1);
            dcb.out().bytes(members.bytes());
            if (commonRecord(s_, block).memberCount > 0) {
                std::int32_t global = g_.blockFirstMember[static_cast<std::size_t>(block)];
                for (std::int32_t m : list) {
                    map.out().i32(names_.nameId(m));
                    map.out().i32(global++);
                }
            }
        }
        if (r.marks & markExternal) isExtern.setBit(s_, k);
        if (r.marks & markIntrinsic) isIntr.setBit(s_, k);
    }
    for (const PackedSet* set : {&isArg, &isArr, &isSave, &isLoc, &isExtern, &isIntr}) set->write(dln.out());
    PackedSet group(bytes);
    for (std::int32_t i = 0; i < unit_.statementCount; ++i) {
        StatementRecord r = statementRecord(s_, unit_.firstStatement + i);
        if (!inLeadingSpecification(r.kind)) break;
        if (r.kind != stmtEquivalence) continue;
        for (std::int32_t set : listValues(s_, r.op1)) {
            group.clear();
            for (std::int32_t node : listValues(s_, set)) {
                ExprNode n = exprNode(s_, node);
                if (n.op == opNameRef) group.setBit(s_, n.a - unit_.firstName);
            }
            group.write(dln.out());
        }
    }
    for (DbFile* f : {&ln, &tln, &dln, &dcb, &ard, &map}) f->close();
}

void ModuleWriter::writeDoLoop(ByteWriter& out, const StatementRecord& r) {
    Cell control = cell(s_, r.op1);
    if (control.value == 0) {
        // DO WHILE: a loop whose count is not known, with the control
        // pseudo-name as its variable, so every later stage reads it as a
        // sequential loop of unknown count.
        out.i32(names_.controlId());
        out.i32(r.lab2);
        for (int i = 0; i < 3; ++i) out.i32(kNotConstant);
        for (int i = 0; i < 3; ++i) out.u8(0);
        return;
    }
    std::vector<std::int32_t> bounds = listValues(s_, cell(s_, control.next).value);
    if (bounds.size() < 2 || bounds.size() > 3) s_.diag.fatal(san_msg::internalError2);
    out.i32(names_.nameId(control.value));
    out.i32(r.lab2);
    for (std::size_t i = 0; i < 3; ++i)
        out.i32(i < bounds.size() ? foldInt(s_, bounds[i]).value_or(kNotConstant) : 1);
    for (std::size_t i = 0; i < 3; ++i) out.cstr(i < bounds.size() ? exprText(s_, bounds[i]) : std::string("1"));
}

void ModuleWriter::reportPending(const StatementRecord& r, PendingDiagnostics& pending) {
    std::string file = fileName(s_, r.file);
    if (pending.error == 137) {
        s_.diag.diagAt(file, r.line, pending.error, file.c_str(), static_cast<int>(r.line));
    } else if (pending.error >= 0) {
        s_.diag.diagAt(file, r.line, pending.error, pending.errorArgument.c_str());
    }
    if (pending.warning >= 0) s_.diag.diagAt(file, r.line, pending.warning);
    pending.clear();
}

void ModuleWriter::writeModuleStatements(ByteWriter& mln) {
    DbFile ins(s_, path("ins"), "wb");
    DbFile ni(s_, path("ni"), "wb");
    DbFile dos(s_, path("do"), "wb");
    g_.callList.assign(1, module_);
    PendingDiagnostics pending;
    DefUseCollector collector(s_, costs_, pending, g_, names_);
    CostEstimator estimator(s_, costs_, pending);
    PragmaContext pragma{s_, g_, names_, ins.out(), ni.out()};
    std::int32_t end = unit_.firstStatement + unit_.statementCount;
    std::int32_t lastFile = -1;
    std::vector<std::int32_t> words;
    for (std::int32_t i = unit_.firstStatement; i < end; ++i) {
        StatementRecord r = statementRecord(s_, i);
        if (r.kind == stmtComment) {
            std::int32_t lines = scanPragma(pragma, i, end);
            for (std::int32_t k = 0; k < lines; ++k) {
                StatementRecord p = statementRecord(s_, i + k);
                p.kind = stmtPragma;
                storeStatementRecord(s_, i + k, p);
            }
            if (lines > 0) i += lines - 1;
            continue;
        }
        int type = statementTypeCode(r.kind);
        if (type == 0) continue;
        words.clear();
        // Fatal messages met while the statement is written name it.
        setSourcePosition(s_, r.file, r.line);
        std::int32_t calls = collector.collect(i, words, [&] { writeDoLoop(dos.out(), r); });
        ni.out().i32(static_cast<std::int32_t>(words.size() * 4));
        for (std::int32_t w : words) ni.out().i32(w);
        std::int32_t cost = estimator.statementCost(i);
        if (s_.progress) {
            s_.progress(progressLine, std::to_string(r.line));
            if (r.file != lastFile) s_.progress(progressFile, fileName(s_, r.file));
        }
        lastFile = r.file;
        ByteWriter& out = ins.out();
        out.i32(r.line);
        out.i32(r.file - 1);
        out.i32(r.joinedLine);
        out.i32(type + (r.condition > 0 ? 1000 : 0));
        out.i32(r.label);
        out.i32(r.lab2);
        out.i32(calls);
        out.i32(cost);
        reportPending(r, pending);
        ins.flushIfLarge();
        ni.flushIfLarge();
        dos.flushIfLarge();
    }
    mln.i32(static_cast<std::int32_t>(g_.callList.size()));
    for (std::int32_t entry : g_.callList) mln.i32(entry);
    ins.close();
    ni.close();
    dos.close();
}

}  // namespace

void writeLocalData(SanState& s, const ProfileCosts& costs, GlobalNumbering& g, const std::string& dir) {
    DbFile mln(s, dbFilePath(dir, "0.mln"), "wb");
    for (std::int32_t u = 1; u <= g.unitCount; ++u) {
        if (unitRecord(s, u).kind == unitBlockData) continue;
        ModuleWriter writer(s, costs, g, dir, u);
        writer.writeModuleNames();
        writer.writeModuleStatements(mln.out());
        mln.flushIfLarge();
    }
    mln.close();
}

}  // namespace zarn
