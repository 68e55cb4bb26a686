// Creation of the per-level tables of pass 2 and the accessors the level
// analyses share.
#include "dan/levels/levels.h"

#include "dan/program/messages.h"
#include "stage/progress.h"

namespace zarn::dan {

// The lenient counterpart of Levels_cell: a level without cells, such as a loop not yet entered or
// any level at optLevel 0, reads as recUntouched instead of ending the run. Cells start at the
// first local name: with G = 10, name 12 has cell 2.
std::uint8_t Levels_recKind(const Dan& d, int level, std::int64_t n) {
    const auto& cells = d.lev.recCells;
    if (!d.mod.isLocal(static_cast<int>(n)) || level < 0 || level >= static_cast<int>(cells.size())) return recUntouched;
    const std::size_t k = static_cast<std::size_t>(n - d.mod.G);
    const auto& own = cells[static_cast<std::size_t>(level)];
    return k < own.size() ? own[k].kind : static_cast<std::uint8_t>(recUntouched);
}

// For callers that must have the cell: a name or level without one is an internal error, and
// danSystem does not return.
RecCell& Levels_cell(Dan& d, int level, std::int64_t n) {
    auto& cells = d.lev.recCells;
    if (n < d.mod.G || n >= d.mod.N || level < 0 || level >= static_cast<int>(cells.size())) danSystem(d, systemInternal);
    auto& own = cells[static_cast<std::size_t>(level)];
    const std::size_t k = static_cast<std::size_t>(n - d.mod.G);
    if (k >= own.size()) danSystem(d, systemInternal);
    return own[k];
}

// For n below G the subtraction wraps to a huge index, but the range test stops it before k is
// used.
RecCell& Levels_stmtCell(Dan& d, std::int64_t n) {
    const std::size_t k = static_cast<std::size_t>(n - d.mod.G);
    if (n < d.mod.G || n >= d.mod.N || k >= d.lev.stmtCells.size()) danSystem(d, systemInternal);
    return d.lev.stmtCells[k];
}

// The loops list also counts levels 0 and S: 5 entries give 3 loops and 5 levels.
void Levels_create(Dan& d) {
    LevelTables& lev = d.lev;
    lev.nloops = static_cast<int>(d.mod.loops.size()) >= 2 ? static_cast<int>(d.mod.loops.size()) - 2 : 0;
    const std::size_t levels = static_cast<std::size_t>(lev.nloops) + 2;
    const std::size_t n = static_cast<std::size_t>(d.mod.N);
    const std::size_t cells = static_cast<std::size_t>(d.mod.L);
    const bool recurrences = d.opt.optLevel >= 1;
    lev.useRows.assign(levels, Row());
    lev.modRows.assign(levels, Row());
    lev.levelUseSave.assign(levels, Row());
    lev.levelModSave.assign(levels, Row());
    lev.useSections.assign(levels, SectionList());
    lev.modSections.assign(levels, SectionList());
    lev.levelTimes.assign(levels, Times());
    lev.loopInfo.assign(levels, LoopInfo());
    lev.recCells.assign(levels, {});
    lev.stmtCells.clear();
    // Only levels 0 and S get rows here. Loop rows must stay empty, because Loop_enter allocates
    // them and treats a filled one as a fault.
    for (int level : {0, lev.S()}) {
        const auto k = static_cast<std::size_t>(level);
        lev.useRows[k].assign(n, 0);
        lev.modRows[k].assign(n, 0);
        lev.useSections[k].present = lev.modSections[k].present = d.mod.maxSections > 0;
        if (recurrences) lev.recCells[k].assign(cells, RecCell());
    }
    lev.levelUseSave[0].assign(n, 0);
    lev.levelModSave[0].assign(n, 0);
    if (recurrences) lev.stmtCells.assign(cells, RecCell());
    // Entry 0 stands for level 0; Loop_enter raises loopDepth before it writes, so loops use
    // entries 1 to nloops.
    const std::size_t depths = static_cast<std::size_t>(lev.nloops) + 1;
    lev.stackLevel.assign(depths, 0);
    lev.stackLabel.assign(depths, 0);
    lev.stackVar.assign(depths, 0);
    lev.stackBlock.assign(depths, 0);
    lev.loopDepth = lev.levelCount = lev.curLevel = 0;
    lev.loopInfo[0].endLine = moduleEndLine;
    lev.labelTable.clear();
    lev.labelLines.clear();
}

// The line is sent on every call, the file only when it differs from the last one sent.
void Levels_reportPosition(Dan& d) {
    Progress_put(progressLine, d.pos.line);
    if (d.pos.file != d.lastProgressFile) {
        Progress_put(progressFile, d.pos.file.c_str());
        d.lastProgressFile = d.pos.file;
    }
}

}  // namespace zarn::dan
