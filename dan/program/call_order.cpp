// Module order of the two passes. The sweeps of the original walk (visit the
// lists in 0.mln order, process every ready list at once, start again from
// the top while anything is left) are simulated with per-module counters and
// an ordered set of ready positions, so a long chain of calls costs no more
// than its length.
#include "dan/program/call_order.h"

#include <set>
#include <unordered_map>

namespace zarn::dan {
namespace {

// Positions of the lists of every module number (a damaged 0.mln may repeat
// a number; each of its lists counts).
std::unordered_map<int, std::vector<int>> listsByNumber(const CallGraph& g) {
    std::unordered_map<int, std::vector<int>> byNumber;
    for (int i = 0; i < g.numMods(); ++i) byNumber[g.modNumbers[static_cast<std::size_t>(i)]].push_back(i);
    return byNumber;
}

// The callee entries in use of list i.
std::vector<int> callees(const CallGraph& g, int i) {
    const auto& list = g.calleeLists[static_cast<std::size_t>(i)];
    int count = g.calleeCounts[static_cast<std::size_t>(i)];
    if (count < 0) count = 0;
    if (static_cast<std::size_t>(count) > list.size()) count = static_cast<int>(list.size());
    return {list.begin(), list.begin() + count};
}

// Repeated sweeps in list order: `waiting[i]` counts what still holds list i
// back; processing list i lowers the counters of the lists in `released[i]`.
std::vector<int> sweep(std::vector<int> waiting, const std::vector<std::vector<int>>& released) {
    std::set<int> ready;
    for (std::size_t i = 0; i < waiting.size(); ++i)
        if (waiting[i] == 0) ready.insert(static_cast<int>(i));
    std::vector<int> order;
    int position = -1;
    while (!ready.empty()) {
        auto next = ready.upper_bound(position);
        if (next == ready.end()) next = ready.begin();  // the next sweep starts at the top
        int i = *next;
        ready.erase(next);
        order.push_back(i);
        position = i;
        for (int j : released[static_cast<std::size_t>(i)])
            if (--waiting[static_cast<std::size_t>(j)] == 0) ready.insert(j);
    }
    return order;
}

}  // namespace

Pass1Order CallOrder_pass1(const CallGraph& g) {
    // A list waits for every not-done list that names its module as a callee.
    auto byNumber = listsByNumber(g);
    std::vector<int> waiting(static_cast<std::size_t>(g.numMods()), 0);
    std::vector<std::vector<int>> released(static_cast<std::size_t>(g.numMods()));
    for (int i = 0; i < g.numMods(); ++i)
        for (int callee : callees(g, i)) {
            if (callee == 0) continue;
            auto found = byNumber.find(callee);
            if (found == byNumber.end()) continue;
            for (int j : found->second) {
                ++waiting[static_cast<std::size_t>(j)];
                released[static_cast<std::size_t>(i)].push_back(j);
            }
        }
    Pass1Order result;
    result.order = sweep(waiting, released);
    std::vector<char> done(static_cast<std::size_t>(g.numMods()), 0);
    for (int i : result.order) done[static_cast<std::size_t>(i)] = 1;
    for (int i = 0; i < g.numMods(); ++i)
        if (!done[static_cast<std::size_t>(i)]) result.leftOver.push_back(i);
    return result;
}

std::vector<int> CallOrder_pass2(const CallGraph& g, const std::vector<std::vector<int>>& after) {
    // A list waits for each of its callee entries that names a list not yet done.
    auto byNumber = listsByNumber(g);
    auto order = [&](bool withAfter) {
        std::vector<int> waiting(static_cast<std::size_t>(g.numMods()), 0);
        std::vector<std::vector<int>> released(static_cast<std::size_t>(g.numMods()));
        auto wait = [&](int i, int callee) {
            if (callee <= 0) return;
            auto found = byNumber.find(callee);
            if (found == byNumber.end()) return;
            // The entry turns 0 when the first list of that number is done.
            ++waiting[static_cast<std::size_t>(i)];
            released[static_cast<std::size_t>(found->second.front())].push_back(i);
        };
        for (int i = 0; i < g.numMods(); ++i) {
            for (int callee : callees(g, i)) wait(i, callee);
            if (withAfter && static_cast<std::size_t>(i) < after.size())
                for (int m : after[static_cast<std::size_t>(i)]) wait(i, m);
        }
        return sweep(waiting, released);
    };
    std::vector<int> plain = order(false);
    if (after.empty()) return plain;
    std::vector<int> ordered = order(true);
    return ordered.size() >= plain.size() ? ordered : plain;
}

RecursionChain CallOrder_recursion(const CallGraph& g, const std::vector<int>& leftOver) {
    RecursionChain result;
    std::vector<char> isLeft(static_cast<std::size_t>(g.numMods()), 0);
    for (int i : leftOver) isLeft[static_cast<std::size_t>(i)] = 1;
    // The first left-over list of every module number.
    std::unordered_map<int, int> leftByNumber;
    for (int i : leftOver) leftByNumber.emplace(g.modNumbers[static_cast<std::size_t>(i)], i);

    // Callee lists restricted to left-over modules, in their order.
    std::vector<std::vector<int>> restricted(static_cast<std::size_t>(g.numMods()));
    std::vector<std::vector<int>> callers(static_cast<std::size_t>(g.numMods()));
    for (int i : leftOver)
        for (int callee : callees(g, i)) {
            auto found = leftByNumber.find(callee);
            if (callee == 0 || found == leftByNumber.end()) continue;
            restricted[static_cast<std::size_t>(i)].push_back(found->second);
            callers[static_cast<std::size_t>(found->second)].push_back(i);
        }
    // Remove the modules that lead into no cycle: those whose callees are
    // all removed, repeatedly.
    std::vector<int> remaining(static_cast<std::size_t>(g.numMods()), 0);
    std::vector<int> removeQueue;
    for (int i : leftOver) {
        remaining[static_cast<std::size_t>(i)] = static_cast<int>(restricted[static_cast<std::size_t>(i)].size());
        if (remaining[static_cast<std::size_t>(i)] == 0) removeQueue.push_back(i);
    }
    std::vector<char> removed(static_cast<std::size_t>(g.numMods()), 0);
    while (!removeQueue.empty()) {
        int i = removeQueue.back();
        removeQueue.pop_back();
        removed[static_cast<std::size_t>(i)] = 1;
        for (int caller : callers[static_cast<std::size_t>(i)])
            if (--remaining[static_cast<std::size_t>(caller)] == 0) removeQueue.push_back(caller);
    }
    auto firstCallee = [&](int i) {
        for (int j : restricted[static_cast<std::size_t>(i)])
            if (!removed[static_cast<std::size_t>(j)]) return j;
        return -1;
    };

    for (int i : leftOver)
        if (i >= 1 && !removed[static_cast<std::size_t>(i)] && g.modNumbers[static_cast<std::size_t>(i)] != 0) {
            result.start = i;
            break;
        }
    if (result.start < 0) return result;
    std::vector<char> printed(static_cast<std::size_t>(g.numMods()), 0);
    for (int current = result.start;;) {
        int next = firstCallee(current);
        if (next < 0) break;
        result.chain.push_back(next);
        if (next == result.start || printed[static_cast<std::size_t>(next)]) break;
        printed[static_cast<std::size_t>(next)] = 1;
        current = next;
    }
    return result;
}

}  // namespace zarn::dan
