// Global name numbering and the global files of the syntax database.
#include "san/output/global_files.h"

#include "san/core/common_check.h"
#include "san/output/db_file.h"
#include "san/output/defuse.h"
#include "san/core/fold.h"
#include "san/core/names.h"
#include "san/core/units.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/global_sets.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/mod_line_record.h"
#include "formats/syntax/module_call_list.h"
#include "formats/syntax/stop_text_record.h"
#include "formats/syntax/type_codes.h"
#include "formats/text_lines.h"

namespace zarn {

namespace {

// Gives each global name a number equal to its line in 0.gn, counted from 0: two pseudo names, the
// members of the common blocks, the blocks, the program units, then procedures that are called but
// not defined. numberGlobals has to run first, because it lays out these ranges and resets the
// name map. moduleOfName then appends external procedures as calls are met, so writeGlobalNames
// belongs after the last statement has been collected. It writes the names, their type codes and
// the sets in the same order as the numbers. writeStatementKinds uses the unit numbers to tie
// statement records to their units.
std::string unitLineName(SanState& s, std::int32_t unit) {
    std::string name = nameRecord(s, unitRecord(s, unit).name).name.substr(0, kMaxNameLength);
    return name.empty() ? std::string(kUnnamedUnitName) : name;
}

// Builds a bit set of `bytes` bytes. A member that the set refuses is a numbering error and ends
// the run.
PackedBitSet packedSet(SanState& s, std::int32_t bytes, const std::vector<std::int32_t>& members) {
    PackedBitSet set(static_cast<std::size_t>(bytes));
    for (std::int32_t i : members)
        if (!set.set(i)) s.diag.fatal(SanMessage::InternalError2);
    return set;
}

}  // namespace

std::string blockLineName(const std::string& blockName) {
    return blockName.empty() ? std::string(kBlankCommonName) : databaseName(blockName);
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
    // try_emplace keeps the first unit of a name, so calls to a duplicated name lead to that one,
    // though later units still have their own lines.
    for (std::int32_t u = 1; u <= g.unitCount; ++u) g.moduleByName.try_emplace(unitLineName(s, u), g.unitModule(u));
}

// Finds the module number of a name, or appends an external procedure when `create` is set;
// otherwise an unknown name gives 0. The name is cut to the same length as in unitLineName, or
// long names would miss their unit.
std::int32_t moduleOfName(SanState&, GlobalNumbering& g, const std::string& name, bool create, bool function,
                          std::int32_t typeCode) {
    std::string key = name.substr(0, kMaxNameLength);
    std::int32_t firstExternal = g.firstUnitLine + g.unitCount;
    auto it = g.moduleByName.find(key);
    if (it != g.moduleByName.end()) {
        // A procedure first met without a type takes it from the first function reference, and
        // later references do not change it. Units of the program are left alone, as their type
        // comes from the unit record.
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

// Keeps the list free of duplicates, so repeated calls to one procedure do not count towards the
// limit. An entry may be a local id, when the callee is a formal argument.
void addCallee(SanState& s, GlobalNumbering& g, std::int32_t callee) {
    for (std::int32_t entry : g.callList)
        if (entry == callee) return;
    if (g.callList.size() >= kMaxCallList) s.diag.fatal(SanMessage::TooManyCalls, static_cast<int>(kMaxCallList));
    g.callList.push_back(callee);
}

void writeGlobalNames(SanState& s, const GlobalNumbering& g, const std::string& dir) {
    DbFile gn(s, dbFilePath(dir, "0.gn"), "wb");
    DbFile tgn(s, dbFilePath(dir, "0.tgn"), "wb");
    DbFile dgn(s, dbFilePath(dir, "0.dgn"), "wb");
    std::int32_t blocks = commonCount(s);
    encodeTextLine(gn.out(), "_file");
    encodeTextLine(gn.out(), "_stop");
    for (std::int32_t b = 1; b <= blocks; ++b) {
        CommonRecord c = commonRecord(s, b);
        for (std::int32_t j = 1; j <= c.memberCount; ++j) encodeTextLine(gn.out(), commonMemberLine(blockLineName(c.name), j));
    }
    for (std::int32_t b = 1; b <= blocks; ++b) encodeTextLine(gn.out(), blockLineName(commonRecord(s, b).name));
    // The lines before the units have no type, but each needs a code so that 0.tgn stays in step
    // with 0.gn.
    for (std::int32_t i = 0; i < g.firstUnitLine; ++i) encodeTypeCode(tgn.out(), 0);

    std::vector<std::int32_t> isMod, isCom, isBlockData;
    for (std::int32_t u = 1; u <= g.unitCount; ++u) {
        UnitRecord unit = unitRecord(s, u);
        std::string name = unitLineName(s, u);
        encodeTextLine(gn.out(), name);
        // BLOCK DATA cannot be called: it gets code 0 and goes into its own set, not into the set
        // of modules.
        if (unit.kind == unitBlockData) {
            encodeTypeCode(tgn.out(), 0);
            isBlockData.push_back(g.unitModule(u));
            continue;
        }
        NameRecord r = nameRecord(s, unit.name);
        std::int32_t code = dbTypeCode(r.type, r.length);
        if (code == kUnsupportedTypeCode) s.diag.fatal(SanMessage::FunctionTypeUnsupported, name.c_str());
        encodeTypeCode(tgn.out(), code);
        isMod.push_back(g.unitModule(u));
    }
    // Counting on from the units in list order repeats the numbers that moduleOfName handed out.
    std::int32_t module = g.firstUnitLine + g.unitCount;
    for (const ExternalProcedure& e : g.externals) {
        encodeTextLine(gn.out(), e.name);
        if (e.typeCode == kUnsupportedTypeCode) s.diag.fatal(SanMessage::FunctionTypeUnsupported, e.name.c_str());
        encodeTypeCode(tgn.out(), e.typeCode);
        isMod.push_back(module++);
    }
    for (std::int32_t b = 0; b < blocks; ++b) isCom.push_back(g.firstBlockLine + b);
    std::int32_t lines = g.lineCount();
    // Blocks lie below firstUnitLine, so their set can be shorter than the two that span all
    // lines.
    encodeGlobalSets(dgn.out(), {packedSet(s, moduleSetBytes(lines), isMod),
                                 packedSet(s, commonSetBytes(g.firstUnitLine), isCom),
                                 packedSet(s, moduleSetBytes(lines), isBlockData)});
    // Closed explicitly because the destructor neither writes the buffer nor reports a failure.
    gn.close();
    tgn.close();
    dgn.close();
}

// 0.mod: a ModLineRecord per statement record, comments and INCLUDE lines
// left out; 0.prt: a StopTextRecord per STOP or PAUSE under a logical IF.
void writeStatementKinds(SanState& s, const GlobalNumbering& g, const std::string& dir) {
    DbFile mod(s, dbFilePath(dir, "0.mod"), "wb");
    DbFile prt(s, dbFilePath(dir, "0.prt"), "wb");
    // The unit of the latest header, carried into the records that follow it; 0 until a header is
    // met.
    std::int32_t current = 0;
    std::int32_t end = s.ws().nextFree(StoreArray::statement);
    for (std::int32_t i = 1; i < end; ++i) {
        StatementRecord r = statementRecord(s, i);
        if (r.kind == stmtComment || r.includedFile != 0) continue;
        ModLineKind kind;
        switch (r.kind) {
            case stmtUnitHeader:
                kind = ModLineKind::unitHeader;
                current = g.unitModule(r.op1);
                break;
            case stmtEnd: kind = ModLineKind::end; break;
            case stmtTypeDeclaration: kind = ModLineKind::declaration; break;
            case stmtSave: kind = ModLineKind::save; break;
            case stmtData: kind = ModLineKind::data; break;
            case stmtPragma: kind = ModLineKind::pragma; break;
            case stmtFunctionDefinition: kind = ModLineKind::statementFunction; break;
            case stmtStop: kind = ModLineKind::stop; break;
            case stmtEquivalence:
            case stmtExternal:
            case stmtIntrinsic:
            case stmtOther: kind = ModLineKind::specification; break;
            default:
                // A kind not listed above must have a code in statementTypeCode, so a new parser
                // kind has to be added in one of the two places or the run ends here.
                if (!statementTypeCode(r.kind)) s.diag.fatal(SanMessage::InternalError2);
                kind = ModLineKind::executable;
                break;
        }
        encodeModLineRecord(mod.out(), {r.joinedLine, static_cast<std::int32_t>(kind), current});
        mod.flushIfLarge();
        if (r.kind == stmtStop && r.condition > 0) {
            encodeStopTextRecord(prt.out(), {r.joinedLine, typeStop + kLogicalIfType, exprText(s, r.condition),
                                             r.op1 > 0 ? exprText(s, r.op1) : std::string()});
        }
    }
    mod.close();
    prt.close();
}

}  // namespace zarn
