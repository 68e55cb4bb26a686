// The DO loops whose counts a level's time rests on: the loops in its lines
// or in anything they call decide its time per execution; the loops around
// it, in its module or around any call leading to it, how often it runs.
// The scheduler asks this of the loops whose count the program does not
// state (the known-gain rule), and the reports and the pragma copies of the
// loops it marked so in the model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarn {

struct Lev;
struct Mod;
struct Prog;
struct Stat;

class CountReach {
public:
    // Whether a DO statement (with its 0.src line) counts, inside a level
    // and around one.
    using Test = std::function<bool(const Stat* doStat, std::int32_t line)>;

    CountReach(Prog* prog, Test inside, Test around);

    // The lines of the counting DO statements in the lines first..last of
    // a module and in the modules they call, sorted, each once.
    std::vector<std::int32_t> inLines(std::int32_t first, std::int32_t last);
    // The lines of the counting DO statements of `mod` enclosing its lines
    // first..last, and of those around any call leading to `mod`.
    std::vector<std::int32_t> around(const Mod* mod, std::int32_t first, std::int32_t last);
    // Both, for the level of `mod` on the lines first..last.
    std::vector<std::int32_t> of(const Mod* mod, std::int32_t first, std::int32_t last);

private:
    struct Loop {
        std::int32_t line;
        std::int32_t end;
    };

    void calleesOf(const Stat* stat, std::vector<Mod*>& out) const;
    void index();
    void enclosed(const Mod* mod, std::int32_t first, std::int32_t last, std::vector<std::int32_t>& out) const;
    const std::vector<std::int32_t>& calledUnder(const Mod* mod);
    const std::vector<std::int32_t>& inModule(Mod* mod);

    Prog* prog_;
    Test inside_;
    Test around_;
    bool indexed_ = false;
    std::unordered_map<const Mod*, std::vector<std::int32_t>> inModule_;
    std::unordered_map<const Mod*, std::vector<Loop>> loops_;
    std::unordered_map<const Mod*, std::vector<std::pair<const Mod*, std::int32_t>>> sites_;
    std::unordered_map<const Mod*, std::vector<std::int32_t>> calledUnder_;
};

// A level the scheduler kept sequential for want of loop counts the program
// does not state, with the DO lines of the loops it rests on: the levels and
// loops the scheduler flagged (LBFlag_restsOnUnstatedCount,
// LBFlag_countUnstated), in module and tree order.
struct UnstatedLevel {
    Mod* mod;
    Lev* lev;
    std::vector<std::int32_t> loops;
};
std::vector<UnstatedLevel> Prog_unstatedLevels(Prog* prog);

// A loop whose count is guessed carries the program's estimated time when
// its own time is at least this share of the program's; the scheduler flags
// such loops (LBFlag_countCarriesEstimate) when it asks for counts.
inline constexpr double kEstimateShare = 0.1;
// The DO lines of the loops so flagged, in module and line order.
std::vector<std::int32_t> Prog_estimateLoops(Prog* prog);

// A loop made by a jump back: the lines of a module from a label to a GO TO
// (plain or under a logical IF) at or after it that leads there. No DO
// pragma can give its count, and the front end counts one pass through it,
// so every time inside it is counted once however often the program goes
// round. Lines of the joined source.
struct GotoLoop {
    std::int32_t first;  // the labelled statement
    std::int32_t last;   // the GO TO
};
// The module's loops made so, in the order of their jumps.
std::vector<GotoLoop> Prog_gotoLoops(Prog* prog, const Mod* mod);
// The loops made so in other modules that hold a call leading to `mod`,
// directly or through further calls: the time of everything in `mod` is
// counted for one pass through each. In module and jump order, each once.
std::vector<GotoLoop> Prog_gotoLoopsCalling(Prog* prog, const Mod* mod);

// A DO loop as a user finds it: "line 583 in file cg.f: DO K = ROWSTR(J),
// ROWSTR(J+1)-1", the bounds as the program writes them.
std::string Prog_loopText(Prog* prog, std::int32_t doLine);

}  // namespace zarn
