// Formal-parameter summary.
#include "dan/walk/fpr.h"

#include "dan/levels/levels.h"
#include "dan/levels/sections.h"
#include "dan/program/db_files.h"
#include "dan/walk/usage_entries.h"
#include "formats/data/usage_summary.h"
#include "stage/progress.h"

namespace zarn::dan {
namespace {

// Condenses what the module does at level 0 into one use entry, one modification entry and one
// recurrence byte per dummy argument, and writes them as the module's FPR database file. Fpr_write
// reads the finished level 0 rows and the defined row of the current block depth, so it has to run
// after the statement walk. It also changes shared state: array sections and recurrence cells of
// level 0 may differ afterwards.
std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

// The recurrence byte of an argument: induction with closed form as an
// additive recurrence, other inductions as not recurrent, untouched but
// used or modified as not recurrent.
std::uint8_t recurrenceByte(Dan& d, int n, bool touched) {
    if (d.opt.optLevel < 1 || d.lev.recCells.empty() || d.lev.recCells[0].empty()) return recNone;
    RecCell& cell = Levels_cell(d, 0, n);
    std::uint8_t kind = cell.kind;
    if (kind == recInduction) kind = recAdditive;
    else if (kind >= kRecurrenceFormKind) kind = recNone;
    else if (kind == recUntouched && touched) kind = recNone;
    // The level 0 cell takes the reduced kind too, so it agrees with the byte written; a kind
    // below kRecurrenceFormKind cannot keep a form.
    if (kind != cell.kind) {
        cell.kind = kind;
        if (kind < kRecurrenceFormKind) Rec_dropForm(cell);
    }
    return kind;
}

}  // namespace

void Fpr_write(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    LevelTables& lev = d.lev;
    const int N = mod.N;
    Row& fprUse = mod.fprUse;
    Row& fprMod = mod.fprMod;
    std::fill(fprUse.begin(), fprUse.end(), 0);
    std::fill(fprMod.begin(), fprMod.end(), 0);
    for (int n = 0; n < N - 1; ++n) fprUse[at(n)] = lev.useRows[0][at(n)] != 0 && mod.isArg[at(n)] != 0;
    for (int n = 0; n < N; ++n) fprMod[at(n)] = lev.modRows[0][at(n)] != 0 && mod.isArg[at(n)] != 0;
    // An array modified but not marked as defined here may keep some old elements, so its modified
    // section counts as read too.
    const Row& defined = d.walk.defRows[at(d.walk.blockDepth)];
    for (int n = mod.G; n < N - 1; ++n)
        if (Levels_isArray(d, n) && lev.modRows[0][at(n)] != 0 && defined[at(n)] == 0) Sec_modAlsoUse(d, 0, n);

    Progress_put(progressAction, "Writing database");
    ArgumentUsage usage;
    // The three lists grow together, so one index means the same argument in each: if only names
    // G+1 and G+3 are arguments, they get entries 0 and 1.
    for (int n = mod.G; n < N; ++n) {
        if (mod.isArg[at(n)] == 0) continue;
        usage.use.push_back(argumentEntry(d, n, fprUse[at(n)] != 0, true));
        usage.mod.push_back(argumentEntry(d, n, fprMod[at(n)] != 0, false));
        usage.recurrence.push_back(
            recurrenceByte(d, n, lev.useRows[0][at(n)] != 0 || lev.modRows[0][at(n)] != 0));
    }
    ByteWriter out;
    encodeArgumentUsage(out, usage);
    writeDatabaseFile(moduleFile(m, "FPR"), out.data());
}

}  // namespace zarn::dan
