// DO-loop levels of a module. Counts are computed in 64 bits; a count that
// does not fit in 32 bits is unknown and takes the path of a loop whose
// bounds are not numbers. A DO WHILE loop (its variable is the control
// pseudo-name) is a loop of unknown count that ends by its condition: it is
// entered like a loop that a jump leaves, its condition's names are used by
// every iteration, and no increment in it is an induction of the loop.
#include "dan/levels/loops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "dan/levels/labels.h"
#include "dan/program/messages.h"
#include "dan/levels/recurrences.h"
#include "dan/levels/sections.h"
#include "formats/data/packed_rows.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/tokenizer.h"

namespace zarn::dan {

namespace {

constexpr std::int32_t pseudoLabelBase = 100000;

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

[[noreturn]] void allocationFault(const Dan& d) {
    danSystem(d, systemAllocationFault);
}

bool isNumber(std::int32_t v) { return v != kNotConstant; }

std::int64_t roundHalfUp(double x) { return static_cast<std::int64_t>(std::floor(x + 0.5)); }

// The symbolic count of loop L from its linear forms (N .. N+9 runs 10
// times), when start and end share a variable and the step is a constant.
std::optional<std::int32_t> symbolicCount(const Dan& d, int loop) {
    const LoopBounds& b = d.mod.loops[at(loop)].linear;
    if (b.lowForm.base == kNoName || b.lowForm.base != b.upForm.base || b.lowForm.base == 0) return std::nullopt;
    if (b.stepForm.base != 0 || b.stepForm.offset == 0) return std::nullopt;
    return Loop_tripCount(b.lowForm.offset, b.upForm.offset, b.stepForm.offset);
}

// An iteration that needs the value the last one computed cannot start
// before it: the processor overlaps nothing, and each operation costs its
// latency instead of the throughput the profile's figures measure. A random
// number generator's step (x = f(x) through a product, a truncation and a
// difference) runs 6 to 7 times slower than the sum of its operations.
constexpr double chainLatencyFactor = 6.0;

// Whether no statement from line `first` to line `last` calls anything.
bool callsNothing(const Dan& d, std::int32_t first, std::int32_t last) {
    const auto& statements = d.mod.statements;
    auto s = std::lower_bound(statements.begin(), statements.end(), first,
                              [](const InsRecord& r, std::int32_t line) { return r.start < line; });
    for (; s != statements.end() && s->start <= last; ++s)
        if (s->numCalls > 0) return false;
    return true;
}

// Whether the loop is an innermost loop of plain statements (no loop, no
// call in its body) that reads a scalar before it assigns it, other than
// its reductions and inductions (one addition or product a step, which the
// processor overlaps with the rest of the body) and running maxima and
// minima (one comparison a step): each iteration then waits for the last
// one. A body with loops or calls has more to overlap, and
// there a scalar that a jump or a call leaves unsure is no sign of a chain.
bool carriesChain(const Dan& d, int loop) {
    const auto& cells = d.lev.recCells[at(loop)];
    if (cells.empty() || d.lev.levelCount != loop) return false;
    // The body's statements in order, as their USE and MOD rows: a scalar
    // whose first statement reads it (x = f(x) included) carries a value
    // from the last iteration; one a statement assigns first (in a branch
    // too) does not.
    const std::vector<std::uint8_t>& rows = d.walk.statementRows.data();
    const std::size_t width = packedRowBytes(d.mod.N);
    auto member = [&](std::size_t row, int n) { return (rows[row + at(n) / 8] >> (n % 8) & 1) != 0; };
    std::vector<std::uint8_t> seen(at(d.mod.N), 0), readFirst(at(d.mod.N), 0);
    for (std::size_t row = d.lev.loopInfo[at(loop)].firstRowByte; width > 0 && row + 2 * width <= rows.size();
         row += 2 * width)
        for (int n = d.mod.G; n <= d.mod.lastOwnName(); ++n) {
            if (seen[at(n)] != 0) continue;
            const bool used = member(row, n), changed = member(row + width, n);
            if (used || changed) seen[at(n)] = 1;
            if (used) readFirst[at(n)] = 1;
        }
    const std::int32_t first = d.lev.loopInfo[at(loop)].startLine, last = d.walk.ins.start;
    // A running largest or smallest value (`D = MAX(D, ABS(U(I) - W(I)))`)
    // waits only for one comparison a step, as a sum waits for one addition.
    auto extremum = [&](int n) {
        return d.prog.known && at(n - d.mod.G) < d.mod.locNames.size() &&
               d.prog.known->onlyExtremum(d.mod.number, first + 1, last, d.mod.locNames[at(n - d.mod.G)]);
    };
    bool carried = false;
    for (int n = d.mod.G; n <= d.mod.lastOwnName() && !carried; ++n) {
        if (Levels_isArray(d, n) || at(n - d.mod.G) >= cells.size()) continue;
        carried = readFirst[at(n)] != 0 && d.lev.modRows[at(loop)][at(n)] != 0 &&
                  cells[at(n - d.mod.G)].kind == recNone && !extremum(n);
    }
    return carried && callsNothing(d, first, last);
}

// Whether the loop is an innermost loop of plain statements that carries a
// floating-point sum or product (`S = S + A(K)*P(IDX(K))`): each step's
// addition waits for the last one's result, so an iteration cannot take
// less than that addition's latency, about chainLatencyFactor times its
// cost (this machine: 1.2 ns for a DOUBLE PRECISION addition in such a
// chain, 0.2 ns over independent operands), however little else the body
// does. A body with more work overlaps the wait; the larger time holds.
bool carriesFloatingSum(const Dan& d, int loop) {
    const auto& cells = d.lev.recCells[at(loop)];
    if (cells.empty() || d.lev.levelCount != loop) return false;
    auto floating = [](std::int32_t code) {
        const std::int32_t n = -code;
        return (n >= typeNumberReal && n <= typeNumberDoubleComplex) || (n >= typeNumberReal4 && n <= kLastTypeNumber);
    };
    bool sum = false;
    for (int n = d.mod.G; n <= d.mod.lastOwnName() && !sum; ++n) {
        if (Levels_isArray(d, n) || at(n - d.mod.G) >= cells.size() || at(n) >= d.mod.nameTypes.size()) continue;
        const std::uint8_t kind = cells[at(n - d.mod.G)].kind;
        sum = (kind == recAdditive || kind == recProduct) && d.lev.modRows[at(loop)][at(n)] != 0 &&
              floating(d.mod.nameTypes[at(n)]);
    }
    return sum && callsNothing(d, d.lev.loopInfo[at(loop)].startLine, d.walk.ins.start);
}

// Counts that halve or double. The stages of a fast Fourier transform run
// a loop whose body halves one inner bound and doubles another each time
// (`LI = LI / 2`, `LK = LJ`, `LJ = 2 * LK`). With those bounds unknown, the
// estimate (the mean array extent, or an array's extent) stands for each
// count as if it held on every iteration; over such a loop the inner counts
// run from 1 to their largest instead, so an inner loop whose bound an
// enclosing loop halves or doubles counts the geometric mean of that range,
// the square root of the estimate (a halved bound times a doubled one gives
// the estimate back, as the real product does), and the loop that halves or
// doubles a bound S times an iteration runs log2 of the estimate over S
// times: more iterations would take the bound past every extent. Times only,
// never data: an estimate that is wrong costs speed, never an answer.
std::int32_t geometricCount(const Dan& d, int loop, std::int32_t estimate) {
    if (!d.prog.known || estimate <= 1) return estimate;
    const KnownValues& known = *d.prog.known;
    const DoLoop& l = d.mod.loops[at(loop)];
    for (int depth = d.lev.loopDepth - 1; depth >= 1; --depth) {
        const LoopInfo& outer = d.lev.loopInfo[at(d.lev.stackLevel[at(depth)])];
        for (std::size_t i = 0; i < 2; ++i)
            if (known.scalings(d.mod.number, outer.startLine + 1, outer.endLine, l.record.texts[i]) > 0)
                return static_cast<std::int32_t>(std::max<std::int64_t>(1, roundHalfUp(std::sqrt(estimate))));
    }
    const LoopInfo& info = d.lev.loopInfo[at(loop)];
    int most = 0;
    for (int inner = loop + 1; inner <= d.lev.levelCount; ++inner)
        for (std::size_t i = 0; i < 2; ++i)
            most = std::max(most, known.scalings(d.mod.number, info.startLine + 1, info.endLine,
                                                 d.mod.loops[at(inner)].record.texts[i]));
    if (most == 0) return estimate;
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, roundHalfUp(std::log2(estimate) / most)));
}

void orRow(Row& target, const Row& source) {
    for (std::size_t i = 0; i < target.size() && i < source.size(); ++i) target[i] |= source[i];
}

}  // namespace

std::optional<std::int32_t> Loop_tripCount(std::int64_t start, std::int64_t end, std::int64_t step) {
    if (step == 0) return std::nullopt;
    std::int64_t c = (end - start + step) / step;
    if (c < std::numeric_limits<std::int32_t>::min() || c > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(c);
}

bool Loop_isWhile(const Dan& d, int loop) {
    return loop >= 1 && loop <= d.lev.nloops && d.mod.loops[at(loop)].var == Levels_control(d);
}

void Loop_enter(Dan& d, int blockDepth) {
    if (d.lev.swap != nullptr) d.lev.swap->loopEntry(d.lev.curLevel);
    if (d.lev.levelCount + 1 > d.lev.nloops) allocationFault(d);
    d.lev.loopDepth += 1;
    d.lev.levelCount += 1;
    const int l = d.lev.curLevel = d.lev.levelCount;
    const std::size_t n = at(d.mod.N);
    if (!d.lev.useRows[at(l)].empty()) allocationFault(d);
    if ((d.opt.optLevel >= 1)) d.lev.recCells[at(l)].assign(at(d.mod.L), RecCell());
    d.lev.useRows[at(l)].assign(n, 0);
    d.lev.modRows[at(l)].assign(n, 0);
    d.lev.levelUseSave[at(l)] = d.lev.useRows[at(d.lev.S())];
    d.lev.levelModSave[at(l)] = d.lev.modRows[at(d.lev.S())];

    const InsRecord& ins = d.walk.ins;
    LoopInfo& info = d.lev.loopInfo[at(l)];
    info.startLine = ins.start;
    info.endLine = Label_line(d, ins.lab2 == -1 ? ins.start + pseudoLabelBase : ins.lab2);
    info.reachLine = info.startLine;
    info.exitTime = 0;
    info.onceLevels.clear();
    info.onceRecords.clear();
    info.firstRowByte = d.walk.statementRows.size();
    if (d.mod.maxSections > 0) d.lev.useSections[at(l)].present = d.lev.modSections[at(l)].present = true;

    d.lev.stackLabel[at(d.lev.loopDepth)] = d.mod.loops[at(l)].record.label;
    d.lev.stackLevel[at(d.lev.loopDepth)] = l;
    d.lev.stackVar[at(d.lev.loopDepth)] = d.mod.loops[at(l)].var;
    d.lev.stackBlock[at(d.lev.loopDepth)] = blockDepth;

    Times& times = d.lev.levelTimes[at(l)];
    times.balance = times.time = 0.0;
    times.numIters = -1;

    if (Loop_isWhile(d, l)) {
        // The condition is evaluated before every iteration, and the loop
        // ends by it: a loop that may end early, never a parallel one.
        info.exitFlag = true;
        const Row& condition = d.lev.levelUseSave[at(l)];
        for (int k = 0; k < Levels_control(d); ++k) {
            if (condition[at(k)] == 0) continue;
            d.lev.useRows[at(l)][at(k)] = 1;
            if (!Levels_isArray(d, k)) continue;
            // Its subscripts are not kept: the whole array counts as read.
            auto& use = d.lev.useSections[at(l)].sections;
            if (Sec_findUse(d, l, k) >= 0) continue;
            ArraySection s;
            s.array = k;
            const std::size_t dims = at(d.mod.numDims[at(k)]);
            s.desc.assign(dims, 1);
            s.low.assign(dims, 0);
            s.up.assign(dims, 0);
            use.push_back(std::move(s));
        }
    }
}

namespace {

// The tokens of a text, each as its code and its text.
std::vector<std::pair<int, std::string>> tokens(std::string_view text) {
    std::vector<std::pair<int, std::string>> out;
    Tok_setText(text, 0);
    std::string token;
    for (int code; (code = Tok_next(token)) != tokEnd;) out.emplace_back(code, token);
    return out;
}

// The name X of bounds X(s) and X(s+1)-1, kNoName for other bounds: the
// loop walks one row of a row pointer list.
std::int32_t rowPointerName(std::string_view startText, std::string_view endText) {
    const auto start = tokens(startText);
    const auto end = tokens(endText);
    // X ( s ) against X ( s + 1 ) - 1
    if (start.size() < 4 || end.size() != start.size() + 4 || start[0].first <= 0) return kNoName;
    if (start[1].second != "(" || start.back().second != ")") return kNoName;
    for (std::size_t i = 0; i + 1 < start.size(); ++i)
        if (end[i] != start[i]) return kNoName;
    const std::size_t n = start.size() - 1;
    const std::pair<int, std::string> plus{tokOperator, "+"}, one{tokInteger, "1"}, close{tokOperator, ")"},
        minus{tokOperator, "-"};
    if (end[n] != plus || end[n + 1] != one || end[n + 2] != close || end[n + 3] != minus || end[n + 4] != one)
        return kNoName;
    return start[0].first;
}

// The rows of the row pointer list a loop walks one row of (a step of 1, X
// a one-dimensional INTEGER array of R+1 elements: R rows). Empty otherwise.
std::optional<std::int64_t> rowPointerRows(const Dan& d, int loop) {
    const DoLoop& l = d.mod.loops[at(loop)];
    const std::int32_t x = l.linear.rowPointer;
    if (l.record.step() != 1 || x <= 0 || x >= d.mod.N) return std::nullopt;
    if (!d.mod.isArr[at(x)] || d.mod.numDims[at(x)] != 1 || d.mod.nameTypes[at(x)] != typeCodeOf(typeNumberInteger))
        return std::nullopt;
    std::int64_t elements = 0;
    const DimBounds& bounds = d.mod.dimBounds[at(x)][0];
    if (isNumber(bounds.lower) && isNumber(bounds.upper)) {
        elements = static_cast<std::int64_t>(bounds.upper) - bounds.lower + 1;
    } else {
        const std::int64_t length = d.prog.nameLengths[at(d.mod.number)][at(x)];
        const std::int64_t size = Type_size(d.mod.nameTypes[at(x)]);
        if (length > 0 && size > 0) elements = length / size;
    }
    if (elements < 2) return std::nullopt;
    return elements - 1;
}

}  // namespace

std::int32_t Loop_count(const Dan& d, int loop) {
    const std::int32_t start = d.mod.loops[at(loop)].record.start(), end = d.mod.loops[at(loop)].record.end(),
                       step = d.mod.loops[at(loop)].record.step();
    std::optional<std::int32_t> c;
    if (isNumber(start) && isNumber(end) && isNumber(step) && step != 0) c = Loop_tripCount(start, end, step);
    if (!c) c = symbolicCount(d, loop);
    std::int32_t count = c.value_or(d.opt.minOneTrip);
    return std::max(count, d.opt.minOneTrip);
}

std::int32_t Loop_boundsCount(Dan& d, int loop, std::int32_t var) {
    const std::int64_t m = roundHalfUp(d.prog.meanExtent);
    std::int64_t r = kNotConstant;
    std::vector<std::int32_t> flagged;
    // The fewest elements along the loop's variable of the arrays it subscripts.
    std::int64_t along = std::numeric_limits<std::int64_t>::max();
    for (auto* list : {&d.lev.useSections[at(loop)].sections, &d.lev.modSections[at(loop)].sections}) {
        for (ArraySection& s : *list) {
            const std::int32_t a = s.array;
            for (std::size_t j = 0; j < s.desc.size(); ++j) {
                if (s.desc[j] != var) continue;
                const std::int64_t spread = static_cast<std::int64_t>(s.up[j]) - s.low[j];
                const DimBounds& bounds = d.mod.dimBounds[at(a)][j];
                std::int64_t c;
                if (isNumber(bounds.lower) && isNumber(bounds.upper)) {
                    c = static_cast<std::int64_t>(bounds.upper) - bounds.lower - spread + 1;
                    along = std::min(along, c);
                } else {
                    const std::int64_t length = d.prog.nameLengths[at(d.mod.number)][at(a)];
                    const std::int64_t size = Type_size(d.mod.nameTypes[at(a)]);
                    if (length <= 0 || size == 0) {
                        c = 1;
                    } else {
                        const std::int64_t e = length / size;
                        const double root = std::pow(static_cast<double>(e), 1.0 / d.mod.numDims[at(a)]);
                        c = std::min({m, e - spread, roundHalfUp(root)});
                        if (d.mod.numDims[at(a)] == 1) along = std::min(along, e - spread);
                    }
                }
                if (c <= 0) {
                    // The subscripts run outside the declared extent.
                    if (d.prog.nameLengths[at(d.mod.number)][at(a)] != 0)
                        for (std::size_t k = j; k < s.desc.size(); ++k) s.desc[k] = 1;
                    if (std::find(flagged.begin(), flagged.end(), a) == flagged.end()) flagged.push_back(a);
                    c = m;
                }
                r = std::min(r, c);
            }
        }
    }
    if (r == kNotConstant) r = m;
    // A loop over one row of a row pointer list (compressed sparse rows):
    // the counts of all rows add up to the elements the rows hold, which
    // the arrays the loop subscripts hold at most, so a row has on average
    // at most those elements over the rows. The mean extent alone took a
    // sparse matrix-vector product's rows for rows of a dense matrix.
    if (along > 0 && along != std::numeric_limits<std::int64_t>::max())
        if (std::optional<std::int64_t> rows = rowPointerRows(d, loop)) {
            const std::int64_t perRow = roundHalfUp(static_cast<double>(along) / static_cast<double>(*rows));
            r = std::min(r, std::max<std::int64_t>(1, perRow));
        }
    std::sort(flagged.begin(), flagged.end());
    for (std::int32_t a : flagged)
        danMessage(d, DanMessage::PossibleSubscriptViolation, Name_text(a));
    if (std::optional<std::int32_t> s = symbolicCount(d, loop)) r = std::max(*s, d.opt.minOneTrip);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::int32_t> Loop_knownCount(const Dan& d, int loop) {
    if (!d.prog.known) return std::nullopt;
    const DoLoop& l = d.mod.loops[at(loop)];
    std::array<std::optional<std::int64_t>, 3> v;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::int32_t given = l.record.values[i];
        if (isNumber(given)) v[i] = given;
        else if (i == 2 && l.record.texts[2].empty()) v[i] = 1;
        else v[i] = d.prog.known->evaluate(d.mod.number, l.record.texts[i]);
        if (!v[i] || *v[i] < std::numeric_limits<std::int32_t>::min() || *v[i] > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return Loop_tripCount(*v[0], *v[1], *v[2]);
}

std::int32_t Loop_exitCount(Dan& d, int loop) {
    const std::int32_t start = d.mod.loops[at(loop)].record.start(), end = d.mod.loops[at(loop)].record.end(),
                       step = d.mod.loops[at(loop)].record.step();
    std::optional<std::int32_t> b;
    if (isNumber(start) && isNumber(end) && isNumber(step) && step != 0) b = Loop_tripCount(start, end, step);
    std::int32_t count = b ? *b : Loop_boundsCount(d, loop, d.mod.loops[at(loop)].var);
    // Bounds that are no constants here may still be known when the program
    // is compiled: their count replaces the estimate (whose section checks
    // above still run), and the scheduler learns that it may trust it.
    if (!b && !Loop_isWhile(d, loop)) {
        if (std::optional<std::int32_t> known = Loop_knownCount(d, loop)) {
            count = std::max(*known, d.opt.minOneTrip);
            d.prog.knownCounts.push_back({d.lev.loopInfo[at(loop)].startLine, count});
        } else {
            count = geometricCount(d, loop, count);
        }
    }
    if (d.lev.loopInfo[at(loop)].exitFlag) count /= 2;
    return std::max(count, 1);
}

void Loop_exit(Dan& d, int depth, const DeadAfterLoop& deadAfter) {
    Levels_reportPosition(d);
    const int l = d.lev.curLevel;
    const int e = d.lev.stackLevel[at(d.lev.loopDepth - 1)];
    d.lev.curLevel = e;
    if (d.lev.swap != nullptr) d.lev.swap->inAll(e);
    auto& def = d.walk.defRows;
    const std::size_t n = at(d.mod.N);

    if ((d.opt.optLevel >= 1)) {
        Sec_inductionMods(d, e, l);
        // A loop that may end early does not run its increments a known
        // number of times: no closed form may leave it.
        if (d.lev.loopInfo[at(l)].exitFlag) Rec_downgradeInductions(d, l);
        Rec_exitLevel(d, l);
    }
    Sec_killVariant(d, l, depth);
    for (int a = d.mod.G; a < d.mod.N; ++a) {
        if (!Levels_isArray(d, a)) continue;
        if (d.lev.modRows[at(e)][at(a)] != 0 && def[at(depth)][at(a)] == 0 &&
            (def[at(depth + 1)][at(a)] == 0 || d.lev.loopInfo[at(e)].reachLine > d.lev.loopInfo[at(l)].startLine) &&
            !(e > 0 && deadAfter && deadAfter(a, e)))
            Sec_modAlsoUse(d, e, a);
    }
    const std::int32_t v = d.lev.stackVar[at(d.lev.loopDepth)];
    if (v >= 0 && at(v) < n) d.lev.useRows[at(l)][at(v)] = 0;
    const std::int32_t c = Loop_count(d, l);
    if (c < 1) std::fill(def[at(depth + 1)].begin(), def[at(depth + 1)].end(), 0);

    auto foldRows = [&] {
        for (std::size_t k = 0; k < n; ++k) {
            if (d.lev.useRows[at(l)][k] == 0) continue;
            const bool sure = def[at(depth)][k] != 0 &&
                              (!Levels_isArray(d, static_cast<std::int64_t>(k)) ||
                               Sec_modCoversUse(d, e, l, static_cast<std::int32_t>(k)) == 1);
            if (!sure) d.lev.useRows[at(e)][k] = 1;
        }
        orRow(d.lev.modRows[at(e)], d.lev.modRows[at(l)]);
        // A jump out of the inner loop that lands inside the enclosing loop
        // (so far the enclosing loop has no exit of its own) ends the inner
        // loop only: each iteration of the enclosing loop still runs from its
        // top to its end, so the jump is no reason to keep it sequential.
        const int control = d.mod.N - 1;
        if (e > 0 && d.mod.hasControl && !d.lev.loopInfo[at(e)].exitFlag) d.lev.modRows[at(e)][at(control)] = 0;
    };
    foldRows();

    std::int32_t b = Loop_exitCount(d, l);
    const double loopIter = Profile_params().LOOP_ITER;
    auto& sumTime = d.walk.sumTime;
    auto& minTime = d.walk.minTime;
    Times& times = d.lev.levelTimes[at(l)];
    if (times.numIters == -1)
        times.numIters = b;
    else
        b = times.numIters;
    sumTime[at(depth + 1)] += loopIter;
    if (carriesChain(d, l)) {
        sumTime[at(depth + 1)] *= chainLatencyFactor;
        minTime[at(depth + 1)] *= chainLatencyFactor;
    } else if (carriesFloatingSum(d, l)) {
        const double latency = chainLatencyFactor * Profile_params().R8_ADD;
        sumTime[at(depth + 1)] = std::max(sumTime[at(depth + 1)], latency);
    }
    // The branches that end by leaving the loop run once per execution of
    // it: spread over its iterations, so that the level's time per
    // iteration times its count is what the loop costs.
    const LoopInfo& info = d.lev.loopInfo[at(l)];
    const double once = 1.0 / std::max(b, 1);
    sumTime[at(depth + 1)] += info.exitTime / std::max(b, 1);
    for (int k : info.onceLevels) d.lev.levelTimes[at(k)].numReps *= once;
    for (const auto& [begin, end] : info.onceRecords)
        for (std::size_t r = begin; r + kTimesRecordSize <= end; r += kTimesRecordSize)
            scaleTimesRecordReps(d.walk.timeRecords, r, once);
    times.time = sumTime[at(depth + 1)];
    sumTime[at(depth)] += d.walk.levelReps[at(e)] * (static_cast<double>(b) * sumTime[at(depth + 1)]);
    minTime[at(depth + 1)] += loopIter;
    times.balance = minTime[at(depth + 1)];
    minTime[at(depth)] += static_cast<double>(c) * minTime[at(depth + 1)];
    if (minTime[at(depth)] > sumTime[at(depth)]) sumTime[at(depth)] = minTime[at(depth)];

    Sec_foldLoop(d, l, e, depth);
    foldRows();
    Sec_unknownModsUsed(d, l, depth);
    if ((d.opt.optLevel >= 1)) Rec_finishLevel(d, l);
    if (d.lev.swap != nullptr) d.lev.swap->out(l);
    d.lev.loopDepth -= 1;
    if (d.lev.swap != nullptr) d.lev.swap->memCheck();
}

LinearForm Lin_parse(const Dan& d, std::string_view text) {
    const LinearForm none;
    Tok_setText(text, 0);
    std::string token, lastOperator;
    std::int64_t sign = 1, value = 0;
    int integers = 0, names = 0, tokens = 0;
    std::int32_t base = 0;
    for (int code; (code = Tok_next(token)) != tokEnd;) {
        ++tokens;
        if (code == tokOperator) {
            lastOperator = token;
            if (token != "-" && token != "+") return none;
        } else if (code == tokInteger) {
            if (++integers > 1) return none;
            if (lastOperator == "+") sign = 1;
            if (lastOperator == "-") sign = -1;
            value = 0;
            for (char ch : token) {
                value = value * 10 + (ch - '0');
                if (value > std::numeric_limits<std::int32_t>::max()) return none;
            }
        } else if (code >= 0) {
            const bool local = code >= d.mod.G && code <= d.mod.N - 2;
            if (!local || d.mod.nameTypes[at(code)] != typeCodeOf(typeNumberInteger) || ++names > 1) return none;
            if (!lastOperator.empty() && lastOperator != "+") return none;
            base = code;
        } else {
            return none;
        }
    }
    if (tokens == 0) return none;
    return {base, static_cast<std::int32_t>(sign * value)};
}

void Loop_parseTexts(Dan& d, int loop) {
    DoLoop& l = d.mod.loops[at(loop)];
    LoopBounds& b = l.linear;
    b.lowForm = Lin_parse(d, l.record.startText());
    b.upForm = Lin_parse(d, l.record.endText());
    b.stepForm = Lin_parse(d, l.record.stepText());
    if (b.stepForm.base == kNoName) b.stepForm.offset = 0;
    b.rowPointer = rowPointerName(l.record.startText(), l.record.endText());
}

}  // namespace zarn::dan
