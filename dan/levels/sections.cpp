// Array sections of the levels of a module. A list holds at most one section
// per array, in insertion order. Arithmetic on offsets and loop bounds runs
// in 64 bits; a result that leaves the 32-bit range makes the dimension
// unknown rather than wrapping into a smaller range.
#include "dan/levels/sections.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "dan/program/messages.h"
#include "formats/data/section_list.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/statement_names_record.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "stage/names.h"

namespace zarn::dan {

namespace {

using std::size_t;

size_t at(std::int64_t i) { return static_cast<size_t>(i); }

[[noreturn]] void internal(const Dan& d) {
    danSystem(d, systemInternal);
}
[[noreturn]] void allocationFault(const Dan& d) {
    danSystem(d, systemAllocationFault);
}
[[noreturn]] void databaseError(const Dan& d) { danDatabaseError(d); }

bool fits(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The USE and MOD lists of a level, which exist together or not at all.
struct Lists {
    std::vector<ArraySection>& use;
    std::vector<ArraySection>& mod;
};
struct ConstLists {
    const std::vector<ArraySection>& use;
    const std::vector<ArraySection>& mod;
};

bool present(const Dan& d, int level) {
    return level >= 0 && level < static_cast<int>(d.lev.useSections.size()) &&
           d.lev.useSections[at(level)].present && d.lev.modSections[at(level)].present;
}
Lists listsOf(Dan& d, int level) {
    if (!present(d, level)) internal(d);
    return {d.lev.useSections[at(level)].sections, d.lev.modSections[at(level)].sections};
}
std::optional<ConstLists> listsIf(const Dan& d, int level) {
    if (!present(d, level)) return std::nullopt;
    return ConstLists{d.lev.useSections[at(level)].sections, d.lev.modSections[at(level)].sections};
}

int find(const std::vector<ArraySection>& list, std::int32_t array) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].array == array) return static_cast<int>(i);
    return -1;
}
const ArraySection* findIn(const Dan& d, int level, std::int32_t array, bool use) {
    const auto lists = listsIf(d, level);
    if (!lists) return nullptr;
    const auto& list = use ? lists->use : lists->mod;
    int k = find(list, array);
    return k < 0 ? nullptr : &list[at(k)];
}

int dims(const Dan& d, std::int32_t array) { return d.mod.numDims[at(array)]; }

// Appends a section to a list, which never holds more sections than the
// module has arrays.
ArraySection& append(Dan& d, std::vector<ArraySection>& list, std::int32_t array) {
    if (static_cast<int>(list.size()) >= d.mod.maxSections) allocationFault(d);
    if (!Levels_isArray(d, array)) internal(d);
    ArraySection s;
    s.array = array;
    size_t dim = at(dims(d, array));
    s.desc.assign(dim, kSectionWhole);
    s.low.assign(dim, 0);
    s.up.assign(dim, 0);
    list.push_back(std::move(s));
    return list.back();
}

std::int32_t loopStep(const Dan& d, std::int32_t desc) { return d.mod.loops[at(-desc)].record.step(); }
bool loopDescriptor(const Dan& d, std::int32_t desc) {
    return desc < 0 && -static_cast<std::int64_t>(desc) <= d.lev.nloops;
}

// The loop whose range holds a read subscript: the innermost running loop
// whose variable it is, or the loop a -k descriptor names; 0 when there is
// none. The variable of an upward loop of constant step stays between the
// start and the last value; any other loop gives nothing.
int rangeLoop(const Dan& d, std::int32_t desc) {
    int loop = 0;
    if (loopDescriptor(d, desc)) {
        loop = -desc;
    } else if (desc != kSectionConstant && desc != kSectionWhole) {
        for (int depth = d.lev.loopDepth; depth > 0 && loop == 0; --depth)
            if (d.lev.stackVar[at(depth)] == desc) loop = d.lev.stackLevel[at(depth)];
    }
    if (loop <= 0 || loop > d.lev.nloops) return 0;
    const std::int32_t step = loopStep(d, -loop);
    return step == kNotConstant || step <= 0 ? 0 : loop;
}

enum class MergeKind { use, alsoUse, mod };

// Merges one dimension of source into target; returns the growth it adds
// (counted only for MOD merges).
std::int64_t mergeDimension(const Dan& d, ArraySection& t, const ArraySection& s, size_t dim, MergeKind kind) {
    std::int32_t& desc = t.desc[dim];
    if (kind == MergeKind::use && desc != s.desc[dim] &&
        Sec_readHull(d, desc, t.low[dim], t.up[dim], s.desc[dim], s.low[dim], s.up[dim]))
        return 0;
    if (desc != s.desc[dim] || (kind != MergeKind::alsoUse && desc == kSectionWhole)) {
        desc = kSectionWhole;
        return 2;
    }
    std::int64_t oldLow = t.low[dim], oldUp = t.up[dim];
    if (loopDescriptor(d, desc) && loopStep(d, desc) < 0) {
        t.low[dim] = std::max(t.low[dim], s.low[dim]);
        t.up[dim] = std::min(t.up[dim], s.up[dim]);
        return std::max<std::int64_t>(0, s.low[dim] - oldLow) + std::max<std::int64_t>(0, oldUp - s.up[dim]);
    }
    if (kind == MergeKind::mod && loopDescriptor(d, desc) && loopStep(d, desc) == 0) {
        desc = kSectionWhole;
        return 2;
    }
    t.low[dim] = std::min(t.low[dim], s.low[dim]);
    t.up[dim] = std::max(t.up[dim], s.up[dim]);
    return std::max<std::int64_t>(0, oldLow - s.low[dim]) + std::max<std::int64_t>(0, s.up[dim] - oldUp);
}

// Merges a copy of `source` into the USE list of a level.
void mergeIntoUse(Dan& d, int to, const ArraySection& source, MergeKind kind) {
    d.lev.useRows[at(to)][at(source.array)] = 1;
    auto& list = listsOf(d, to).use;
    int k = find(list, source.array);
    if (k < 0) {
        append(d, list, source.array) = source;
        return;
    }
    ArraySection& target = list[at(k)];
    for (size_t dim = 0; dim < target.desc.size(); ++dim) mergeDimension(d, target, source, dim, kind);
}

// Sets one dimension of a freshly created reference.
void setReferenceDimension(const Dan& d, ArraySection& s, size_t dim, std::int32_t v, std::int32_t c);

std::int32_t subscriptDescriptor(const Dan& d, std::int32_t v) {
    if (v >= kLocalBase) {
        std::int64_t n = static_cast<std::int64_t>(v) - kLocalBase + d.mod.G;
        if (!d.mod.isLocal(n)) databaseError(d);
        return static_cast<std::int32_t>(n);
    }
    if (v == kSectionConstant || v == kSectionWhole) return v;
    databaseError(d);
}

void setReferenceDimension(const Dan& d, ArraySection& s, size_t dim, std::int32_t v, std::int32_t c) {
    s.desc[dim] = subscriptDescriptor(d, v);
    s.low[dim] = s.up[dim] = c;
}

void tooManySubscripts(const Dan& d, std::int32_t array) {
    danMessage(d, DanMessage::TooManySubscripts, Name_text(array));
}
void tooFewSubscripts(const Dan& d, std::int32_t array) {
    danMessage(d, DanMessage::TooFewSubscripts, Name_text(array));
}

// A dimension normalised for the cover and join tests: a descriptor (a name
// index or 0) and an inclusive range.
struct Span {
    bool known = false;
    std::int32_t desc = 0;
    std::int64_t low = 0, up = 0;
};

// The range of loop k's variable over its iterations, shifted by the
// offsets; unknown when a bound is not a number or the step is 0.
Span loopRange(const Dan& d, int loop, std::int64_t low, std::int64_t up) {
    std::int64_t start = d.mod.loops[at(loop)].record.start(), end = d.mod.loops[at(loop)].record.end(),
                 step = d.mod.loops[at(loop)].record.step();
    if (start == kNotConstant || end == kNotConstant || step == kNotConstant || step == 0) return {};
    std::int64_t last = start + ((end - start) / step) * step;
    Span r;
    r.known = true;
    if (step > 0) {
        r.low = start + low;
        r.up = last + up;
    } else {
        r.low = last + low;
        r.up = start + up;
    }
    return r;
}

// A -k descriptor as a plain range. Its offsets keep the loop's orientation
// (low belongs to the start), so the range is ordered here.
Span descriptorRange(const Dan& d, std::int32_t desc, std::int64_t low, std::int64_t up) {
    std::int64_t k = -static_cast<std::int64_t>(desc);
    std::int64_t start = d.mod.loops[at(k)].record.start(), end = d.mod.loops[at(k)].record.end();
    if (start == kNotConstant || end == kNotConstant || start == -kNotConstant || end == -kNotConstant) return {};
    Span r;
    r.known = true;
    r.low = std::min(start + low, end + up);
    r.up = std::max(start + low, end + up);
    return r;
}

Span normaliseMod(const Dan& d, const ArraySection& s, size_t dim) {
    std::int32_t desc = s.desc[dim];
    if (desc == kSectionWhole) return {};
    if (loopDescriptor(d, desc)) return descriptorRange(d, desc, s.low[dim], s.up[dim]);
    return {true, desc, s.low[dim], s.up[dim]};
}

// The USE side of a cover test, or the second side of a join: a level that
// is the loop being exited expands its own variable over the loop's range.
Span normaliseOther(const Dan& d, int level, const ArraySection& s, size_t dim) {
    std::int32_t desc = s.desc[dim];
    if (desc == kSectionWhole) return {};
    if (loopDescriptor(d, desc)) return descriptorRange(d, desc, s.low[dim], s.up[dim]);
    if (level != d.lev.S() && d.lev.loopDepth > 0 && level == d.lev.stackLevel[at(d.lev.loopDepth)] &&
        desc == d.lev.stackVar[at(d.lev.loopDepth)])
        return loopRange(d, level, s.low[dim], s.up[dim]);
    return {true, desc, s.low[dim], s.up[dim]};
}

// One dimension of a section as a range whose ends are each a variable (or
// 0 for a constant) plus an offset: the form of DO I = 2, N - 1. Only the
// cover test uses it, where two ranges compare when each end has the same
// base; the base must keep its value between the write and the read.
struct SymbolicSpan {
    bool known = false;
    std::int32_t lowBase = 0, upBase = 0;
    std::int64_t low = 0, up = 0;
};

// The two levels of a cover test: a variable that neither modifies (the
// writing level holds everything since its iteration began, the reading one
// the read itself) has one value for both ranges. A name that shares
// storage (an EQUIVALENCE, or an alias of a dummy: the COMMON member its
// caller passed) changes with every name of its group, so none of them may
// be modified; a mapped COMMON member counts through its local. COMMON
// members themselves are left out.
struct CoverLevels {
    int write = 0, read = 0;
};

bool modifiedIn(const Dan& d, std::int32_t name, CoverLevels levels) {
    for (int level : {levels.write, levels.read}) {
        const Row& mod = d.lev.modRows[at(level)];
        if (at(name) >= mod.size() || mod[at(name)] != 0) return true;
    }
    return false;
}

bool groupModifiedIn(const Dan& d, const Row& group, CoverLevels levels) {
    const ModuleTables& m = d.mod;
    for (int x = 0; x < m.N && at(x) < group.size(); ++x) {
        if (group[at(x)] == 0) continue;
        if (modifiedIn(d, x, levels)) return true;
        if (x < m.G && at(x) < m.memberLocal.size() && m.memberLocal[at(x)] != 0 &&
            modifiedIn(d, m.memberLocal[at(x)], levels))
            return true;
    }
    return false;
}

bool invariantBase(const Dan& d, std::int32_t base, CoverLevels levels) {
    if (base == 0) return true;
    const ModuleTables& m = d.mod;
    if (base < m.G || base >= m.N - 1) return false;
    // A name the storage tables do not cover counts as shared storage, never
    // as invariant: a range that cannot be proved only costs precision.
    auto entry = [&](const std::vector<std::int32_t>& table, std::int32_t fallback) {
        return at(base) < table.size() ? table[at(base)] : fallback;
    };
    if (entry(m.commonOf, 0) >= 0 || entry(m.memberGlobal, 1) != 0) return false;
    if (modifiedIn(d, base, levels)) return false;
    if (std::int32_t g = entry(m.equivGroupOf, -1); g >= 0 && groupModifiedIn(d, m.equivGroups[at(g)], levels))
        return false;
    if (std::int32_t g = entry(m.aliasGroupOf, -1); g >= 0 && groupModifiedIn(d, m.aliasGroups[at(g)], levels))
        return false;
    return true;
}

// The range of loop k's variable from the linear forms of its bounds,
// shifted by the offsets. A written range must come from a loop of step 1
// (every element between the ends); a read range from any positive step
// (the elements read lie between the ends).
SymbolicSpan loopSymbolicRange(const Dan& d, std::int64_t k, std::int64_t low, std::int64_t up, bool written,
                               CoverLevels levels) {
    if (k < 1 || k > d.lev.nloops) return {};
    const DoLoop& loop = d.mod.loops[at(k)];
    const LoopBounds& b = loop.linear;
    if (loop.record.step() == kNotConstant || (written ? loop.record.step() != 1 : loop.record.step() < 1)) return {};
    if (b.lowForm.base == kNoName || b.upForm.base == kNoName) return {};
    if (!invariantBase(d, b.lowForm.base, levels) || !invariantBase(d, b.upForm.base, levels)) return {};
    return {true, b.lowForm.base, b.upForm.base, b.lowForm.offset + low, b.upForm.offset + up};
}

SymbolicSpan symbolicSpan(const Dan& d, const ArraySection& s, size_t dim, bool written, CoverLevels levels) {
    std::int32_t desc = s.desc[dim];
    if (desc == kSectionWhole) return {};
    if (loopDescriptor(d, desc))
        return loopSymbolicRange(d, -static_cast<std::int64_t>(desc), s.low[dim], s.up[dim], written, levels);
    const int level = levels.read;
    if (!written && level != d.lev.S() && d.lev.loopDepth > 0 && level == d.lev.stackLevel[at(d.lev.loopDepth)] &&
        desc == d.lev.stackVar[at(d.lev.loopDepth)])
        return loopSymbolicRange(d, level, s.low[dim], s.up[dim], false, levels);
    if (desc != kSectionConstant && !invariantBase(d, desc, levels)) return {};
    return {true, desc, desc, s.low[dim], s.up[dim]};
}

bool numericLoop(const Dan& d, int loop) {
    std::int64_t start = d.mod.loops[at(loop)].record.start(), end = d.mod.loops[at(loop)].record.end(),
                 step = d.mod.loops[at(loop)].record.step();
    return start != kNotConstant && start != -kNotConstant && end != kNotConstant && end != -kNotConstant &&
           step != 0 && step != kNotConstant;
}

std::int64_t lastValue(const Dan& d, int loop) {
    std::int64_t start = d.mod.loops[at(loop)].record.start(), end = d.mod.loops[at(loop)].record.end(),
                 step = d.mod.loops[at(loop)].record.step();
    return start + ((end - start) / step) * step;
}

bool sameLoopTexts(const Dan& d, std::int64_t a, std::int64_t b) {
    return d.mod.loops[at(a)].record.texts == d.mod.loops[at(b)].record.texts;
}

// Whether the name of a linear bound (0: none, a number) has storage no
// other name reaches: no COMMON member, in no EQUIVALENCE or alias group.
bool ownStorage(const Dan& d, std::int32_t base) {
    if (base == 0) return true;
    const ModuleTables& m = d.mod;
    if (base == kNoName || base < m.G || base >= m.N - 1) return false;
    auto entry = [&](const std::vector<std::int32_t>& table, std::int32_t fallback) {
        return at(base) < table.size() ? table[at(base)] : fallback;
    };
    return entry(m.commonOf, 0) < 0 && entry(m.memberGlobal, 1) == 0 && entry(m.equivGroupOf, -1) < 0 &&
           entry(m.aliasGroupOf, -1) < 0;
}

// Whether a loop's start and end read one value wherever the module reads
// them during a run. The statements' texts (KnownValues::keepsValue) show
// the changes made through a name itself; storage of its own rules out a
// change through another name (a COMMON block a callee writes).
bool keptBounds(const Dan& d, int loop) {
    if (!d.prog.known) return false;
    const DoLoop& l = d.mod.loops[at(loop)];
    return ownStorage(d, l.linear.lowForm.base) && ownStorage(d, l.linear.upForm.base) &&
           d.prog.known->keepsValue(d.mod.number, l.record.startText()) &&
           d.prog.known->keepsValue(d.mod.number, l.record.endText());
}

// A descriptor that changes inside loop L (other than its own variable and
// its induction variables).
bool variant(const Dan& d, int loop, std::int32_t x, std::int32_t v) {
    if (x == v) return false;
    const Row& mod = d.lev.modRows[at(loop)];
    if (d.opt.optLevel < 1) return x > 0 && x < d.mod.N && mod[at(x)] != 0;
    if (x <= 1 || x >= d.mod.N || mod[at(x)] == 0) return false;
    unsigned char kind = Levels_recKind(d, loop, x);
    return kind != recInductionRead && kind != recInductionCarried && kind != recInduction;
}

// Sets a dimension of E's section to the range of L's dimension expanded
// over L's iterations, or to L's range descriptor when L is not numeric.
void expandInto(const Dan& d, int loop, const ArraySection& l, size_t dim, ArraySection& e) {
    std::int64_t step = d.mod.loops[at(loop)].record.step();
    if (numericLoop(d, loop)) {
        std::int64_t start = d.mod.loops[at(loop)].record.start(), last = lastValue(d, loop);
        std::int64_t low = step > 0 ? l.low[dim] + start : l.low[dim] + last;
        std::int64_t up = step > 0 ? l.up[dim] + last : l.up[dim] + start;
        if (fits(low) && fits(up)) {
            e.desc[dim] = kSectionConstant;
            e.low[dim] = static_cast<std::int32_t>(low);
            e.up[dim] = static_cast<std::int32_t>(up);
            return;
        }
        e.desc[dim] = kSectionWhole;
        return;
    }
    // A step that is no constant has no known direction: nothing but
    // "unknown" describes the elements then.
    if (step == 0 || step == kNotConstant) {
        e.desc[dim] = kSectionWhole;
        return;
    }
    e.desc[dim] = -loop;
    if (step < 0) {
        e.low[dim] = l.up[dim];
        e.up[dim] = l.low[dim];
    } else {
        e.low[dim] = l.low[dim];
        e.up[dim] = l.up[dim];
    }
}

// Merges a loop-range dimension (orientation of loop `k`) with offsets.
void mergeByStep(const Dan& d, std::int64_t k, ArraySection& e, size_t dim, std::int32_t low, std::int32_t up) {
    std::int64_t step = d.mod.loops[at(k)].record.step();
    if (step < 0) {
        e.low[dim] = std::max(e.low[dim], low);
        e.up[dim] = std::min(e.up[dim], up);
    } else if (step == 0) {
        e.desc[dim] = kSectionWhole;
    } else {
        e.low[dim] = std::min(e.low[dim], low);
        e.up[dim] = std::max(e.up[dim], up);
    }
}

bool shiftedHull(const Dan& d, int a, std::int32_t& lowA, std::int32_t& upA, int b, std::int32_t lowB,
                 std::int32_t upB, std::int32_t& desc);

// The five cases of folding one dimension of L's section into E's. The
// ranges of two loops that are not written alike join only for a read,
// and only where they lie a constant apart (shiftedHull): a write given as
// the hull would send back elements the program never wrote.
void foldDimension(const Dan& d, int loop, ArraySection& l, ArraySection& e, size_t dim, std::int32_t v,
                   bool isUse = false) {
    std::int32_t s = e.desc[dim], dd = l.desc[dim];
    if (s == kSectionConstant && dd == v) {
        if (!numericLoop(d, loop)) {
            e.desc[dim] = kSectionWhole;
            return;
        }
        std::int64_t start = d.mod.loops[at(loop)].record.start(), last = lastValue(d, loop);
        std::int64_t low, up;
        if (d.mod.loops[at(loop)].record.step() > 0) {
            low = std::min<std::int64_t>(e.low[dim], start + l.low[dim]);
            up = std::max<std::int64_t>(e.up[dim], last + l.up[dim]);
        } else {
            up = std::max<std::int64_t>(e.up[dim], start + l.up[dim]);
            low = std::min<std::int64_t>(e.low[dim], last + l.low[dim]);
        }
        if (!fits(low) || !fits(up)) {
            e.desc[dim] = kSectionWhole;
            return;
        }
        e.low[dim] = static_cast<std::int32_t>(low);
        e.up[dim] = static_cast<std::int32_t>(up);
        return;
    }
    if (s < 0 && dd == v) {
        std::int64_t k = -static_cast<std::int64_t>(s);
        if (!sameLoopTexts(d, k, loop)) {
            if (!isUse || !shiftedHull(d, static_cast<int>(k), e.low[dim], e.up[dim], loop, l.low[dim], l.up[dim],
                                       e.desc[dim]))
                e.desc[dim] = kSectionWhole;
            return;
        }
        // E's offsets of a downward loop are already exchanged (low with the
        // start); L's still read upward, so they are exchanged to match.
        if (d.mod.loops[at(k)].record.step() < 0)
            mergeByStep(d, k, e, dim, l.up[dim], l.low[dim]);
        else
            mergeByStep(d, k, e, dim, l.low[dim], l.up[dim]);
        return;
    }
    if (s < 0 && dd < 0) {
        std::int64_t k = -static_cast<std::int64_t>(s);
        if (!sameLoopTexts(d, k, -static_cast<std::int64_t>(dd))) {
            if (!isUse || !shiftedHull(d, static_cast<int>(k), e.low[dim], e.up[dim], -dd, l.low[dim], l.up[dim],
                                       e.desc[dim]))
                e.desc[dim] = kSectionWhole;
            return;
        }
        mergeByStep(d, k, e, dim, l.low[dim], l.up[dim]);
        return;
    }
    if (s == v || s != dd) {
        e.desc[dim] = kSectionWhole;
        return;
    }
    // The same scalar in both: when it changes inside the loop, neither
    // section can name the elements by it any more.
    if (variant(d, loop, dd, v)) {
        l.desc[dim] = kSectionWhole;
        e.desc[dim] = kSectionWhole;
        return;
    }
    e.low[dim] = std::min(e.low[dim], l.low[dim]);
    e.up[dim] = std::max(e.up[dim], l.up[dim]);
}

// Appends L's section to E's list with every dimension folded; returns the
// number of varying dimensions (counted for MOD sections).
void appendFolded(Dan& d, int loop, ArraySection& l, std::vector<ArraySection>& list, std::int32_t v) {
    ArraySection& e = append(d, list, l.array);
    for (size_t dim = 0; dim < l.desc.size(); ++dim) {
        e.low[dim] = l.low[dim];
        e.up[dim] = l.up[dim];
        if (l.desc[dim] == v) {
            expandInto(d, loop, l, dim, e);
            continue;
        }
        if (variant(d, loop, l.desc[dim], v)) l.desc[dim] = kSectionWhole;
        e.desc[dim] = l.desc[dim];
    }
}

bool variantName(const Dan& d, int loop, std::int32_t dd, std::int32_t v) {
    return dd != v && dd >= 0 && dd < d.mod.N && d.lev.modRows[at(loop)][at(dd)] != 0;
}

int varyingDimensions(const Dan& d, int loop, const ArraySection& l, std::int32_t v) {
    int count = 0;
    for (std::int32_t dd : l.desc)
        if (dd == v || variantName(d, loop, dd, v)) ++count;
    return count;
}

// A loop's written section is the hull of what its iterations write, cut into
// parts when the loop runs in parallel. The hull is exact only when a single
// dimension follows the loop variable itself: a diagonal or band (the loop
// variable in two subscripts) or a subscript that another variable of the
// loop moves (an induction) leaves holes in each part, which a part sent back
// whole would fill with the worker's stale values.
bool holedHull(const Dan& d, int loop, const ArraySection& l, std::int32_t v) {
    if (varyingDimensions(d, loop, l, v) > 1) return true;
    return std::any_of(l.desc.begin(), l.desc.end(), [&](std::int32_t dd) { return variantName(d, loop, dd, v); });
}

}  // namespace

namespace {

// Whether the name of a linear bound reads one value through the module:
// storage of its own, or dummies a call binds to one actual (N1, N2, N3
// all passed N) none of which the module changes.
bool keptName(const Dan& d, std::int32_t base) {
    if (ownStorage(d, base)) return true;
    const ModuleTables& m = d.mod;
    if (!d.prog.known || base == kNoName || base < m.G || base >= m.N - 1) return false;
    auto entry = [&](const std::vector<std::int32_t>& table, std::int32_t k, std::int32_t fallback) {
        return at(k) < table.size() ? table[at(k)] : fallback;
    };
    const std::int32_t group = entry(m.aliasGroupOf, base, -1);
    if (group < 0 || entry(m.commonOf, base, 0) >= 0 || entry(m.memberGlobal, base, 1) != 0 ||
        entry(m.equivGroupOf, base, -1) >= 0)
        return false;
    for (std::int32_t k = m.G; k < m.N; ++k)
        if (entry(m.aliasGroupOf, k, -1) == group && !d.prog.known->keepsValue(m.number, Name_text(k)))
            return false;
    return true;
}

// The hull of loop a's range widened by (lowA, upA) and loop b's by (lowB,
// upB), as the later loop's range and two offsets, when both loops step by
// 1 and their starts, and their ends, are one name (or none) plus
// constants that differ by a constant.
bool shiftedHull(const Dan& d, int a, std::int32_t& lowA, std::int32_t& upA, int b, std::int32_t lowB,
                 std::int32_t upB, std::int32_t& desc) {
    const DoLoop& la = d.mod.loops[at(a)];
    const DoLoop& lb = d.mod.loops[at(b)];
    if (la.record.step() != 1 || lb.record.step() != 1) return false;
    const LinearForm &sa = la.linear.lowForm, &ea = la.linear.upForm, &sb = lb.linear.lowForm,
                     &eb = lb.linear.upForm;
    if (sa.base == kNoName || ea.base == kNoName || sa.base != sb.base || ea.base != eb.base) return false;
    for (const DoLoop* l : {&la, &lb})
        if (!d.prog.known || !keptName(d, l->linear.lowForm.base) || !keptName(d, l->linear.upForm.base) ||
            !d.prog.known->keepsValue(d.mod.number, l->record.startText()) ||
            !d.prog.known->keepsValue(d.mod.number, l->record.endText()))
            return false;
    const int later = std::max(a, b);
    const LinearForm& sr = later == a ? sa : sb;
    const LinearForm& er = later == a ? ea : eb;
    const std::int64_t hullLow = std::min<std::int64_t>(static_cast<std::int64_t>(lowA) + sa.offset - sr.offset,
                                                        static_cast<std::int64_t>(lowB) + sb.offset - sr.offset);
    const std::int64_t hullUp = std::max<std::int64_t>(static_cast<std::int64_t>(upA) + ea.offset - er.offset,
                                                       static_cast<std::int64_t>(upB) + eb.offset - er.offset);
    if (!fits(hullLow) || !fits(hullUp)) return false;
    desc = -later;
    lowA = static_cast<std::int32_t>(hullLow);
    upA = static_cast<std::int32_t>(hullUp);
    return true;
}

}  // namespace

bool Sec_readHull(const Dan& d, std::int32_t& desc, std::int32_t& low, std::int32_t& up, std::int32_t otherDesc,
                  std::int32_t otherLow, std::int32_t otherUp) {
    const int a = rangeLoop(d, desc), b = rangeLoop(d, otherDesc);
    if (a == 0 || b == 0) return false;
    const std::int64_t lowOffset = std::min(low, otherLow), upOffset = std::max(up, otherUp);
    if (numericLoop(d, a) && numericLoop(d, b)) {
        const std::int64_t first = std::min(d.mod.loops[at(a)].record.start(), d.mod.loops[at(b)].record.start());
        const std::int64_t last = std::max(lastValue(d, a), lastValue(d, b));
        const std::int64_t hullLow = first + lowOffset, hullUp = last + upOffset;
        if (!fits(hullLow) || !fits(hullUp) || hullLow > hullUp) return false;
        desc = kSectionConstant;
        low = static_cast<std::int32_t>(hullLow);
        up = static_cast<std::int32_t>(hullUp);
        return true;
    }
    // Two loops of step 1 whose starts read one name plus a constant, and
    // whose ends do, the same names in both (I from 1 to N1, and from 2 to
    // N1-1 reading I-1 and I+1), run over ranges a constant apart when the
    // names read one value through the module: the hull is the later
    // loop's range widened by those constants. Rows read so are no longer
    // the declared ones, which stand for what could not be described.
    if (shiftedHull(d, a, low, up, b, otherLow, otherUp, desc)) return true;
    // Two loops written alike run over one range only when their bounds
    // read the same values at both starts: a bound the module may change
    // between them (N = N - 1 in the outer loop) could leave the outer
    // variable past the inner range. The later loop names the range.
    if (!sameLoopTexts(d, a, b) || !keptBounds(d, a)) return false;
    desc = -std::max(a, b);
    low = static_cast<std::int32_t>(lowOffset);
    up = static_cast<std::int32_t>(upOffset);
    return true;
}

std::size_t Sec_addRef(Dan& d, std::span<const std::int32_t> words, std::size_t position, bool isUse) {
    if (position >= words.size()) databaseError(d);
    NameItemWords item;
    std::size_t next = position;
    if (!readItem(words, next, item) || !item.subscripted) databaseError(d);
    std::int64_t array = static_cast<std::int64_t>(item.word) + d.mod.G - kLocalBase;
    if (item.word < kLocalBase || !Levels_isArray(d, array)) databaseError(d);
    const auto a = static_cast<std::int32_t>(array);
    const Lists lists = listsOf(d, d.lev.S());
    auto& list = isUse ? lists.use : lists.mod;
    const int k = find(list, a);
    const bool created = k < 0;
    ArraySection& s = created ? append(d, list, a) : list[at(k)];
    const size_t numDims = s.desc.size();
    size_t i = 0;
    std::int64_t growth = 0;
    for (std::size_t pos = item.pairsBegin; pos < item.pairsEnd; pos += 2) {
        if (i >= numDims) {
            tooManySubscripts(d, a);
            internal(d);  // the message is fatal
        }
        std::int32_t v = words[pos], c = words[pos + 1];
        if (created) {
            setReferenceDimension(d, s, i, v, c);
        } else {
            std::int32_t desc = subscriptDescriptor(d, v);
            if (isUse) {
                if (desc != s.desc[i] || s.desc[i] == kSectionWhole) {
                    if (!Sec_readHull(d, s.desc[i], s.low[i], s.up[i], desc, c, c)) s.desc[i] = kSectionWhole;
                } else {
                    s.low[i] = std::min(s.low[i], c);
                    s.up[i] = std::max(s.up[i], c);
                }
            } else if (desc != s.desc[i]) {
                s.desc[i] = kSectionWhole;
            } else if (c < s.low[i]) {
                growth += static_cast<std::int64_t>(s.low[i]) - c;
                s.low[i] = c;
            } else if (c > s.up[i]) {
                growth += static_cast<std::int64_t>(c) - s.up[i];
                s.up[i] = c;
            }
        }
        ++i;
    }
    if (i < numDims) tooFewSubscripts(d, a);
    if (!isUse && growth > 1) Sec_modAlsoUse(d, d.lev.S(), a);
    return item.pairsEnd;
}

void Sec_addWholeRef(Dan& d, std::int32_t array, bool isUse) {
    if (!Levels_isArray(d, array)) databaseError(d);
    const Lists lists = listsOf(d, d.lev.S());
    auto& list = isUse ? lists.use : lists.mod;
    int k = find(list, array);
    ArraySection& s = k < 0 ? append(d, list, array) : list[at(k)];
    std::fill(s.desc.begin(), s.desc.end(), kSectionWhole);
}

int Sec_findUse(const Dan& d, int level, std::int32_t array) {
    const auto lists = listsIf(d, level);
    return !lists ? -1 : find(lists->use, array);
}

int Sec_findMod(const Dan& d, int level, std::int32_t array) {
    const auto lists = listsIf(d, level);
    return !lists ? -1 : find(lists->mod, array);
}

void Sec_mergeUse(Dan& d, int to, int from, std::int32_t array) {
    const ArraySection* source = findIn(d, from, array, true);
    if (source == nullptr) return;
    ArraySection copy = *source;
    mergeIntoUse(d, to, copy, MergeKind::use);
}

void Sec_modAlsoUse(Dan& d, int level, std::int32_t array) {
    const ArraySection* source = findIn(d, level, array, false);
    if (source == nullptr) return;
    ArraySection copy = *source;
    mergeIntoUse(d, level, copy, MergeKind::alsoUse);
}

void Sec_mergeMod(Dan& d, int to, int from, std::int32_t array) {
    const ArraySection* found = findIn(d, from, array, false);
    if (found == nullptr) return;
    const ArraySection source = *found;
    d.lev.modRows[at(to)][at(array)] = 1;
    auto& list = listsOf(d, to).mod;
    int k = find(list, array);
    if (k < 0) {
        append(d, list, array) = source;
    } else {
        std::int64_t growth = 0;
        ArraySection& target = list[at(k)];
        for (size_t dim = 0; dim < target.desc.size(); ++dim) growth += mergeDimension(d, target, source, dim, MergeKind::mod);
        if (growth > 1) Sec_modAlsoUse(d, to, array);
    }
    if (d.opt.optLevel < 1 || from != d.lev.S() || d.lev.stmtCells.empty()) return;
    // A write subscripted by an induction variable whose step is not a known
    // non-zero number may revisit earlier elements.
    for (std::int32_t desc : source.desc) {
        if (desc <= d.mod.G || desc >= d.mod.N) continue;
        const RecCell& c = d.lev.stmtCells[at(desc - d.mod.G)];
        if (c.kind < recInductionRead) continue;
        if (!c.text || std::atol(c.text->c_str()) == 0) {
            Sec_modAlsoUse(d, to, array);
            return;
        }
    }
}

int Sec_modCovers(const Dan& d, int level1, int level2, std::int32_t array) {
    if (!Levels_isArray(d, array) || dims(d, array) == 0) return 0;
    const ArraySection* a = findIn(d, level1, array, false);
    const ArraySection* b = findIn(d, level2, array, false);
    if (a == nullptr || b == nullptr) return -1;
    for (size_t dim = 0; dim < a->desc.size(); ++dim) {
        if (a->desc[dim] == kSectionWhole || b->desc[dim] == kSectionWhole || a->desc[dim] != b->desc[dim]) return 0;
        if (b->low[dim] < a->low[dim] || b->up[dim] > a->up[dim]) return 0;
    }
    return 1;
}

// Whether a written section is every element of its array: each dimension
// written over the whole of constant declared bounds, in an array whose
// storage is what it declares.
bool writesWhole(const Dan& d, const ArraySection& m) {
    const std::int32_t a = m.array;
    if (at(a) < d.mod.unreliable.size() && d.mod.unreliable[at(a)] != 0) return false;
    if (at(a) >= d.mod.dimBounds.size()) return false;
    const auto& bounds = d.mod.dimBounds[at(a)];
    if (bounds.size() != m.desc.size()) return false;
    for (size_t dim = 0; dim < m.desc.size(); ++dim) {
        const DimBounds& b = bounds[dim];
        if (b.lower == kNotConstant || b.upper == kNotConstant || b.lower > b.upper) return false;
        Span s = normaliseMod(d, m, dim);
        if (!s.known || s.desc != kSectionConstant || s.low > b.lower || s.up < b.upper) return false;
    }
    return true;
}

int Sec_modCoversUse(const Dan& d, int modLevel, int useLevel, std::int32_t array) {
    if (!Levels_isArray(d, array) || dims(d, array) == 0) return 0;
    const ArraySection* m = findIn(d, modLevel, array, false);
    const ArraySection* u = findIn(d, useLevel, array, true);
    if (m == nullptr || u == nullptr) return -1;
    // A work array filled whole (a buffer a routine fills before each use)
    // serves every read of it, however its subscripts run.
    if (writesWhole(d, *m)) return 1;
    for (size_t dim = 0; dim < m->desc.size(); ++dim) {
        Span ms = normaliseMod(d, *m, dim);
        Span us = normaliseOther(d, useLevel, *u, dim);
        if (ms.known && us.known && ms.desc == us.desc) {
            if (us.low < ms.low || us.up > ms.up) return 0;
            continue;
        }
        // Ranges with a variable end (a work array filled for I = 1, N and
        // read for I = 2, N - 1 at I - 1 and I + 1) compare end by end.
        const CoverLevels levels{modLevel, useLevel};
        SymbolicSpan sm = symbolicSpan(d, *m, dim, true, levels);
        SymbolicSpan su = symbolicSpan(d, *u, dim, false, levels);
        if (!sm.known || !su.known || sm.lowBase != su.lowBase || sm.upBase != su.upBase) return 0;
        if (su.low < sm.low || su.up > sm.up) return 0;
    }
    return 1;
}

int Sec_modsJoin(const Dan& d, int level1, int level2, std::int32_t array, int blockDepth) {
    const int outer = level2 == d.lev.S() ? d.lev.loopDepth : d.lev.loopDepth - 1;
    const bool conditional = outer >= 0 && blockDepth != d.lev.stackBlock[at(outer)];
    if (conditional) {
        int ab = Sec_modCovers(d, level1, level2, array);
        int ba = Sec_modCovers(d, level2, level1, array);
        return ab != 0 && ba != 0 ? 1 : 0;
    }
    const ArraySection* a = findIn(d, level1, array, false);
    const ArraySection* b = findIn(d, level2, array, false);
    if (a == nullptr || b == nullptr) return 1;
    bool differed = false, stuckOut = false;
    for (size_t dim = 0; dim < a->desc.size(); ++dim) {
        Span sa = normaliseMod(d, *a, dim);
        Span sb = normaliseOther(d, level2, *b, dim);
        if (!sa.known || !sb.known) return 0;
        if (sa.desc != sb.desc || sa.up + 1 < sb.low || sa.low - 1 > sb.up) return 0;
        if (sa.up < sb.up || sa.low > sb.low) {
            if (differed) return 0;
            stuckOut = true;
            if (sb.up < sa.up || sb.low > sa.low) differed = true;
        } else if (sb.low > sa.low || sb.up < sa.up) {
            differed = true;
            if (stuckOut) return 0;
        }
    }
    return 1;
}

int Sec_useEqualsMod(const Dan& d, std::int32_t array, int level) {
    const ArraySection* u = findIn(d, level, array, true);
    const ArraySection* m = findIn(d, level, array, false);
    if (u == nullptr || m == nullptr) return 0;
    for (size_t dim = 0; dim < u->desc.size(); ++dim) {
        if (u->desc[dim] == kSectionWhole) return 0;
        if (u->desc[dim] != m->desc[dim] || u->low[dim] != m->low[dim] || u->up[dim] != m->up[dim]) return 0;
    }
    return 1;
}

void Sec_killVariant(Dan& d, int loop, int blockDepth) {
    if (!present(d, loop)) return;
    const Lists lists = listsOf(d, loop);
    const Row& mod = d.lev.modRows[at(loop)];
    const bool early = d.lev.loopInfo[at(loop)].exitFlag;
    const std::int32_t v = d.lev.stackVar[at(d.lev.loopDepth)];
    auto killed = [&](std::int32_t x) {
        if (x >= 4) {
            if (x >= d.mod.N || mod[at(x)] == 0) return false;
            if (d.opt.optLevel < 1) return true;
            return !(Levels_recKind(d, loop, x) >= recInductionRead && !early);
        }
        if (x >= 0) return false;
        std::int64_t k = -static_cast<std::int64_t>(x);
        if (k > d.lev.nloops) return false;
        const Row& bounds = d.lev.levelUseSave[at(k)];
        for (int n = 0; n < d.mod.N - 1 && at(n) < bounds.size(); ++n)
            if (bounds[at(n)] != 0 && mod[at(n)] != 0) return true;
        return false;
    };
    for (ArraySection& s : lists.use)
        for (std::int32_t& x : s.desc)
            if (killed(x)) x = kSectionWhole;
    Row& def = d.walk.defRows[at(blockDepth)];
    for (size_t i = 0; i < lists.mod.size(); ++i) {
        ArraySection& s = lists.mod[i];
        const std::int32_t array = s.array;
        bool alsoUse = false;
        for (std::int32_t& x : s.desc) {
            if (early && x == v) {
                alsoUse = true;
                def[at(array)] = 0;
            } else if (killed(x)) {
                x = kSectionWhole;
                def[at(array)] = 0;
            }
        }
        if (alsoUse) Sec_modAlsoUse(d, loop, array);
    }
}

void Sec_inductionMods(Dan& d, int enclosing, int loop) {
    const auto lists = listsIf(d, enclosing);
    if (!lists) return;
    std::vector<std::int32_t> arrays;
    for (const ArraySection& s : lists->mod) {
        for (std::int32_t x : s.desc) {
            if (x >= 4 && d.mod.isLocal(x) && Levels_recKind(d, loop, x) >= recInductionRead) {
                arrays.push_back(s.array);
                break;
            }
        }
    }
    for (std::int32_t a : arrays) Sec_modAlsoUse(d, enclosing, a);
}

void Sec_unknownModsUsed(Dan& d, int level, int blockDepth) {
    const auto lists = listsIf(d, level);
    if (!lists) return;
    std::vector<std::int32_t> arrays;
    for (const ArraySection& s : lists->mod)
        if (std::find(s.desc.begin(), s.desc.end(), kSectionWhole) != s.desc.end()) arrays.push_back(s.array);
    for (std::int32_t a : arrays) {
        for (int dim = 0; dim <= blockDepth; ++dim) d.walk.defRows[at(dim)][at(a)] = 0;
        Sec_modAlsoUse(d, level, a);
    }
}

void Sec_foldLoop(Dan& d, int loop, int enclosing, int blockDepth) {
    if (!present(d, loop)) return;
    const Lists e = listsOf(d, enclosing);
    const Lists l = listsOf(d, loop);
    const std::int32_t v = d.lev.stackVar[at(d.lev.loopDepth)];
    const Row& def0 = d.walk.defRows[at(blockDepth)];

    for (size_t k = 0; k < l.use.size(); ++k) {
        ArraySection& s = l.use[k];
        if (!Levels_isArray(d, s.array)) internal(d);
        if (d.lev.useRows[at(loop)][at(s.array)] == 0) continue;
        if (def0[at(s.array)] != 0 && Sec_modCoversUse(d, enclosing, loop, s.array) == 1) continue;
        int found = find(e.use, s.array);
        if (found < 0) {
            appendFolded(d, loop, s, e.use, v);
            continue;
        }
        for (size_t dim = 0; dim < s.desc.size(); ++dim) foldDimension(d, loop, s, e.use[at(found)], dim, v, true);
    }

    for (size_t k = 0; k < l.mod.size(); ++k) {
        ArraySection& s = l.mod[k];
        if (!Levels_isArray(d, s.array)) internal(d);
        const std::int32_t array = s.array;
        int found = find(e.mod, array);
        const int varying = varyingDimensions(d, loop, s, v);
        const bool holed = holedHull(d, loop, s, v);
        if (found < 0) {
            appendFolded(d, loop, s, e.mod, v);
        } else {
            const int join = Sec_modsJoin(d, enclosing, loop, array, blockDepth);
            for (size_t dim = 0; dim < s.desc.size(); ++dim) foldDimension(d, loop, s, e.mod[at(found)], dim, v);
            if (join == 0) Sec_modAlsoUse(d, enclosing, array);
        }
        if (varying > 1) Sec_modAlsoUse(d, enclosing, array);
        // So the elements a part's iterations skip carry the values they
        // had before the loop.
        if (holed) {
            Sec_modAlsoUse(d, loop, array);
            Sec_modAlsoUse(d, enclosing, array);
        }
    }
}

void Bounds_setTexts(Dan& d, std::int32_t array, std::vector<BoundTexts> texts) {
    if (array < 0 || array >= d.mod.N) internal(d);
    auto& slot = d.mod.boundTexts[at(array)];
    slot = std::move(texts);
    if (d.passNo != 2) return;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (const BoundTexts& t : slot) {
        for (const std::string* text : {&t.lower, &t.upper}) {
            if (text->empty() || !isLetter((*text)[0])) continue;
            for (int n = d.mod.G + 1; n <= d.mod.N - 2; ++n) {
                if (d.mod.locNames[at(n - d.mod.G)] != *text) continue;
                d.lev.useRows[0][at(n)] = 1;
                d.mod.isDimVar[at(n)] = 1;
                break;
            }
        }
    }
}

void Bounds_readTexts(Dan& d, NFILE* file, std::int32_t array) {
    std::vector<BoundTexts> texts(at(d.mod.numDims[at(array)]));
    auto readUntil = [&](char stop, std::string& out) {
        for (char c;;) {
            if (Db_read(&c, 1, 1, file) != 1) danSystem(d, systemCannotRead);
            if (c == stop) return;
            out += c;
        }
    };
    for (BoundTexts& t : texts) {
        readUntil(':', t.lower);
        readUntil('\0', t.upper);
    }
    Bounds_setTexts(d, array, std::move(texts));
}

}  // namespace zarn::dan
