// Configurations: every module decided alone, the k-th candidate's decisions
// frozen, then the best of the others frozen one by one until the call
// structure is a tree and the whole program is decided from the main module.
#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include "tan/sched/common.h"

namespace zarn::tan {

namespace {

class ConfigSearch {
public:
    explicit ConfigSearch(Prog* prog) : prog_(prog), pass_(modelPass(prog)) {}

    // Step 1: every module decided alone; the candidates are the modules
    // that gain, and the chosen one is the k-th of them (among the modules
    // with a user's pragma when the program has one), or the best for -1.
    Mod* decideAlone(int k) {
        Mod* chosen = nullptr;
        int counted = 0;
        Lst_each(prog_->mods.get(), [&](Obj* o) {
            auto* mod = static_cast<Mod*>(o);
            mod->lb->gain = Sched_nodeGain(prog_, mod, 2, mod);
            if (!(mod->lb->gain > 0)) return;
            candidates_.push_back(mod);
            if (k == -1) {
                if (!chosen || mod->lb->gain > chosen->lb->gain) chosen = mod;
            } else if (!prog_->hasPrag || mod->hasUser) {
                if (counted++ == k) chosen = mod;
            }
        });
        candidateSet_.insert(candidates_.begin(), candidates_.end());
        return chosen;
    }

    // Freezes `mod`; true when the call structure became a tree, and then
    // the whole program is decided from the main module.
    bool freeze(Mod* mod) {
        Sched_freezeMod(prog_, mod);
        if (Lpf_isTree(prog_->mainMod, prog_)) {
            Sched_nodeGain(prog_, prog_->mainMod, 0, prog_->mainMod);
            return true;
        }
        if (touchedOthers(mod)) independent_ = false;
        return false;
    }

    // The other candidates, in list order, ranked as Sched_bestMod ranks
    // them: a pragma's gain first (the earliest), then the largest gain (the
    // earliest of equals); frozen modules are out of the ranking. Every one
    // was decided in step 1; since then only what a freeze touched can decide
    // otherwise, so only those are decided again and ranked anew.
    void rankOthers(const Mod* chosen) {
        for (Mod* mod : candidates_)
            if (mod->num != chosen->num) others_.push_back(mod);
        rankOf_.resize(others_.size());
        for (std::size_t i = 0; i < others_.size(); ++i) {
            position_[others_[i]] = i;
            if (pass_.touched.modules.count(others_[i]))
                others_[i]->lb->gain = Sched_nodeGain(prog_, others_[i], 2, others_[i]);
            rank(i);
        }
        pass_.touched.modules.clear();
    }

    // Freezes the best of the others while one gains; true when the call
    // structure became a tree.
    bool freezeOthers() {
        while (!ranking_.empty()) {
            auto [kind, negGain, i] = *ranking_.begin();
            if (kind == 1 && !(-negGain > 0)) break;
            Mod* best = others_[i];
            if (freeze(best)) return true;
            ranking_.erase(*rankOf_[i]);
            rankOf_[i].reset();
            position_.erase(best);
            decideTouchedAgain();
        }
        return false;
    }

    bool independent() const { return independent_; }

private:
    using Rank = std::tuple<int, double, std::size_t>;

    bool touchedOthers(const Mod* frozen) const {
        for (const Mod* mod : pass_.touched.modules)
            if (mod != frozen && candidateSet_.count(mod)) return true;
        return false;
    }

    void rank(std::size_t i) {
        if (rankOf_[i]) ranking_.erase(*rankOf_[i]);
        rankOf_[i].reset();
        const LB* lb = others_[i]->lb.get();
        if (flagged(lb, LBFlag_notSched)) return;
        rankOf_[i] = lb->gain == pragmaGain ? Rank{0, 0.0, i} : Rank{1, -lb->gain, i};
        ranking_.insert(*rankOf_[i]);
    }

    void decideTouchedAgain() {
        std::vector<std::size_t> again;
        for (const Mod* mod : pass_.touched.modules) {
            auto at = position_.find(mod);
            if (at != position_.end()) again.push_back(at->second);
        }
        pass_.touched.modules.clear();
        std::sort(again.begin(), again.end());
        for (std::size_t j : again) {
            others_[j]->lb->gain = Sched_nodeGain(prog_, others_[j], 2, others_[j]);
            rank(j);
        }
    }

    Prog* prog_;
    ModelPass& pass_;
    std::vector<Mod*> candidates_;
    std::unordered_set<const Mod*> candidateSet_;
    bool independent_ = true;
    std::vector<Mod*> others_;
    std::set<Rank> ranking_;
    std::vector<std::optional<Rank>> rankOf_;
    std::unordered_map<const Mod*, std::size_t> position_;
};

}  // namespace

Mod* Sched_config(Prog* prog, int k) {
    Sched_reset(prog);
    ModelPass& pass = modelPass(prog);
    pass.touched.modules.clear();
    pass.lastConfigIndependent = false;
    ConfigSearch search(prog);
    Mod* chosen = search.decideAlone(k);
    if (!chosen) return nullptr;
    if (search.freeze(chosen)) return chosen;
    search.rankOthers(chosen);
    if (search.freezeOthers()) return chosen;
    // Every configuration freezes the same modules with the same decisions
    // when this one never made the call structure a tree and no freeze
    // changed another candidate (freezing only adds flags; a tree that the
    // whole set of candidates does not make no part of it makes), and ends
    // with the same gain: the first one, which wins among equals, is the
    // only one to try.
    pass.lastConfigIndependent = search.independent();
    return chosen;
}

}  // namespace zarn::tan
