// Pseudolinear segments: a run of linear statements without a branch target
// inside is levelled by the data its statements read and write, so that the
// statements of one level are independent and each level depends only on
// the levels below it. A PARBEGIN block is placed the same way, but the
// user's word replaces the test and the dependences are only reported.
#include "pan/pan.h"
#include "formats/parallel/report_markers.h"
#include "stage/names.h"
#include "stage/progress.h"
#include "stage/source.h"

namespace zarn {

namespace {

// One statement, or a whole DO loop treated as a single statement. weight counts its calls, plus
// one for a loop; an item of weight 0 is placed in a level but gives no reason to run the level in
// parallel.
struct SegmentItem {
    Row in, out;
    std::int32_t weight = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// in and out are the unions over the members, so a new item is tested once against the level
// instead of against each member. weighted counts the members with a weight above 0.
struct Level {
    Row in, out;
    std::vector<std::pair<std::int32_t, std::int32_t>> members;
    int weighted = 0;
};

// Calls f for every name index set in the row, in increasing order.
template <class F>
void forEachName(const Row& row, int from, int to, F f) {
    // Both ends of the range are included. Each pass takes the lowest set bit and clears it: 0x14
    // gives bit 2, then bit 4. The start is rounded down to a byte, so lower bits are skipped
    // singly.
    for (std::size_t byte = static_cast<std::size_t>(from / 8); byte < row.size(); ++byte) {
        std::uint8_t bits = row[byte];
        while (bits != 0) {
            int bit = __builtin_ctz(bits);
            bits = static_cast<std::uint8_t>(bits & (bits - 1));
            int i = static_cast<int>(byte) * 8 + bit;
            if (i < from) continue;
            if (i > to) return;
            f(i);
        }
    }
}

void orInto(Row& target, const Row& source) {
    for (std::size_t i = 0; i < target.size() && i < source.size(); ++i) target[i] |= source[i];
}

// Prints each level as one block of source positions. Levels 0 to top must all exist.
void listMembers(PanState& s, const std::vector<Level>& levels, int top) {
    bool withText = s.opt.text && s.opt.haveFirstFileName;
    for (int l = 0; l <= top; ++l) {
        Pan_listLine(s, "\n%s : ", kParBlockBegin);
        for (const auto& [first, last] : levels[static_cast<std::size_t>(l)].members) {
            long line = 0;
            const char* file = Src_locate(s.source, first, line);
            Pan_listLine(s, "\n  %s(%d)", file != nullptr ? file : "", static_cast<int>(line));
            if (withText) {
                std::string text;
                int n = first;
                // One failed read turns the source text off for the rest of the listing; positions
                // are still printed.
                if (!Src_getline(s.source, s.opt.firstFileName.c_str(), text, n)) {
                    withText = false;
                    continue;
                }
                Pan_listf(s, "\n  %s(%d)| %s", file != nullptr ? file : "", static_cast<int>(line), text.c_str());
            }
        }
        Pan_listLine(s, "\n%s ", kParBlockEnd);
    }
}

// What the record that ended a segment does to an open or opening block.
void blockBookkeeping(PanState& s, int taken) {
    std::int32_t kind = s.rec.type;
    // Its messages name the record that ended the segment.
    s.curStatement = s.rec.start;
    Pan_locate(s, s.rec.start);
    s.curLine = s.rec.oriStart;
    if (kind == pragmaParbegin) {
        // A block opens only when none is open and no PARDO scope is active.
        if (s.blockStart == 0 && s.pardoScope == 0) s.blockStart = s.blockOpen = s.rec.start;
        return;
    }
    if (s.blockOpen == 0) return;
    if (kind == pragmaParend) {
        if (taken == 0) Pan_diag(s, panEmptyPragma);
    } else if (kind == pragmaParOn || kind == pragmaParOff) {
        Pan_diag(s, panParendExpected);
    } else if (taken > 0) {
        // An ordinary record that ends a segment with content leaves the block open. If the next
        // segment then takes nothing, the missing PAREND is reported and the block closed.
        return;
    } else {
        Pan_diag(s, panParendExpected);
    }
    s.blockStart = s.blockOpen = 0;
}

}  // namespace

// Tests one row of a level against one row of an item. In mode 2, for a user's block, dependences
// are reported and the result is 0; otherwise the result is 1 when the two may not share a level.
int Pan_conflict(PanState& s, bool par, const Row& levelRow, const Row& itemRow, int mode) {
    int T = s.T();
    int r = rowsMeet(levelRow, itemRow) ? 1 : 0;
    if (mode == 2 && r) {
        for (std::size_t b = 0; b < levelRow.size() && b < itemRow.size(); ++b) {
            std::uint8_t common = levelRow[b] & itemRow[b];
            for (int bit = 0; bit < 8; ++bit) {
                int i = static_cast<int>(b) * 8 + bit;
                // Names 0 and 1 and the last name, T-1, are not reported as data dependences.
                if (((common >> bit) & 1) && i >= 2 && i <= T - 2) Pan_diag(s, panDependenceDetected, Name_text(i));
            }
        }
    }
    // With parallelism or block analysis off, each test counts as a conflict, so every item lands
    // one level above the one before and the original order is kept.
    if (mode != 2 && (!par || !s.opt.blocks)) r = 1;
    if (r == 0) {
        // Unless the rw option is set, name 0 in either row is enough for a conflict, even when
        // the rows share nothing.
        if (!s.opt.rw && (rowHas(levelRow, 0) || rowHas(itemRow, 0))) r = 1;
        forEachName(itemRow, 2, T - 2, [&](int i) {
            // Two different names may share storage, which a plain comparison of rows misses.
            // Hence each name of the item is checked against the other members of its equivalence
            // group, and then of its alias group, in the level.
            int g = s.m.eqGroup[static_cast<std::size_t>(i)];
            if (g >= 0) {
                const FlagVector& group = s.m.eqMembers[static_cast<std::size_t>(g)];
                forEachName(levelRow, 2, T - 2, [&](int j) {
                    if (j == i || !group[static_cast<std::size_t>(j)]) return;
                    r = 1;
                    if (mode == 2 && j > i) Pan_diag(s, panEquivalence, Name_text(i), Name_text(j));
                });
            }
            int a = s.m.aliasGroup[static_cast<std::size_t>(i)];
            if (a >= 0 && s.m.aliasMembers[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)]) {
                const FlagVector& set = s.m.aliasMembers[static_cast<std::size_t>(a)];
                forEachName(levelRow, 2, T - 2, [&](int j) {
                    if (j == i || !set[static_cast<std::size_t>(j)]) return;
                    r = 1;
                    if (mode == 2 && j > i) Pan_diag(s, panImplicitEquivalence, Name_text(i), Name_text(j));
                });
            }
        });
    }
    return mode == 2 ? 0 : r;
}

// Works in two passes: first it reads records into items until something ends the segment, then it
// places the items in levels and stores the result in the node. A record it does not consume stays
// pending for the caller.
void Pan_segment(PanState& s) {
    s.segmentPar = s.modulePar;
    // The node is appended before any nested loop is analysed, and is kept as an index because
    // later appends may move the nodes.
    std::size_t node = Pan_appendNode(s);
    ++s.lpfDepth;
    Progress_put(progressAction, "Analyzing dependencies");
    int taken = 0;
    std::int64_t total = 0;
    std::vector<SegmentItem> items;

    for (;;) {
        if (!s.pendingRecord) {
            if (taken > 0 && s.loopsToClose > 0) break;
            if (!Pan_readRecord(s)) break;
            std::int32_t kind = s.rec.type;
            if (kind == typeNoStatement || kind == typeNoStatementToo || kind == pragmaData || kind == pragmaPardo ||
                kind == pragmaSeqdo || kind == pragmaDo) {
                // These records carry no rows to read. They count as taken but give no item, so
                // taken can exceed the number of items.
                ++taken;
                continue;
            }
            s.pendingRecord = true;
        }
        std::int32_t kind = s.rec.type;
        // A label may be a branch target, so it must start a new segment. The first record may
        // carry one, and inside a user's block labels do not split.
        if (s.rec.lab1 != 0 && taken > 0 && s.blockOpen == 0) break;
        if (kind == pragmaParbegin || kind == pragmaParend) {
            s.pendingRecord = false;
            break;
        }
        bool endsAfter = false;
        if (kind == pragmaParOn || kind == pragmaParOff) {
            s.pendingRecord = false;
            if (s.modulePar != s.segmentPar) break;
        } else if (Pan_isLinearKind(kind)) {
            s.pendingRecord = false;
            Pan_progressPosition(s);
            SegmentItem item;
            // Both rows must be read for each linear statement, or the rows of later statements
            // would be out of step.
            item.in = Pan_readRow(s, s.io);
            item.out = Pan_readRow(s, s.io);
            Pan_removeEmptyGlobals(s, item.in);
            Pan_removeEmptyGlobals(s, item.out);
            item.weight = s.rec.numCalls;
            item.first = item.last = s.rec.start;
            total += item.weight;
            if (kind == typeDo) {
                bool parBefore = s.modulePar;
                // Analyses the loop, nested ones included, before the item is placed; the item's
                // rows are passed along with it.
                bool jumpsOut = Pan_analyseDoLoop(s, item.in, item.out, item.first);
                ++item.weight;
                ++total;
                // The current record is by now the last one read for the loop, so the item spans
                // from the DO to the loop's end.
                item.last = s.rec.start;
                // A jump out of the loop may skip what follows it.
                if (jumpsOut || s.modulePar != parBefore) endsAfter = true;
            } else if (s.blockOpen != 0) {
                Pan_describeConstruct(s, desUserInstruction, s.R(), item.first, item.in, item.out, 0);
            } else if (item.weight > 0) {
                Pan_describeConstruct(s, desInstruction, s.R(), item.first, item.in, item.out, 0);
            }
            items.push_back(std::move(item));
        } else if (!isPragmaRange(kind)) {
            break;  // stays pending for the walker
        } else {
            s.pendingRecord = false;
            if (s.blockOpen != 0) Pan_diag(s, panMisplacedPragma);
        }
        ++taken;
        // A statement that ends enclosing loops must be the last of the segment, since what
        // follows lies outside them.
        if (endsAfter || s.loopsToClose > 0) break;
    }

    if (taken == 0) {
        blockBookkeeping(s, taken);
    } else {
        if (taken == 1 && s.blockOpen != 0) {
            long line = 0;
            const char* file = Src_locate(s.source, s.blockOpen, line);
            Msg_diag(line, file != nullptr ? file : "", panPragmaNeverUsed);
        }
        // With no call and no loop there is nothing worth running in parallel, so levels are
        // worked out only for a user's block.
        if (total != 0 || s.blockOpen != 0) {
            if (taken > 30) Progress_put(progressAction, "Analyzing  concurrency");
            int mode = s.blockOpen != 0 ? 2 : 0;
            std::vector<Level> levels;
            int top = 0;
            for (std::size_t n = 0; n < items.size(); ++n) {
                SegmentItem& item = items[n];
                s.curStatement = item.first;
                Pan_locate(s, item.first);
                int level = 0;
                if (n > 0) {
                    int conflicting = -1;
                    // Searches downwards, so the first hit is the highest level the item depends
                    // on, and the item goes just above it. If the second item reads what the first
                    // writes and the third touches neither, they get levels 0, 1 and 0.
                    for (int l = top; l >= 0; --l) {
                        const Level& L = levels[static_cast<std::size_t>(l)];
                        // Three cases conflict: the item writes what the level reads, reads what
                        // it writes, or writes what it writes. Two reads of the same name may
                        // share a level.
                        if (Pan_conflict(s, s.segmentPar, L.in, item.out, mode) ||
                            Pan_conflict(s, s.segmentPar, L.out, item.in, mode) ||
                            Pan_conflict(s, s.segmentPar, L.out, item.out, mode)) {
                            conflicting = l;
                            break;
                        }
                    }
                    if (conflicting >= 0) {
                        level = conflicting + 1;
                        if (level > top) ++top;
                    }
                }
                // A weighted item moves up to the first level below top that already holds one, to
                // gather parallel work. This keeps the order valid, since no level above the
                // highest conflicting one conflicts with the item.
                if (item.weight > 0)
                    for (int k = level; k < top; ++k)
                        if (k < static_cast<int>(levels.size()) && levels[static_cast<std::size_t>(k)].weighted > 0) {
                            level = k;
                            break;
                        }
                while (static_cast<int>(levels.size()) <= level)
                    levels.push_back(Level{Row(static_cast<std::size_t>(s.P()), 0), Row(static_cast<std::size_t>(s.P()), 0), {}, 0});
                Level& L = levels[static_cast<std::size_t>(level)];
                orInto(L.in, item.in);
                orInto(L.out, item.out);
                if (item.weight > 0) ++L.weighted;
                L.members.emplace_back(item.first, item.last);
            }
            // A block may hold records but no items; level 0 must still exist for the loops below.
            while (static_cast<int>(levels.size()) <= top)
                levels.push_back(Level{Row(static_cast<std::size_t>(s.P()), 0), Row(static_cast<std::size_t>(s.P()), 0), {}, 0});
            int maxW = 0;
            for (const Level& L : levels)
                if (L.weighted > maxW) maxW = L.weighted;
            if (maxW > 0 || s.blockOpen != 0) {
                std::vector<std::int32_t>& values = s.lpfNodes[node].values;
                values.clear();
                for (int l = 0; l <= top; ++l) {
                    const Level& L = levels[static_cast<std::size_t>(l)];
                    // Each level is stored as its member count followed by a first and last
                    // statement for each member.
                    values.push_back(static_cast<std::int32_t>(L.members.size()));
                    for (const auto& [first, last] : L.members) {
                        values.push_back(first);
                        values.push_back(last);
                    }
                }
                // Pads with zeros to a size based on the records taken: 3 records, 2 items and 2
                // levels fill 6 values, and the list becomes 2 * 3 + 2 = 8 long. Every item counts
                // as taken, so nothing is cut off.
                values.resize(static_cast<std::size_t>(2 * taken + top + 1), 0);
            }
            // Parallel work needs two weighted items in one level; a user's block is listed
            // regardless.
            if (maxW > 1 || s.blockOpen != 0) {
                if (s.opt.infoBlocks) listMembers(s, levels, top);
                Pan_listf(s, "\n%s", std::string(72, '-').c_str());
            }
        }
        // Must follow the placing and listing, which still test blockOpen, because this call may
        // clear it.
        blockBookkeeping(s, taken);
    }
    s.segmentPar = s.modulePar;
    --s.lpfDepth;
}

}  // namespace zarn
