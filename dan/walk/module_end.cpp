// Module end and the per-module result files.
#include "dan/walk/module_end.h"

#include <unordered_set>

#include "dan/levels/levels.h"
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

// %d.PGB: what the module and its callees use and modify of every global.
void writeGlobalSummary(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    LevelTables& lev = d.lev;
    const int G = mod.G;
    UsedGlobals usage;
    for (bool isUse : {true, false}) {
        const Row& own = isUse ? lev.useRows[0] : lev.modRows[0];
        Row w(own.begin(), own.begin() + G);
        for (int t = G; t < mod.N; ++t) {
            bool both = lev.useRows[0][at(t)] != 0 && lev.modRows[0][at(t)] != 0;
            if (both && mod.isSave[at(t)] != 0) w[at(m)] = 1;
            else if (own[at(t)] != 0 && mod.memberGlobal[at(t)] > 0) w[at(mod.memberGlobal[at(t)])] = 1;
            else if (own[at(t)] != 0 && mod.commonOf[at(t)] >= 0) w[at(mod.commons[at(mod.commonOf[at(t)])].id)] = 1;
        }
        auto& entries = isUse ? usage.use : usage.mod;
        for (int g = 0; g < G; ++g) {
            if (w[at(g)] == 0) continue;
            UsageEntry e;
            int v = mod.memberLocal[at(g)];
            if (w[at(g)] != 0 && v != 0 && mod.isArr[at(v)] != 0) {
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
