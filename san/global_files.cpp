// Global name numbering and the global files of the syntax database.
#include "san/global_files.h"

#include "san/common_check.h"
#include "san/db_file.h"
#include "san/defuse.h"
#include "san/fold.h"
#include "san/names.h"
#include "san/units.h"

namespace zarn {

namespace {

// Puts COMMON members, COMMON blocks, program units and external procedures into one line
// numbering, and writes the files that use it. numberGlobals fixes the ranges known from the
// parse; moduleOfName then appends externals behind them. So the numbering has to come first, and
// writeGlobalNames after the last external is added, or its line is missing. The lines are written
// in the order they were numbered, since a name's number is its line in 0.gn.
constexpr int kMsgTooManyCalls = 48;
constexpr int kMsgFunctionType = 100;
constexpr std::int32_t kUnsupportedType = -1000;
constexpr std::int32_t kStopUnderIf = 1019;

// The cut to kMaxNameLength matches the key moduleOfName looks up; an unnamed unit still needs a
// line of its own.
std::string unitLineName(SanState& s, std::int32_t unit) {
    std::string name = nameRecord(s, unitRecord(s, unit).name).name.substr(0, kMaxNameLength);
    return name.empty() ? "anonymous_data" : name;
}

// A PackedBitSet record: int32 byte count, then the bytes; bit i is bit
// i % 8 of byte i / 8.
void packedSet(ByteWriter& out, std::int32_t bytes, const std::vector<std::int32_t>& members) {
    // The byte count must cover the largest member, as at() throws beyond it; member 10 sets bit 2
    // of byte 1.
    std::vector<std::uint8_t> set(static_cast<std::size_t>(bytes), 0);
    for (std::int32_t i : members) set.at(static_cast<std::size_t>(i / 8)) |= static_cast<std::uint8_t>(1u << (i % 8));
    out.i32(bytes);
    out.bytes(set);
}

// The count includes the closing NUL, so an empty text has count 1.
void countedString(ByteWriter& out, const std::string& text) {
    out.i32(static_cast<std::int32_t>(text.size() + 1));
    out.cstr(text);
}

}  // namespace

std::string blockLineName(const std::string& blockName) {
    return blockName.empty() ? "anonymous_common" : blockName.substr(0, kMaxNameLength);
}

void numberGlobals(SanState& s, GlobalNumbering& g) {
    std::int32_t blocks = commonCount(s);
    g.blockFirstMember.assign(static_cast<std::size_t>(blocks) + 1, 0);
    std::int32_t line = 2;
    for (std::int32_t b = 1; b <= blocks; ++b) {
        g.blockFirstMember[static_cast<std::size_t>(b)] = line;
        line += commonRecord(s, b).memberCount;
    }
    g.firstBlockLine = line;
    g.firstUnitLine = line + blocks;
    g.unitCount = unitCount(s);
    g.moduleByName.clear();
    g.externals.clear();
    // When two units share a name, try_emplace keeps the first, and lookups by name reach that
    // one.
    for (std::int32_t u = 1; u <= g.unitCount; ++u) g.moduleByName.try_emplace(unitLineName(s, u), g.unitModule(u));
}

// Returns 0 for an unknown name when create is false; 0 is the line of _file, so it cannot be
// mistaken for a module.
std::int32_t moduleOfName(SanState&, GlobalNumbering& g, const std::string& name, bool create, bool function,
                          std::int32_t typeCode) {
    std::string key = name.substr(0, kMaxNameLength);
    std::int32_t firstExternal = g.firstUnitLine + g.unitCount;
    auto it = g.moduleByName.find(key);
    if (it != g.moduleByName.end()) {
        // Units keep their own type. An external first met without a type takes that of its first
        // function use, and later uses leave it alone.
        if (function && it->second >= firstExternal) {
            ExternalProcedure& e = g.externals[static_cast<std::size_t>(it->second - firstExternal)];
            if (!e.typed) {
                e.typed = true;
                e.typeCode = typeCode;
            }
        }
        return it->second;
    }
    if (!create) return 0;
    g.externals.push_back({key, function ? typeCode : 0, function});
    std::int32_t module = firstExternal + static_cast<std::int32_t>(g.externals.size()) - 1;
    g.moduleByName.emplace(key, module);
    return module;
}

// Keeps the order of first addition. writeModuleStatements seeds the list with the module itself,
// so a recursive call adds nothing and the module counts towards the limit.
void addCallee(SanState& s, GlobalNumbering& g, std::int32_t callee) {
    for (std::int32_t entry : g.callList)
        if (entry == callee) return;
    if (g.callList.size() >= kMaxCallList) s.diag.fatal(kMsgTooManyCalls, static_cast<int>(kMaxCallList));
    g.callList.push_back(callee);
}

// 0.gn (text): one global name per line, numbered from 0.
// 0.tgn: one int32 database type code per 0.gn line.
// 0.dgn: three PackedBitSet records: isMod, isCom, isBlockData.
void writeGlobalNames(SanState& s, const GlobalNumbering& g, const std::string& dir) {
    DbFile gn(s, dbFilePath(dir, "0.gn"), "wb");
    DbFile tgn(s, dbFilePath(dir, "0.tgn"), "wb");
    DbFile dgn(s, dbFilePath(dir, "0.dgn"), "wb");
    std::int32_t blocks = commonCount(s);
    gn.text("_file\n_stop\n");
    for (std::int32_t b = 1; b <= blocks; ++b) {
        CommonRecord c = commonRecord(s, b);
        for (std::int32_t j = 1; j <= c.memberCount; ++j) gn.text("_" + blockLineName(c.name) + "@" + std::to_string(j) + "\n");
    }
    for (std::int32_t b = 1; b <= blocks; ++b) gn.text(blockLineName(commonRecord(s, b).name) + "\n");
    // Lines ahead of the units have no type, but each needs its zero to keep 0.tgn in step with
    // 0.gn.
    for (std::int32_t i = 0; i < g.firstUnitLine; ++i) tgn.out().i32(0);

    std::vector<std::int32_t> isMod, isCom, isBlockData;
    for (std::int32_t u = 1; u <= g.unitCount; ++u) {
        UnitRecord unit = unitRecord(s, u);
        std::string name = unitLineName(s, u);
        gn.text(name + "\n");
        // BLOCK DATA keeps its line and a zero type, but is left out of isMod.
        if (unit.kind == unitBlockData) {
            tgn.out().i32(0);
            isBlockData.push_back(g.unitModule(u));
            continue;
        }
        NameRecord r = nameRecord(s, unit.name);
        std::int32_t code = dbTypeCode(r.type, r.length);
        if (code == kUnsupportedType) s.diag.fatal(kMsgFunctionType, name.c_str());
        tgn.out().i32(code);
        isMod.push_back(g.unitModule(u));
    }
    std::int32_t module = g.firstUnitLine + g.unitCount;
    for (const ExternalProcedure& e : g.externals) {
        gn.text(e.name + "\n");
        if (e.typeCode == kUnsupportedType) s.diag.fatal(kMsgFunctionType, e.name.c_str());
        tgn.out().i32(e.typeCode);
        isMod.push_back(module++);
    }
    for (std::int32_t b = 0; b < blocks; ++b) isCom.push_back(g.firstBlockLine + b);
    std::int32_t lines = g.lineCount();
    packedSet(dgn.out(), lines / 8 + 1, isMod);
    // The last block line is firstUnitLine - 1, so rounding up is enough: 8 lines take 1 byte.
    packedSet(dgn.out(), (g.firstUnitLine + 7) / 8, isCom);
    packedSet(dgn.out(), lines / 8 + 1, isBlockData);
    gn.close();
    tgn.close();
    dgn.close();
}

// 0.mod: per statement record (comments and INCLUDE lines left out) a
//   12-byte ModLineRecord:
//   offset size field
//   0      4    beg: 0.src line of the statement's first line
//   4      4    kind: 1 executable ... 10 STOP or PAUSE
//   8      4    num: module number of the most recent unit header
// 0.prt: per STOP or PAUSE under a logical IF: int32 0.src line, int32
//   1019, CountedString condition text, CountedString operand text.
void writeStatementKinds(SanState& s, const GlobalNumbering& g, const std::string& dir) {
    DbFile mod(s, dbFilePath(dir, "0.mod"), "wb");
    DbFile prt(s, dbFilePath(dir, "0.prt"), "wb");
    std::int32_t current = 0;
    std::int32_t end = s.ws().nextFree(StoreArray::statement);
    for (std::int32_t i = 1; i < end; ++i) {
        StatementRecord r = statementRecord(s, i);
        if (r.kind == stmtComment || r.includedFile != 0) continue;
        std::int32_t kind;
        switch (r.kind) {
            case stmtUnitHeader:
                kind = 3;
                current = g.unitModule(r.op1);
                break;
            case stmtEnd: kind = 4; break;
            case stmtTypeDeclaration: kind = 5; break;
            case stmtSave: kind = 6; break;
            case stmtData: kind = 7; break;
            case stmtPragma: kind = 8; break;
            case stmtFunctionDefinition: kind = 9; break;
            case stmtStop: kind = 10; break;
            case stmtEquivalence:
            case stmtExternal:
            case stmtIntrinsic:
            case stmtOther: kind = 2; break;
            default:
                // A kind not listed above must have a statement type code; without one it is an
                // internal error, not an executable statement.
                if (statementTypeCode(r.kind) == 0) s.diag.fatal(san_msg::internalError2);
                kind = 1;
                break;
        }
        mod.out().i32(r.joinedLine);
        mod.out().i32(kind);
        mod.out().i32(current);
        mod.flushIfLarge();
        if (r.kind == stmtStop && r.condition > 0) {
            prt.out().i32(r.joinedLine);
            prt.out().i32(kStopUnderIf);
            countedString(prt.out(), exprText(s, r.condition));
            // A STOP without operand still writes an empty string, so the record keeps its four
            // fields.
            countedString(prt.out(), r.op1 > 0 ? exprText(s, r.op1) : std::string());
        }
    }
    mod.close();
    prt.close();
}

}  // namespace zarn
