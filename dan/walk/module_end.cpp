// Module end and the per-module result files.
#include "dan/walk/module_end.h"

#include <array>
#include <unordered_set>

#include "dan/levels/levels.h"
#include "dan/levels/sections.h"
#include "dan/load/loader.h"
#include "dan/program/db_files.h"
#include "dan/program/messages.h"
#include "dan/program/position.h"
#include "dan/walk/section_records.h"
#include "dan/walk/swap.h"
#include "dan/walk/usage_entries.h"
#include "formats/data/packed_rows.h"
#include "formats/data/section_list.h"
#include "formats/data/times_record.h"
#include "formats/data/usage_summary.h"
#include "stage/names.h"
#include "stage/progress.h"

namespace zarn::dan {
namespace {

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

void writeBuffer(int m, const char* ext, const ByteWriter& bytes) { writeDatabaseFile(moduleFile(m, ext), bytes.data()); }

// %d.DHI: the rows each level's DO statement used, then the names the module
// may modify.
void writeEntryRows(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    LevelTables& lev = d.lev;
    for (int n = mod.N - 1; n >= mod.G + 1; --n)
        if (mod.isArg[at(n)] != 0 && mod.commonOf[at(n)] != -1) lev.modified[at(n)] = 1;
    ByteWriter out;
    for (int s = 0; s <= lev.nloops; ++s) {
        const Row& row = lev.levelUseSave[at(s)];
        encodePackedRow(out, row.empty() ? Row(at(mod.N), 0) : row, mod.N);
    }
    encodePackedRow(out, lev.modified, mod.N);
    writeBuffer(m, "DHI", out);
}

// Whether the module's section of array v (read or written) provably lies
// within its declared bounds: constants, or DO-loop ranges of constant
// bounds and step. Declared bounds that stand for a subscript nobody could
// describe, a name's value, or no section at all prove nothing.
bool insideDeclared(const Dan& d, int v, bool isUse) {
    const ModuleTables& mod = d.mod;
    const int found = isUse ? Sec_findUse(d, 0, v) : Sec_findMod(d, 0, v);
    if (found < 0) return false;
    const ArraySection& s = (isUse ? d.lev.useSections[0] : d.lev.modSections[0]).sections[at(found)];
    const auto& bounds = mod.dimBounds[at(v)];
    if (s.desc.size() != bounds.size() || s.low.size() != bounds.size() || s.up.size() != bounds.size()) return false;
    for (std::size_t j = 0; j < bounds.size(); ++j) {
        if (bounds[j].lower == kNotConstant || bounds[j].upper == kNotConstant) return false;
        std::int64_t low = s.low[j], high = s.up[j];
        if (s.desc[j] < 0) {
            const std::int64_t k = -static_cast<std::int64_t>(s.desc[j]);
            if (k >= static_cast<std::int64_t>(mod.loops.size())) return false;
            const DoLoopRecord& r = mod.loops[at(k)].record;
            const std::int32_t start = r.start(), end = r.end(), step = r.step();
            if (start == kNotConstant || end == kNotConstant || step == kNotConstant || step == 0) return false;
            // An upward loop reaches start + low .. end + up, a downward one
            // end + up .. start + low; the last value never passes the end.
            if (step > 0) low += start, high += end;
            else low = static_cast<std::int64_t>(end) + s.up[j], high = static_cast<std::int64_t>(start) + s.low[j];
        } else if (s.desc[j] != kSectionConstant) {
            return false;
        }
        if (low < bounds[j].lower || high > bounds[j].upper) return false;
    }
    return true;
}

// The members of a COMMON block follow one another in storage: a member's
// section that is not proven inside its declared bounds (an end past them
// or one that does not compare, an index array) may reach any other member,
// and a local that EQUIVALENCE puts on the block may reach any member. The
// callers are told so: per direction, the globals of the members such a
// reach may touch, which the summary then gives whole. Each block is marked
// once per direction, so the cost stays that of the names and blocks.
std::array<std::vector<std::uint8_t>, 2> blockReach(const Dan& d) {
    const ModuleTables& mod = d.mod;
    const LevelTables& lev = d.lev;
    const int G = mod.G;
    std::array<std::vector<std::uint8_t>, 2> reached{std::vector<std::uint8_t>(at(G), 0),
                                                     std::vector<std::uint8_t>(at(G), 0)};
    std::vector<int> blockOfGroup(mod.equivGroups.size(), -1);
    for (int n = G; n < mod.N; ++n) {
        const int group = at(n) < mod.equivGroupOf.size() ? mod.equivGroupOf[at(n)] : -1;
        if (group >= 0 && at(group) < blockOfGroup.size() && mod.commonOf[at(n)] >= 0)
            blockOfGroup[at(group)] = mod.commonOf[at(n)];
    }
    std::vector<std::vector<int>> members(mod.commons.size());
    for (int n = G; n < mod.N; ++n)
        if (int b = mod.commonOf[at(n)]; b >= 0 && at(b) < members.size()) members[at(b)].push_back(n);
    std::array<std::vector<std::uint8_t>, 2> done{std::vector<std::uint8_t>(mod.commons.size(), 0),
                                                  std::vector<std::uint8_t>(mod.commons.size(), 0)};
    for (int n = G; n < mod.N; ++n) {
        if (mod.isArr[at(n)] == 0) continue;
        const bool member = mod.commonOf[at(n)] >= 0;
        const int group = at(n) < mod.equivGroupOf.size() ? mod.equivGroupOf[at(n)] : -1;
        const int b = member ? mod.commonOf[at(n)] : group >= 0 && at(group) < blockOfGroup.size() ? blockOfGroup[at(group)] : -1;
        if (b < 0 || at(b) >= members.size()) continue;
        for (int direction = 0; direction < 2; ++direction) {
            const bool isUse = direction == 0;
            const Row& row = isUse ? lev.useRows[0] : lev.modRows[0];
            if (row[at(n)] == 0 || done[at(direction)][at(b)] != 0) continue;
            if (member && insideDeclared(d, n, isUse)) continue;
            done[at(direction)][at(b)] = 1;
            for (int v : members[at(b)]) {
                const int g = mod.memberGlobal[at(v)];
                if (v != n && g > 1 && g < G) reached[at(direction)][at(g)] = 1;
            }
            if (const int id = mod.commons[at(b)].id; id > 1 && id < G && d.prog.blockHasMap[at(id)] == 0)
                reached[at(direction)][at(id)] = 1;
        }
    }
    return reached;
}

// %d.PGB: what the module and its callees use and modify of every global.
void writeGlobalSummary(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    LevelTables& lev = d.lev;
    const int G = mod.G;
    UsedGlobals usage;
    const std::array<std::vector<std::uint8_t>, 2> reached = blockReach(d);
    // A local EQUIVALENCEd with a COMMON member is storage of that block:
    // what the module reads or writes through it, its callers must see as
    // a use of the block, or a worker never receives the block and a loop
    // around the call is split over a value carried in it.
    std::vector<int> groupBlock(mod.equivGroups.size(), -1);
    for (int t = G; t < mod.N; ++t) {
        const int group = mod.equivGroupOf[at(t)];
        if (group >= 0 && mod.commonOf[at(t)] >= 0) groupBlock[at(group)] = mod.commons[at(mod.commonOf[at(t)])].id;
    }
    for (bool isUse : {true, false}) {
        const Row& own = isUse ? lev.useRows[0] : lev.modRows[0];
        Row w(own.begin(), own.begin() + G);
        const std::vector<std::uint8_t>& past = reached[isUse ? 0 : 1];
        for (int g = 0; g < G; ++g)
            if (past[at(g)] != 0) w[at(g)] = 1;
        for (int t = G; t < mod.N; ++t) {
            bool both = lev.useRows[0][at(t)] != 0 && lev.modRows[0][at(t)] != 0;
            const int group = mod.equivGroupOf[at(t)];
            if (both && mod.isSave[at(t)] != 0) w[at(m)] = 1;
            else if (own[at(t)] != 0 && mod.memberGlobal[at(t)] > 0) w[at(mod.memberGlobal[at(t)])] = 1;
            else if (own[at(t)] != 0 && mod.commonOf[at(t)] >= 0) w[at(mod.commons[at(mod.commonOf[at(t)])].id)] = 1;
            if (own[at(t)] != 0 && group >= 0 && groupBlock[at(group)] >= 0) w[at(groupBlock[at(group)])] = 1;
        }
        auto& entries = isUse ? usage.use : usage.mod;
        for (int g = 0; g < G; ++g) {
            if (w[at(g)] == 0) continue;
            UsageEntry e;
            int v = mod.memberLocal[at(g)];
            if (past[at(g)] != 0) {
                e.tag = kUsageWhole;
                e.type = mod.nameTypes[at(v != 0 ? v : g)];
            } else if (w[at(g)] != 0 && v != 0 && mod.isArr[at(v)] != 0) {
                e = globalArrayEntry(d, v, isUse);
                if (e.tag == kUsageNone) {
                    e.tag = kUsageWhole;
                    e.type = isUse ? mod.nameTypes[at(v)] : mod.nameTypes[at(g)];
                }
            } else if (w[at(g)] != 0) {
                e.tag = kUsageWhole;
                e.type = mod.nameTypes[at(v != 0 ? v : g)];
            }
            entries.emplace_back(g, std::move(e));
        }
    }
    ByteWriter out;
    encodeUsedGlobals(out, usage, G);
    writeBuffer(m, "PGB", out);
}

// Whether a name is that of a module of the program; the set is made once.
bool isModuleName(ProgramTables& p, const std::string& text) {
    if (!p.moduleNames) {
        p.moduleNames.emplace();
        for (int g = 0; g < p.G; ++g)
            if (p.isMod[at(g)] != 0) p.moduleNames->insert(p.globNames[at(g)]);
    }
    return p.moduleNames->count(text) != 0;
}

// Names never used in the module (information only).
void neverUsed(Dan& d, int m, const Row& use, const Row& mod) {
    ModuleTables& t = d.mod;
    ProgramTables& p = d.prog;
    if (p.globNames[at(m)] != "*main") {
        for (int n = t.G + 1; n < t.N; ++n) {
            if (use[at(n)] != 0 || mod[at(n)] != 0 || t.commonOf[at(n)] >= 0 || t.memberGlobal[at(n)] != 0) continue;
            if (t.isArg[at(n)] == 0) continue;
            const std::string& text = t.locNames[at(n - t.G)];
            if ((!text.empty() && text[0] == '%') || isModuleName(p, text)) continue;
            danMessage(d, DanMessage::NeverUsed, Name_text(n), Name_text(m));
        }
        return;
    }
    for (int g = 2; g < t.G; ++g) {
        if (use[at(g)] != 0 || mod[at(g)] != 0 || p.isMod[at(g)] != 0 || p.blockHasMap[at(g)] != 0) continue;
        if (at(g) >= p.globNameLengths.size() || p.globNameLengths[at(g)] == 0) continue;
        int v = t.memberLocal[at(g)];
        danMessage(d, DanMessage::NeverUsed, Name_text(v != 0 ? v : g), Name_text(m));
    }
}

// COMMON storage in a region's rows named as the module's callers see it.
void foldCommons(Dan& d, int s, Row& use, Row& mod) {
    ModuleTables& t = d.mod;
    auto move = [](Row& row, int from, int to) {
        if (row[at(from)] == 0) return;
        row[at(to)] = 1;
        row[at(from)] = 0;
    };
    if (s > 0) {
        const auto& lengths = d.prog.nameLengths[at(d.curModule)];
        for (int g = 2; g < t.G; ++g) {
            int v = t.memberLocal[at(g)];
            std::int32_t own = at(g) < lengths.size() ? lengths[at(g)] : 0;
            if (v <= t.G || t.globLength[at(g)] < own) continue;
            move(use, g, v);
            move(mod, g, v);
        }
        for (int n = t.G; n < t.N - 1; ++n)
            if (d.lev.modified[at(n)] == 0) mod[at(n)] = 0;
        return;
    }
    for (int n = t.G; n < t.N; ++n) {
        int h = t.memberGlobal[at(n)];
        if (h > 1) {
            move(use, n, h);
            move(mod, n, h);
        }
        int b = t.commonOf[at(n)];
        if (b >= 0 && d.prog.blockHasMap[at(t.commons[at(b)].id)] == 0) {
            move(use, n, t.commons[at(b)].id);
            move(mod, n, t.commons[at(b)].id);
        }
    }
}

void writeRegions(Dan& d, int m) {
    ModuleTables& t = d.mod;
    LevelTables& lev = d.lev;
    ByteWriter dio;
    for (int s = 0; s <= lev.nloops; ++s) {
        Swap_inUse(d, s);
        Swap_inMod(d, s);
        Row& use = lev.useRows[at(s)];
        Row& mod = lev.modRows[at(s)];
        if (use.empty()) use.assign(at(t.N), 0);
        if (mod.empty()) mod.assign(at(t.N), 0);
        // A loop touching storage of unreliable size stays sequential: the
        // later stages keep every loop that may leave by a jump so.
        if (s > 0)
            for (int n = t.G; n < t.N - 1; ++n)
                if (t.unreliable[at(n)] != 0 && (use[at(n)] != 0 || mod[at(n)] != 0)) mod[at(t.N - 1)] = 1;
        foldCommons(d, s, use, mod);
        if (s == 0) neverUsed(d, m, use, mod);
        encodePackedRow(dio, use, t.N);
        encodePackedRow(dio, mod, t.N);
        Swap_memCheck(d);
    }
    Progress_put(progressAction, "Writing database");
    writeBuffer(m, "DIO", dio);

    ModuleTime& time = d.prog.modTimes[at(m)];
    time = ModuleTime{lev.levelTimes[0].time, lev.levelTimes[0].balance};
    time.straightLine = d.walk.straightLine && lev.nloops == 0;
    if (!t.statements.empty()) time.file = t.statements.front().file;
    ByteWriter dt0;
    for (int s = 0; s <= lev.nloops; ++s) encodeTimesRecord(dt0, lev.levelTimes[at(s)]);
    writeBuffer(m, "DT0", dt0);

    ByteWriter dar;
    for (int s = 0; s <= lev.nloops; ++s) {
        Swap_inSections(d, s);
        encodeSectionLists(dar, levelSectionLists(d, s));
    }
    writeBuffer(m, "DAR", dar);
}

}  // namespace

void Module_end(Dan& d, int m) {
    if (d.passNo == 2) {
        // Level 0 first: the summary reads it before the regions come back.
        Swap_inAll(d, 0);
        writeBuffer(m, "TM0", d.walk.timeRecords);
        writeBuffer(m, "AR", d.walk.sectionRecords);
        writeEntryRows(d, m);
        writeBuffer(m, "IO", d.walk.statementRows);
        writeGlobalSummary(d, m);
        Position_report(d);
        writeRegions(d, m);
    } else {
        Position_report(d);
    }
    Module_free(d);
    if (d.passNo != 2) return;
    Db_remove(moduleFile(m, "ALS"));
    auto& lengths = d.prog.nameLengths[at(m)];
    if (lengths.size() > at(d.prog.G)) lengths.resize(at(d.prog.G));
}

}  // namespace zarn::dan
