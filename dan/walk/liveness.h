// Which plain local scalars and arrays a module may still read after a
// point of its statement list. A scalar that a loop or a logical IF may
// leave unassigned keeps its earlier value (an array, the elements it
// leaves); that only matters when some later statement can read it before
// it is assigned again (an array: wholly, by a call), and this answers
// exactly that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "dan/state.h"

namespace zarn::dan {

// What a called routine does with the value passed at one argument position,
// as far as a plain scalar or a plain local array passed there whole is
// concerned.
enum class ArgumentUse : std::uint8_t {
    Reads,     // may read the value passed in (also: nothing is known)
    Ignores,   // never reads it; may or may not assign it
    Replaces,  // never reads it and assigns it on every way through the routine
};
// The uses of callee `callee` (a global name index) called by statement
// `statement`, one per position of `passed`: the name index passed whole
// there, 0 for anything else.
using CalleeArguments =
    std::function<std::vector<ArgumentUse>(int callee, std::size_t statement, const std::vector<int>& passed)>;

class Liveness {
public:
    // The names asked about are those flagged in `names` (one byte per name
    // index); every other name counts as live everywhere. Without
    // `arguments`, every argument of a call counts as read.
    Liveness(const ModuleTables& mod, const Row& names, const CalleeArguments& arguments = {});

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
    static void mark(Bits& set, int b);
    // The bit of a NameId word, -1 for a name not asked about.
    int bitOf(const ModuleTables& mod, std::int32_t word) const;
    bool callGroups(const ModuleTables& mod, const CalleeArguments& arguments, std::size_t statement,
                    const std::vector<std::int32_t>& words, std::size_t p, Node& node) const;
    bool has(const Bits& b, int n) const;
    void build(const ModuleTables& mod, const CalleeArguments& arguments);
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
