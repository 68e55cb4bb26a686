// Which plain local scalars a module may still read after a point of its
// statement list. A scalar that a loop or a logical IF may leave unassigned
// keeps its earlier value; that only matters when some later statement can
// read it before it is assigned again, and this answers exactly that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dan/state.h"

namespace zarn::dan {

class Liveness {
public:
    // The names asked about are those flagged in `names` (one byte per name
    // index); every other name counts as live everywhere.
    Liveness(const ModuleTables& mod, const Row& names);

    // Whether name n may be read after statement i has run (on any path,
    // a jump of the statement included).
    [[nodiscard]] bool liveAfterStatement(std::size_t i, int n) const;
    // Whether name n may be read after loop `level` (1 .. number of loops,
    // in statement order) has left by any way: its end, a zero-trip DO, a
    // jump, EXIT, RETURN or STOP.
    [[nodiscard]] bool liveAfterLoop(int level, int n);

private:
    using Bits = std::vector<std::uint64_t>;
    struct Node {
        std::vector<std::size_t> next;
        Bits gen, kill;
    };
    bool has(const Bits& b, int n) const;
    void build(const ModuleTables& mod);
    void solve();

    std::vector<int> bit_;            // per name index: its bit, -1 when not asked about
    std::size_t words_ = 0;           // 64-bit words of one set
    std::vector<Node> nodes_;         // statements, then one latch per DO, then the module's end
    std::vector<Bits> liveIn_;
    std::vector<std::size_t> doIndex_;   // per level - 1: the DO statement's index
    std::vector<std::size_t> closeIndex_;  // per level - 1: the statement that closes it
    std::vector<Bits> afterLoop_;     // per level - 1, made at its first question
    std::vector<bool> afterLoopMade_;
};

}  // namespace zarn::dan
