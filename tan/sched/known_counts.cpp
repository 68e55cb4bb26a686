// The known-gain rule: the gains of parallel levels that rest on no loop
// count the front end assumed, the only ones that pay for starting the job.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "flow/prog/count_reach.h"
#include "formats/syntax/name_ids.h"
#include "tan/sched/common.h"

namespace zarn::tan {

namespace {

// A DO control text of the form name, name+k, name-k, k+name or k: the
// name (empty for a constant) and the offset; nothing for any other text.
std::optional<std::pair<std::string, long>> linearText(const char* text) {
    std::string t;
    for (const char* c = text; *c; ++c)
        if (*c != ' ') t += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    std::string name;
    long offset = 0;
    int sign = 1;
    bool number = false;
    for (std::size_t i = 0; i < t.size();) {
        char c = t[i];
        if (c == '+' || c == '-') {
            sign = c == '-' ? -1 : 1;
            ++i;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (number) return std::nullopt;
            long v = 0;
            for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
                v = v * 10 + (t[i] - '0');
                if (v > 2147483647L) return std::nullopt;
            }
            offset = sign * v;
            number = true;
            sign = 1;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            if (!name.empty() || sign < 0) return std::nullopt;
            for (; i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_' || t[i] == '$'); ++i)
                name += t[i];
            continue;
        }
        return std::nullopt;
    }
    return std::make_pair(name, offset);
}

// Whether a DO loop's bounds are known before the run: constants, or one
// variable plus constants on both sides (DO I = N, N + 9).
bool boundsStated(const Dol* dol) {
    if (dol->step == kNotConstant || dol->step == 0) return false;
    if (dol->low != kNotConstant && dol->up != kNotConstant) return true;
    auto low = linearText(Str_s(&dol->slow));
    auto up = linearText(Str_s(&dol->sup));
    return low && up && !low->first.empty() && low->first == up->first;
}

// Where a module's statements may go besides the next one: each jump's line
// and its target's line, kAnywhere for RETURN, STOP, a target not in the
// module, or one of several targets (computed and assigned GO TO, arithmetic
// IF, alternate returns, ERR= with END=).
class ModuleJumps {
public:
    static constexpr std::int32_t kAnywhere = -1;

    ModuleJumps(Prog* prog, const Mod* mod) {
        std::unordered_map<std::int32_t, std::int32_t> labels;
        std::vector<std::pair<std::int32_t, std::int32_t>> loops;  // start, end
        std::vector<std::pair<std::int32_t, std::int32_t>> byLabel;  // line, label
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            HeldStat stat(prog, line);
            if (!stat) continue;
            if (stat->lab1 > 0) labels.emplace(stat->lab1, line);
            const std::int32_t type = baseStatementType(stat->type);
            if (type == typeDo) {
                if (stat->dol) loops.emplace_back(line, stat->dol->end);
            } else if (type == typeReturn || type == typeStop || stat->lab2 < 0) {
                jumps_.push_back({line, kAnywhere});
            } else if (type == typeExit) {
                // Just past the innermost loop around it.
                std::int32_t target = kAnywhere;
                for (const auto& [start, end] : loops)
                    if (start < line && end >= line) target = end + 1;
                jumps_.push_back({line, target});
            } else if (stat->lab2 > 0) {
                byLabel.emplace_back(line, stat->lab2);
            }
        }
        for (const auto& [line, label] : byLabel) {
            auto target = labels.find(label);
            jumps_.push_back({line, target == labels.end() ? kAnywhere : target->second});
        }
        std::sort(jumps_.begin(), jumps_.end(), [](const Jump& a, const Jump& b) { return a.line < b.line; });
    }

    // Whether a statement of the loop's body (after its DO line `start`, up
    // to its last line `end`) may jump outside it, or back to its DO, which
    // begins it anew.
    bool leaves(std::int32_t start, std::int32_t end) const {
        auto j = std::upper_bound(jumps_.begin(), jumps_.end(), start,
                                  [](std::int32_t line, const Jump& jump) { return line < jump.line; });
        for (; j != jumps_.end() && j->line <= end; ++j)
            if (j->target == kAnywhere || j->target <= start || j->target > end) return true;
        return false;
    }

private:
    struct Jump {
        std::int32_t line;
        std::int32_t target;
    };
    std::vector<Jump> jumps_;
};

// Neither the user's count, nor stated by its bounds, nor known when the
// program is compiled.
bool countAssumed(Prog* prog, const Stat* stat, std::int32_t line) {
    const Dol* dol = stat->dol.get();
    const SchedState& state = schedState(prog);
    if (!dol || state.userCounts.count(line)) return false;
    return !boundsStated(dol) && !state.knownCounts.count(line);
}

// Around a level, a loop that a jump may leave early (an iteration that
// stops when it converges) states only a bound of how often the level runs,
// and its count counts as assumed unless the user gave it: the level may
// run ten times where the bound says thousands. Inside a level such a loop
// (a search, a bit count) only shortens an iteration of the level's work,
// which the estimate already halves.
class AssumedCounts {
public:
    explicit AssumedCounts(Prog* prog)
        : prog_(prog),
          reach_(
              prog, [this](const Stat* stat, std::int32_t line) { return countAssumed(stat, line); },
              [this](const Stat* stat, std::int32_t line) {
                  return countAssumed(stat, line) || onlyBound(stat, line);
              }) {}

    // The loops of an assumed count the level of `mod` on lines first..last
    // rests on, by their DO lines.
    std::vector<std::int32_t> of(const Mod* mod, std::int32_t first, std::int32_t last) {
        return reach_.of(mod, first, last);
    }

private:
    bool countAssumed(const Stat* stat, std::int32_t line) const { return zarn::tan::countAssumed(prog_, stat, line); }

    // A count not the user's, of a loop a jump may leave early.
    bool onlyBound(const Stat* stat, std::int32_t line) {
        const Dol* dol = stat->dol.get();
        if (!dol || !stat->mod || schedState(prog_).userCounts.count(line)) return false;
        return jumpsOf(stat->mod).leaves(line, dol->end);
    }

    const ModuleJumps& jumpsOf(const Mod* mod) {
        auto known = jumps_.find(mod);
        if (known == jumps_.end()) known = jumps_.emplace(mod, ModuleJumps(prog_, mod)).first;
        return known->second;
    }

    Prog* prog_;
    std::unordered_map<const Mod*, ModuleJumps> jumps_;
    CountReach reach_;
};

}  // namespace

void Sched_noteUserCount(Prog* prog, std::int32_t doLine) { schedState(prog).userCounts.insert(doLine); }

void Sched_noteKnownCount(Prog* prog, std::int32_t doLine) { schedState(prog).knownCounts.insert(doLine); }

void Sched_markCountOrigins(Prog* prog) {
    const SchedState& state = schedState(prog);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            HeldStat stat(prog, line);
            if (!stat || !stat->dol || !stat->ins || stat->ins->lb.get() == LB_null()) continue;
            LB* lb = stat->ins->lb.get();
            clearFlags(lb, LBFlag_countGiven | LBFlag_countGuessed);
            if (state.userCounts.count(line)) setFlags(lb, LBFlag_countGiven);
            else if (countAssumed(prog, stat.get(), line)) setFlags(lb, LBFlag_countGuessed);
        }
    });
}

double Sched_knownGain(Prog* prog, std::vector<UnstatedLevel>* dropped) {
    double gain = prog->gain;
    AssumedCounts assumed(prog);
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        auto drop = [&](Obj* node) {
            if (node->isA != LevClass || !flagged(lbOf(node), LBFlag_par)) return;
            auto* lev = static_cast<Lev*>(node);
            std::vector<std::int32_t> loops =
                assumed.of(mod, static_cast<std::int32_t>(lev->start), static_cast<std::int32_t>(lev->end));
            if (loops.empty()) return;
            gain -= lev->lb->gain;
            if (dropped) dropped->push_back({mod, lev, std::move(loops)});
        };
        eachInSubtree(mod, drop);
    });
    return gain;
}

std::vector<std::int32_t> Sched_estimateLoops(Prog* prog) {
    std::vector<std::int32_t> loops;
    const double share = prog->seqTime * kEstimateShare;
    if (!(share > 0)) return loops;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
            HeldStat stat(prog, line);
            if (stat && stat->ins && countAssumed(prog, stat.get(), line) && Stat_time(stat.get()) >= share)
                loops.push_back(line);
        }
    });
    return loops;
}

}  // namespace zarn::tan
