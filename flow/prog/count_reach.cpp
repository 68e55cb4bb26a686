// The DO loops a level's time rests on, found once per module and call site.
#include "flow/prog/count_reach.h"

#include <algorithm>

#include "flow/lpf/nodes.h"
#include "flow/lpf/tree.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "formats/syntax/ins_record.h"

namespace zarn {

namespace {

// Lines are gathered as they come and put in order once, at the end of each
// walk: sorting on every callee made a long module's walk quadratic.
void append(std::vector<std::int32_t>& into, const std::vector<std::int32_t>& more) {
    into.insert(into.end(), more.begin(), more.end());
}

// The sort has to come first, since std::unique drops only equal neighbours: {30, 10, 30} becomes
// {10, 30}.
void sortUnique(std::vector<std::int32_t>& lines) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

}  // namespace

// inside is asked about loops in a range of lines and in the modules called from it, around about
// loops that enclose a range or a call to its module. The call index is not built here but on the
// first around().
CountReach::CountReach(Prog* prog, Test inside, Test around)
    : prog_(prog), inside_(std::move(inside)), around_(std::move(around)) {}

// Bit b of calledMods stands for module number b, so a callee comes out once per statement however
// often the statement calls it. A number without a module is skipped, and out is added to, not
// cleared.
void CountReach::calleesOf(const Stat* stat, std::vector<Mod*>& out) const {
    if (const Vec* called = stat->calledMods.get())
        for (std::uint32_t b = 0; b < Vec_bits(called); ++b)
            if (Vec_bit(called, b))
                if (Mod* callee = Prog_mod(prog_, static_cast<std::int32_t>(b))) out.push_back(callee);
}

// Collects the accepted DO lines of first..last, both ends included, and those of every module
// called from there, at any depth through inModule. A range with first > last gives an empty list.
std::vector<std::int32_t> CountReach::inLines(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> found;
    for (std::int32_t line = first; line <= last; ++line) {
        std::vector<Mod*> callees;
        {
            // Released before the callees are read.
            HeldStat stat(prog_, line);
            if (!stat) continue;
            // The test runs only on a DO that has a loop record, so it may rely on both.
            if (stat->type == typeDo && stat->dol && inside_(stat.get(), line)) found.push_back(line);
            calleesOf(stat.get(), callees);
        }
        for (Mod* callee : callees) append(found, inModule(callee));
    }
    sortUnique(found);
    return found;
}

// A call back into a module being looked at (recursion) adds nothing.
const std::vector<std::int32_t>& CountReach::inModule(Mod* mod) {
    auto known = inModule_.find(mod);
    if (known != inModule_.end()) return known->second;
    // The empty entry marks the module as being looked at: a recursive call finds it in the lookup
    // above and returns, where otherwise the walk would not end.
    inModule_[mod] = {};
    std::vector<std::int32_t> found = inLines(mod->firstLine, mod->lastLine);
    // The entry is looked up again by key because the walk may have added entries for callees in
    // the meantime.
    return inModule_[mod] = std::move(found);
}

// One pass over the program: every module's counting loops and every call
// site, by callee.
void CountReach::index() {
    // Fills loops_ and sites_, which enclosed and calledUnder only read. It must run once: a
    // second pass would enter every loop and call site twice.
    indexed_ = true;
    Lst_each<Mod>(prog_->mods.get(), [&](Mod* mod) {
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            HeldStat stat(prog_, line);
            if (!stat) continue;
            if (stat->type == typeDo && stat->dol && around_(stat.get(), line))
                loops_[mod].push_back({line, stat->dol->end});
            std::vector<Mod*> callees;
            calleesOf(stat.get(), callees);
            for (Mod* callee : callees) sites_[callee].emplace_back(mod, line);
        }
    });
}

void CountReach::enclosed(const Mod* mod, std::int32_t first, std::int32_t last,
                          std::vector<std::int32_t>& out) const {
    auto loops = loops_.find(mod);
    if (loops == loops_.end()) return;
    for (const Loop& l : loops->second)
        if (l.line < first && l.end >= last) out.push_back(l.line);
}

// A call into a module being looked at (recursion) adds no loop.
const std::vector<std::int32_t>& CountReach::calledUnder(const Mod* mod) {
    auto known = calledUnder_.find(mod);
    if (known != calledUnder_.end()) return known->second;
    // Stored before the callers are visited, so that a recursive chain meets a finished lookup
    // instead of descending again.
    calledUnder_[mod] = {};
    std::vector<std::int32_t> found;
    auto sites = sites_.find(mod);
    if (sites != sites_.end())
        for (const auto& [caller, line] : sites->second) {
            enclosed(caller, line, line, found);
            append(found, calledUnder(caller));
        }
    sortUnique(found);
    return calledUnder_[mod] = std::move(found);
}

std::vector<std::int32_t> CountReach::around(const Mod* mod, std::int32_t first, std::int32_t last) {
    // The index has to exist before calledUnder runs, since that keeps its results: an empty list
    // found without call sites would stay.
    if (!indexed_) index();
    std::vector<std::int32_t> found;
    enclosed(mod, first, last, found);
    append(found, calledUnder(mod));
    sortUnique(found);
    return found;
}

// Joins the loops within the range and below it with those around it. A line can come from both
// sides, as when a module calls itself inside its own loop, hence the last sortUnique.
std::vector<std::int32_t> CountReach::of(const Mod* mod, std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> found = inLines(first, last);
    append(found, around(mod, first, last));
    sortUnique(found);
    return found;
}

std::vector<UnstatedLevel> Prog_unstatedLevels(Prog* prog) {
    std::vector<UnstatedLevel> levels;
    auto flaggedLoop = [prog](const Stat* stat, std::int32_t) {
        return stat->ins && LB_isFlag(stat->ins->lb.get(), LBFlag_countUnstated) != 0;
    };
    // One CountReach serves all levels, so the index and the lists kept per module are computed
    // once and shared. The same test applies inside and around a level.
    CountReach reach(prog, flaggedLoop, flaggedLoop);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        Lpf_eachNode(mod, [&](Obj* node) {
            if (node->isA != LevClass) return;
            auto* lev = static_cast<Lev*>(node);
            if (!LB_isFlag(lev->lb.get(), LBFlag_restsOnUnstatedCount)) return;
            levels.push_back({mod, lev,
                              reach.of(mod, static_cast<std::int32_t>(lev->start), static_cast<std::int32_t>(lev->end))});
        });
    });
    return levels;
}

// Lines come in module order and ascend within a module. Unlike the level search, this looks at
// each statement by itself and follows no calls.
std::vector<std::int32_t> Prog_estimateLoops(Prog* prog) {
    std::vector<std::int32_t> loops;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            HeldStat stat(prog, line);
            if (stat && stat->dol && stat->ins && LB_isFlag(stat->ins->lb.get(), LBFlag_countCarriesEstimate) != 0)
                loops.push_back(line);
        }
    });
    return loops;
}

std::vector<GotoLoop> Prog_gotoLoops(Prog* prog, const Mod* mod) {
    std::vector<GotoLoop> loops;
    if (mod == nullptr) return loops;
    std::unordered_map<std::int32_t, std::int32_t> labels;  // label, line
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        HeldStat stat(prog, line);
        if (!stat) continue;
        // Entered before the jump is tested, so a GOTO to its own label counts as a loop of one
        // line. emplace keeps the first line of a repeated label.
        if (stat->lab1 > 0) labels.emplace(stat->lab1, line);
        // lab2 of a DO is its end, not a jump; only a single target is one.
        if (baseStatementType(stat->type) != typeGoto || stat->lab2 <= 0) continue;
        const auto target = labels.find(stat->lab2);
        if (target != labels.end()) loops.push_back({target->second, line});
    }
    return loops;
}

// Finds the GOTO loops that contain a call leading to mod, directly or through other callers. The
// loops of mod itself appear only if it is reached again as a caller.
std::vector<GotoLoop> Prog_gotoLoopsCalling(Prog* prog, const Mod* mod) {
    std::vector<GotoLoop> loops;
    if (mod == nullptr) return loops;
    // Every call site, by callee.
    std::unordered_map<const Mod*, std::vector<std::pair<Mod*, std::int32_t>>> sites;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* caller) {
        for (std::int32_t line = caller->firstLine; line <= caller->lastLine; ++line) {
            HeldStat stat(prog, line);
            if (!stat || !stat->calledMods) continue;
            const Vec* called = stat->calledMods.get();
            for (std::uint32_t b = 0; b < Vec_bits(called); ++b)
                if (Vec_bit(called, b))
                    if (Mod* callee = Prog_mod(prog, static_cast<std::int32_t>(b))) sites[callee].emplace_back(caller, line);
        }
    });
    // Up the callers, each module once (recursion adds nothing).
    std::vector<const Mod*> pending{mod};
    std::vector<const Mod*> seen{mod};
    std::unordered_map<const Mod*, std::vector<GotoLoop>> ownLoops;
    std::vector<GotoLoop> found;
    while (!pending.empty()) {
        const Mod* callee = pending.back();
        pending.pop_back();
        const auto calls = sites.find(callee);
        if (calls == sites.end()) continue;
        for (const auto& [caller, line] : calls->second) {
            // A caller may have many call sites, so its loops are searched for once and kept.
            auto own = ownLoops.find(caller);
            if (own == ownLoops.end()) own = ownLoops.emplace(caller, Prog_gotoLoops(prog, caller)).first;
            for (const GotoLoop& loop : own->second)
                if (loop.first <= line && line <= loop.last) found.push_back(loop);
            // The loops are gathered for every call site, even of a caller already seen; only the
            // climb to its own callers is done once, which also ends recursion.
            if (std::find(seen.begin(), seen.end(), caller) == seen.end()) {
                seen.push_back(caller);
                pending.push_back(caller);
            }
        }
    }
    // Lines of the joined source: in module order, and within a module in
    // the order of the jumps.
    std::sort(found.begin(), found.end(), [](const GotoLoop& a, const GotoLoop& b) {
        return a.last != b.last ? a.last < b.last : a.first < b.first;
    });
    // Two calls inside one loop enter it twice, and the sort has made such pairs neighbours. Loops
    // that share only the label stay apart: {100, 120} and {100, 140} are both kept.
    for (const GotoLoop& loop : found)
        if (loops.empty() || loops.back().first != loop.first || loops.back().last != loop.last) loops.push_back(loop);
    return loops;
}

std::string Prog_loopText(Prog* prog, std::int32_t doLine) {
    File* file = nullptr;
    std::int32_t oriLine = 0;
    Prog_oriPos(prog, doLine, &file, &oriLine);
    std::string text = "line " + std::to_string(oriLine) + " in file " + (file ? Str_s(&file->name) : "?") + ": DO";
    HeldStat stat(prog, doLine);
    if (!stat || !stat->dol) return text;
    const Dol* dol = stat->dol.get();
    const Lname* var = stat->mod ? Mod_lname(stat->mod, dol->index) : nullptr;
    if (var) text += std::string(" ") + Str_s(&var->name) + " =";
    text += std::string(" ") + Str_s(&dol->slow) + ", " + Str_s(&dol->sup);
    const std::string step = Str_s(&dol->sstep);
    // A step that is empty or written as "1" is left out; any other is added as the third value,
    // as in "1, N, 2".
    if (!step.empty() && step != "1") text += ", " + step;
    return text;
}

}  // namespace zarn
