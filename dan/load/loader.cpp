// Module loader. Every file is read whole and decoded by the format library;
// what a decoder cannot vouch for (ids, counts and sizes that index a table)
// is checked here against the module's name space before it is used, and a
// mismatch is the stage's "Database error" rather than a write out of range.
#include "dan/load/loader.h"

#include <cmath>
#include <limits>

#include "dan/levels/levels.h"
#include "dan/levels/loops.h"
#include "dan/levels/sections.h"
#include "dan/load/alias.h"
#include "dan/load/groups.h"
#include "dan/program/db_files.h"
#include "dan/program/messages.h"
#include "dan/program/position.h"
#include "formats/packed_bit_set.h"
#include "formats/syntax/array_bounds_record.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/local_sets.h"
#include "formats/syntax/member_map_record.h"
#include "formats/syntax/statement_names_record.h"
#include "formats/syntax/type_codes.h"
#include "formats/data/alias_record.h"
#include "formats/data/length_file.h"
#include "formats/data/equivalence_file.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/progress.h"

namespace zarn::dan {
namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A set over the locals as a row over the module's names.
Row localRow(const ModuleTables& mod, const PackedBitSet& set) {
    Row row(at(mod.N), 0);
    for (int k = 0; mod.G + k < mod.N; ++k) row[at(mod.G + k)] = set.test(k) ? 1 : 0;
    return row;
}

// The local name index of a NameId, or -1 when it is no local of the module.
int localIndex(const ModuleTables& mod, std::int32_t id) {
    std::int64_t k = static_cast<std::int64_t>(id) - kLocalBase;
    if (k < 0 || k >= mod.L) return -1;
    return mod.G + static_cast<int>(k);
}

void readStatements(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    std::string insName = moduleFile(m, "INS");
    mod.statements = decodedOrFatal(decodeInsRecords(readRequiredFile(insName)), insName);
    std::string niName = moduleFile(m, "NI");
    std::vector<std::uint8_t> ni = readRequiredFile(niName);
    ByteReader in(ni);
    mod.statementBodies.clear();
    while (!in.at_end()) {
        StatementNamesRecord record;
        if (!decodeStatementNamesRecord(in, record)) Msg_fatal(0, Db_path(niName).c_str(), systemCannotRead);
        mod.statementBodies.push_back(std::move(record.body));
    }
    // One names record belongs to every statement record.
    if (mod.statementBodies.size() != mod.statements.size()) Msg_fatal(0, Db_path(niName).c_str(), systemCannotRead);
}

// %d.LN: the names, "_control" appended in pass 2 and never counted in pass 1.
void readNames(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    std::string name = moduleFile(m, "LN");
    std::vector<LocalName> names = decodeLocalNames(readRequiredFile(name));
    bool control = !names.empty() && names.back().name == kControlName && !names.back().parameter;
    // A database analysed before ends with "_control" already; pass 1 reads
    // it as the front end wrote it, so a second run gives the same files.
    if (control && d.passNo == 1) names.pop_back();
    if (names.empty()) danDatabaseError(d);
    mod.locNames.clear();
    for (const LocalName& local : names) mod.locNames.push_back(localNameLine(local));
    if (d.passNo == 2 && !control) {
        ByteWriter line;
        encodeLocalName(line, LocalName{std::string(kControlName), false});
        appendDatabaseFile(name, line.data());
        mod.locNames.emplace_back(kControlName);
    }
    mod.hasControl = d.passNo == 2;
    mod.L = static_cast<int>(mod.locNames.size());
    mod.N = mod.G + mod.L;
    mod.fprUse.assign(2 * at(mod.N), 0);
    mod.fprMod.assign(2 * at(mod.N), 0);
    Stage_names().locals = mod.locNames;
}

void readCommons(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    ProgramTables& prog = d.prog;
    const int G = mod.G;
    mod.globLength.assign(at(G), 0);
    mod.commonOf.assign(at(mod.N), -1);
    mod.commons.clear();
    auto& lengths = prog.nameLengths[at(m)];
    if (lengths.size() < at(mod.N) + 1) lengths.resize(at(mod.N) + 1, 0);

    std::string name = moduleFile(m, "DCB");
    std::vector<std::uint8_t> bytes = readRequiredFile(name);
    ByteReader in(bytes);
    const std::size_t rowLimit = static_cast<std::size_t>(localSetBytes(mod.L));
    while (!in.at_end() && mod.commons.size() < at(G)) {
        CommonMemberSet record;
        if (!decodeCommonMemberSet(in, record)) Msg_fatal(0, Db_path(name).c_str(), systemCannotRead);
        int id = record.block;
        if (id == 32002) {  // a block named by the main program's marker
            id = 1;
            for (int g = 2; g < G; ++g)
                if (prog.globNames[at(g)] == "*main,") {
                    id = g;
                    break;
                }
        }
        // A block id indexes the global tables and a member set the locals:
        // both are checked on every run, not only with -info.
        if (id < 0 || id >= G || record.members.bytes.size() > rowLimit) danDatabaseError(d);
        CommonBlock block;
        block.id = id;
        block.members = localRow(mod, record.members);
        int b = static_cast<int>(mod.commons.size());
        mod.commonOf[at(id)] = b;
        std::int64_t total = 0;
        for (int n = G; n < mod.N; ++n) {
            if (block.members[at(n)] == 0) continue;
            mod.commonOf[at(n)] = b;
            total += lengths[at(n)];
            mod.isSave[at(n)] = 0;  // COMMON members are never SAVE locals
        }
        mod.globLength[at(id)] = static_cast<std::int32_t>(std::min<std::int64_t>(total, kNotConstant));
        lengths[at(id)] = mod.globLength[at(id)];
        mod.commons.push_back(std::move(block));
    }
}

void readSets(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    std::string name = moduleFile(m, "DLN");
    LocalSets sets = decodedOrFatal(decodeLocalSets(readRequiredFile(name)), name);
    mod.isArg = localRow(mod, sets.isArg);
    mod.numArgs = 0;
    for (std::uint8_t f : mod.isArg) mod.numArgs += f;
    mod.isArr = localRow(mod, sets.isArr);
    if (d.passNo == 2) {
        std::vector<std::uint8_t> packed(at(mod.rowBytes()), 0);
        for (int n = 0; n < mod.N; ++n)
            if (mod.isArr[at(n)] != 0) packed[at(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
        if (d.prog.arrSets.size() < at(mod.G)) d.prog.arrSets.resize(at(mod.G));
        d.prog.arrSets[at(m)] = std::move(packed);
    }
    mod.isSave = localRow(mod, sets.isSave);
    if (d.opt.autosave)
        for (int n = mod.G; n <= mod.lastOwnName(); ++n)
            if (mod.isArg[at(n)] == 0) mod.isSave[at(n)] = 1;
    readCommons(d, m);
    mod.maxSections = 0;
    for (std::uint8_t f : mod.isArr) mod.maxSections += f != 0;
    mod.isExtern = localRow(mod, sets.isExtern);
    mod.isIntr = localRow(mod, sets.isIntr);
    mod.isLoc = localRow(mod, sets.isLoc);

    std::vector<Row> rows;
    for (const PackedBitSet& group : sets.equivalence) rows.push_back(localRow(mod, group));
    MergedGroups merged = Groups_merge(rows, mod.N, 0, mod.N - 1);
    mod.equivGroups = std::move(merged.rows);
    mod.equivGroupOf = std::move(merged.groupOf);
}

void readTypes(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    std::string name = moduleFile(m, "TLN");
    std::vector<std::int32_t> codes = decodedOrFatal(decodeTypeCodes(readRequiredFile(name)), name);
    int own = mod.lastOwnName() - mod.G + 1;
    if (codes.size() < at(own)) Msg_fatal(0, Db_path(name).c_str(), systemCannotRead);
    mod.nameTypes.assign(d.prog.globTypes.begin(), d.prog.globTypes.end());
    mod.nameTypes.resize(at(mod.N), 0);
    for (int k = 0; k < own; ++k) mod.nameTypes[at(mod.G + k)] = codes[at(k)];
}

// %d.ASZ: per name index, the bytes every call of the module passes from
// the actual argument of a dummy to the end of that array (0 where unknown),
// in the layout of the length files. Every caller has had its pass 1.
void writePassedBytes(Dan& d, int m) {
    const ModuleTables& mod = d.mod;
    std::vector<std::int32_t> bytes(at(mod.N), 0);
    for (int p = 0; p < mod.numArgs && mod.G + 1 + p < mod.N; ++p) {
        const std::int64_t passed = Alias_passedBytes(d, m, p);
        if (passed > 0 && passed <= std::numeric_limits<std::int32_t>::max())
            bytes[at(mod.G + 1 + p)] = static_cast<std::int32_t>(passed);
    }
    ByteWriter out;
    encodeLengths(out, bytes);
    writeDatabaseFile(moduleFile(m, "ASZ"), out.data());
}

// %d.AST: per name index, the byte, counting from 1, at which the actual
// argument of a dummy that starts latest in its array starts there (1: every
// call passes a whole array or its first element), 0 where unknown: an
// expression, a dummy of the caller, an element picked at run time, a
// routine no call reaches or one passed as an argument. The storage before
// a dummy's first element that the sequential program may touch is the
// callers' array before it, and no more.
void writePassedStarts(Dan& d, int m) {
    const ModuleTables& mod = d.mod;
    std::vector<std::int32_t> starts(at(mod.N), 0);
    const bool throughDummy = at(m) < d.prog.passedAsArgument.size() && d.prog.passedAsArgument[at(m)] != 0;
    if (!throughDummy && at(m) < d.prog.passedStarts.size()) {
        const std::vector<std::int64_t>& slots = d.prog.passedStarts[at(m)];
        for (std::size_t p = 0; p < slots.size() && mod.G + 1 + static_cast<int>(p) < mod.N; ++p)
            if (slots[p] > 0 && slots[p] <= std::numeric_limits<std::int32_t>::max())
                starts[at(mod.G + 1) + p] = static_cast<std::int32_t>(slots[p]);
    }
    ByteWriter out;
    encodeLengths(out, starts);
    writeDatabaseFile(moduleFile(m, "AST"), out.data());
}

// A caller's record relates a dummy to COMMON storage by the global it
// passed (the block, or an invariant member). When this module declares
// that storage too, its own names for it join the record: a dummy bound to
// C of /BLK/ and the C this routine reads through /BLK/ are one array, and
// X(J+1) = C(J) carries a value from one iteration to the next. A block
// passed by its name may be reached through any of its members.
void withStandingLocals(const ModuleTables& mod, Row& flags) {
    std::vector<int> standing;
    for (int g = 2; g < mod.G && at(g) < flags.size(); ++g) {
        if (flags[at(g)] == 0) continue;
        if (int v = mod.memberLocal[at(g)]; v != 0) standing.push_back(v);
        for (const CommonBlock& block : mod.commons) {
            if (block.id != g) continue;
            for (int n = mod.G; n < mod.N; ++n)
                if (block.members[at(n)] != 0) standing.push_back(n);
        }
    }
    if (standing.empty()) return;
    if (flags.size() < at(mod.N)) flags.resize(at(mod.N), 0);
    for (int v : standing)
        if (flags[at(v)] == 0) flags[at(v)] = 1;
}

// %d.ALS into the alias groups, and in pass 2 %d.EQV.
void readGroups(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    EquivalenceFile eqv;
    eqv.groups = mod.equivGroups;
    mod.aliasGroups.clear();
    mod.aliasGroupOf.assign(at(mod.N), -1);
    if (mod.numArgs > 0) {
        // Pass 1 creates the file of every module before any caller writes
        // to it: a missing one is a damaged database, not "no aliases".
        std::string name = moduleFile(m, "ALS");
        {
            std::vector<std::uint8_t> bytes = readRequiredFile(name);
            std::vector<AliasRecord> records = decodedOrFatal(decodeAliasRecords(bytes, mod.G), name);
            std::vector<Row> rows;
            for (AliasRecord& r : records) {
                withStandingLocals(mod, r.flags);
                int members = 0;
                for (int n = 2; n <= mod.lastOwnName() && at(n) < r.flags.size(); ++n) members += r.flags[at(n)] != 0;
                if (members > 1) {
                    Row row(at(mod.N), 0);
                    for (int n = 0; n < mod.N && at(n) < r.flags.size(); ++n) row[at(n)] = r.flags[at(n)];
                    eqv.aliasRows.push_back(std::move(row));
                }
                rows.push_back(std::move(r.flags));
            }
            MergedGroups merged = Groups_merge(rows, mod.N, 2, mod.lastOwnName());
            mod.aliasGroups = std::move(merged.rows);
            mod.aliasGroupOf = std::move(merged.groupOf);
        }
    }
    if (d.passNo == 2) {
        ByteWriter out;
        encodeEquivalenceFile(out, eqv);
        writeDatabaseFile(moduleFile(m, "EQV"), out.data());
        writePassedBytes(d, m);
        writePassedStarts(d, m);
    }
}

// Pass 2: the DO loops of %d.DO, one for each DO statement the alias pass
// counted.
void readLoops(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    int nloops = d.prog.numLoops[at(m)];
    mod.loops.assign(at(nloops) + 2, DoLoop{});
    std::string name = moduleFile(m, "DO");
    std::vector<std::uint8_t> bytes = readRequiredFile(name);
    ByteReader in(bytes);
    for (int i = 1; i <= nloops; ++i) {
        DoLoop& loop = mod.loops[at(i)];
        if (!decodeDoLoopRecord(in, loop.record)) Msg_fatal(0, Db_path(name).c_str(), systemCannotRead);
        int var = localIndex(mod, loop.record.variable);
        if (var < 0) danDatabaseError(d);
        loop.var = var;
        loop.linear.var = var;
        loop.linear.label = loop.record.label;
        Loop_parseTexts(d, i);
    }
}

void readArrays(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    ProgramTables& prog = d.prog;
    mod.unreliable.assign(at(mod.N), 0);
    if (d.passNo == 2 && at(m) < prog.shortDummies.size())
        for (int n : prog.shortDummies[at(m)])
            if (mod.isLocal(n)) mod.unreliable[at(n)] = 1;
    mod.numDims.assign(at(mod.N), 0);
    mod.dimBounds.assign(at(mod.N), {});
    mod.boundTexts.assign(at(mod.N), {});
    mod.isDimVar.assign(at(mod.N), 0);
    mod.maxDims = 0;
    std::string name = moduleFile(m, "ARD");
    std::vector<std::uint8_t> bytes = readRequiredFile(name);
    ByteReader in(bytes);
    while (!in.at_end()) {
        ArrayBoundsRecord record;
        if (!decodeArrayBoundsRecord(in, record)) Msg_fatal(0, Db_path(name).c_str(), systemCannotRead);
        int n = localIndex(mod, record.nameId);
        if (n < 0) danDatabaseError(d);
        if (mod.numDims[at(n)] > 0) danFatal(d, DanFatal::DoublyDeclared, Name_text(n));
        int D = static_cast<int>(record.dimensions.size());
        mod.numDims[at(n)] = D;
        mod.maxDims = std::max(mod.maxDims, D);
        auto& bounds = mod.dimBounds[at(n)];
        std::vector<BoundTexts> texts;
        // An array of one element is the old stand-in for an array of any
        // size, whose subscripts the analysis cannot trust; a dimension of
        // one among others (B(5,1)) is an ordinary array.
        bool oneElement = D > 0;
        for (const ArrayDimension& dim : record.dimensions) {
            bounds.push_back(DimBounds{dim.lower, dim.upper});
            bool constant = dim.lower != kNotConstant && dim.upper != kNotConstant;
            if (!constant && mod.isArg[at(n)] == 0)
                danFatal(d, DanFatal::VariableDimensions, mod.locNames[at(n - mod.G)]);
            if (constant && d.passNo == 1) {
                std::int64_t extent = static_cast<std::int64_t>(dim.upper) - dim.lower + 1;
                if (extent > 0) prog.extentLogSum += std::log(static_cast<double>(extent));
                ++prog.extentCount;
            }
            if (!constant || dim.lower != dim.upper) oneElement = false;
            std::size_t colon = dim.text.find(':');
            texts.push_back(colon == std::string::npos ? BoundTexts{dim.text, ""}
                                                       : BoundTexts{dim.text.substr(0, colon), dim.text.substr(colon + 1)});
        }
        if (oneElement && d.passNo == 2) {
            const ArrayDimension& last = record.dimensions.back();
            danMessage(d, DanMessage::DimensionedEqualBounds, mod.locNames[at(n - mod.G)],
                       static_cast<long>(last.lower), static_cast<long>(last.upper));
            mod.unreliable[at(n)] = 1;
        }
        Bounds_setTexts(d, n, std::move(texts));
    }
    for (int n = mod.G; n < mod.N; ++n)
        if (mod.isArr[at(n)] != 0 && mod.numDims[at(n)] <= 0) danDatabaseError(d);
}

void readMembers(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    mod.memberGlobal.assign(at(mod.N), 0);
    mod.memberLocal.assign(at(mod.N), 0);
    std::string name = moduleFile(m, "@");
    std::vector<std::uint8_t> bytes = readRequiredFile(name);
    ByteReader in(bytes);
    while (!in.at_end()) {
        MemberMapRecord record;
        if (!decodeMemberMapRecord(in, record)) Msg_fatal(0, Db_path(name).c_str(), systemCannotRead);
        int n = localIndex(mod, record.local);
        int g = record.global;
        if (n < 0 || g < 2 || g >= mod.G) danDatabaseError(d);
        mod.memberGlobal[at(n)] = g;
        mod.memberLocal[at(g)] = n;
        mod.globLength[at(g)] = Type_size(mod.nameTypes[at(n)]);
        for (const CommonBlock& block : mod.commons)
            if (block.members[at(n)] != 0) d.prog.blockHasMap[at(block.id)] = 1;
    }
}

}  // namespace

void Module_load(Dan& d, int m) {
    Module_free(d);
    ModuleTables& mod = d.mod;
    d.curModule = m;
    d.pos = SourcePosition{};
    Progress_put(progressAction, "Reading database");

    mod.number = m;
    mod.G = d.prog.G;
    readStatements(d, m);
    // An empty %d.INS leaves the position of the module read before.
    if (!mod.statements.empty()) Position_set(d, mod.statements.front());
    Progress_put(progressModule, Name_text(m));
    Position_report(d);

    readNames(d, m);
    readSets(d, m);
    readTypes(d, m);
    if (d.passNo == 2) {
        readLoops(d, m);
        Levels_create(d);
    }
    readArrays(d, m);
    readMembers(d, m);
    // After the member map: a caller's COMMON storage is related to this
    // module's own names for it.
    readGroups(d, m);
}

void Module_free(Dan& d) {
    d.mod = ModuleTables{};
    d.lev = LevelTables{};
    d.walk = WalkState{};
    Stage_names().locals.clear();
}

}  // namespace zarn::dan
