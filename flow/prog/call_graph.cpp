// The call-graph walks of the scheduler's loader. Both visit each module
// once, whatever the number of call paths through it: the relations are
// computed from the strongly connected components of the graph reachable
// from the start, so shared callees cost nothing extra and a recursive call
// chain (not valid Fortran 77, but met in real code) ends.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "flow/prog/prog.h"

namespace zarn {

namespace {

// The modules reachable from a start, numbered densely in discovery order,
// with their call edges.
struct Graph {
    std::vector<Mod*> mods;
    std::vector<std::vector<std::size_t>> callees;
};

Graph reachableFrom(Mod* start) {
    Graph g;
    std::unordered_map<Mod*, std::size_t> id;
    auto idOf = [&](Mod* m) {
        auto [it, added] = id.emplace(m, g.mods.size());
        if (added) {
            g.mods.push_back(m);
            g.callees.emplace_back();
        }
        return std::pair{it->second, added};
    };
    std::vector<Mod*> pending{start};
    idOf(start);
    while (!pending.empty()) {
        Mod* m = pending.back();
        pending.pop_back();
        std::size_t from = id[m];
        Lst_each<Mod>(m->calls.get(), [&](Mod* callee) {
            auto [to, added] = idOf(callee);
            g.callees[from].push_back(to);
            if (added) pending.push_back(callee);
        });
    }
    return g;
}

using Bits = std::vector<std::uint64_t>;

void setBit(Bits& b, std::size_t i) { b[i / 64] |= std::uint64_t{1} << (i % 64); }
bool testBit(const Bits& b, std::size_t i) { return (b[i / 64] >> (i % 64)) & 1; }

// For every node, the nodes it reaches by one or more calls.
std::vector<Bits> descendants(const Graph& g) {
    const std::size_t n = g.mods.size();
    const std::size_t words = (n + 63) / 64;
    // Strongly connected components, iteratively (Tarjan). Components come
    // out callees first, so each one's callees are complete when it is done.
    std::vector<std::size_t> index(n, SIZE_MAX), low(n, 0), component(n, SIZE_MAX);
    std::vector<bool> onStack(n, false);
    std::vector<std::size_t> stack;
    std::vector<std::vector<std::size_t>> members;
    std::vector<Bits> reach;
    std::size_t counter = 0;
    struct Frame {
        std::size_t node;
        std::size_t next;
    };
    for (std::size_t root = 0; root < n; ++root) {
        if (index[root] != SIZE_MAX) continue;
        std::vector<Frame> frames{{root, 0}};
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.next < g.callees[f.node].size()) {
                std::size_t to = g.callees[f.node][f.next++];
                if (index[to] == SIZE_MAX) {
                    index[to] = low[to] = counter++;
                    stack.push_back(to);
                    onStack[to] = true;
                    frames.push_back({to, 0});
                } else if (onStack[to]) {
                    low[f.node] = std::min(low[f.node], index[to]);
                }
                continue;
            }
            std::size_t v = f.node;
            frames.pop_back();
            if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[v]);
            if (low[v] != index[v]) continue;
            std::size_t c = members.size();
            members.emplace_back();
            std::size_t w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = false;
                component[w] = c;
                members[c].push_back(w);
            } while (w != v);
            Bits bits(words, 0);
            bool cyclic = members[c].size() > 1;
            for (std::size_t u : members[c])
                for (std::size_t to : g.callees[u]) {
                    if (component[to] == c) {
                        cyclic = true;
                        continue;
                    }
                    setBit(bits, to);
                    const Bits& further = reach[component[to]];
                    for (std::size_t k = 0; k < words; ++k) bits[k] |= further[k];
                }
            if (cyclic)
                for (std::size_t u : members[c]) setBit(bits, u);
            reach.push_back(std::move(bits));
        }
    }
    std::vector<Bits> result(n);
    for (std::size_t v = 0; v < n; ++v) result[v] = reach[component[v]];
    return result;
}

// caller reaches callee: the bits of both relations, and the pair is no
// longer joint.
void relate(Mod* caller, Mod* callee) {
    auto callerNum = static_cast<std::uint32_t>(caller->num);
    auto calleeNum = static_cast<std::uint32_t>(callee->num);
    Vec_set(&caller->foll, calleeNum);
    Vec_set(&callee->pred, callerNum);
    Vec_unset(&caller->joint, calleeNum);
    Vec_unset(&callee->joint, callerNum);
}

}  // namespace

void Prog_markUsed(Prog* prog, Mod* mod) {
    if (!Prog_check(prog) || !Mod_check(mod)) return;
    std::vector<Mod*> pending{mod};
    Vec_set(&prog->isUnusedMod, static_cast<std::uint32_t>(mod->num));
    while (!pending.empty()) {
        Mod* m = pending.back();
        pending.pop_back();
        Lst_each<Mod>(m->calls.get(), [&](Mod* callee) {
            auto num = static_cast<std::uint32_t>(callee->num);
            if (Vec_bit(&prog->isUnusedMod, num)) return;
            Vec_set(&prog->isUnusedMod, num);
            pending.push_back(callee);
        });
    }
}

void Prog_mkCallRel(Prog* prog, Mod* mod, Lst* path) {
    if (!Prog_check(prog) || !Mod_check(mod)) return;
    Graph g = reachableFrom(mod);
    std::vector<Bits> reach = descendants(g);
    for (std::size_t x = 0; x < g.mods.size(); ++x)
        for (std::size_t y = 0; y < g.mods.size(); ++y)
            if (testBit(reach[x], y)) relate(g.mods[x], g.mods[y]);
    // The modules of the path call `mod`: each reaches it and all below it.
    Lst_each<Mod>(path, [&](Mod* caller) {
        for (Mod* m : g.mods) relate(caller, m);
    });
}

}  // namespace zarn
