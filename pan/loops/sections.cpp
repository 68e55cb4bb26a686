// Sections of transferred data: how many elements of a name a construct
// sends or receives, the DesItem of the name in <n>.des with the bound texts
// of each dimension (declared bounds, loop control values, induction
// variables, the loop variable as "$" or as the bounds of a processor's
// share), the overlap marks of arrays a loop writes, and the small text
// functions the construct descriptions and the listing share. Counts are
// computed in 64 bits and saturate at the int32 fields of the file.
#include <cmath>
#include <cstdio>

#include "pan/pan.h"
#include "formats/parallel/des_record.h"
#include "formats/syntax/type_codes.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/tokenizer.h"

namespace zarn {

namespace {

// The same magnitude bounds both ends of the clamp, so Pan_sectionCount can negate a saturated
// count and Pan_writeDesItem can narrow it to 32 bits without overflow.
constexpr std::int64_t int32Max = 2147483647;

std::int64_t saturate(std::int64_t v) {
    if (v > int32Max) return int32Max;
    if (v < -int32Max) return -int32Max;
    return v;
}

// The 64-bit product can itself overflow, leaving a wrapped value in p, so the sign of the
// saturated result comes from the operands instead. 100000 * 100000 still fits in 64 bits and is
// then clamped to 2147483647.
std::int64_t multiply(std::int64_t a, std::int64_t b) {
    std::int64_t p = 0;
    if (__builtin_mul_overflow(a, b, &p)) return (a < 0) != (b < 0) ? -int32Max : int32Max;
    return saturate(p);
}

// The sign is printed for positive values too, so the result can be appended straight to a name: 1
// after "IX" gives "IX+1" and -2 gives "IX-2". Zero would give "+0", which is why callers that
// append test for it first.
std::string signedOffset(long offset) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+ld", offset);
    return buffer;
}

// The text a name is stored under.
const std::string* recTextOf(const PanState& s, int region, int name) {
    // Null stands both for a region outside the table and for a name without an entry.
    // Pan_lastParens accepts null, so the result may be handed on untested. The pointer refers to
    // the entry in the table, not to a copy.
    if (region < 0 || static_cast<std::size_t>(region) >= s.m.recText.size()) return nullptr;
    auto& texts = s.m.recText[static_cast<std::size_t>(region)];
    auto it = texts.find(name);
    return it == texts.end() ? nullptr : &it->second;
}

// Sections are created on first use, and a name without recorded sections gets whole dimensions.
// The caller receives the stored entry itself, so a change Pan_boundText makes to a descriptor is
// seen by later readers of the same slot. The region is used as an index unchecked and must be
// valid.
Descriptors& descriptorsOf(PanState& s, int name, int region, int slot) {
    auto& entry = s.m.regionSets[static_cast<std::size_t>(region)];
    if (!entry) entry = std::make_unique<RegionSections>();
    auto& table = entry->slot[slot];
    auto it = table.find(name);
    if (it == table.end()) {
        Pan_allocSections(s, name, table);
        it = table.find(name);
    }
    return it->second;
}

// Whether the loop of region -kind has bounds that read the loop variable v.
bool innerLoopFollows(const PanState& s, std::int32_t kind, int v) {
    // A negative bound kind names an inner loop by its negated region number: -7 is region 7.
    // Kinds of zero or above give q <= 0 and are turned away here.
    const long q = -static_cast<long>(kind);
    if (v < 0 || q <= 0 || q >= s.R()) return false;
    return rowHas(s.m.regionUseRows[static_cast<std::size_t>(q)], v);
}

}  // namespace

// Counts the elements that the ranges of two successive iterations share. For A(I-1:I+1) the
// offsets are -1 and 1: step 1 gives 1+1-1+1 = 2, step 2 gives 1, and step 5 gives -2, meaning a
// gap. Callers must therefore treat only a positive result as an overlap.
std::int64_t Pan_overlapWidth(const SubscriptDescriptor& d, std::int32_t step) {
    if (d.lowOff == d.upOff || step == 0) return 0;
    // An unknown step may be 1: the widest overlap.
    std::int64_t t = step == notConstant ? 1 : step;
    // With a negative step the range runs downwards, so the offsets change places: low 1, up -1
    // and step -1 again give 2.
    std::int64_t magnitude = t < 0 ? -t : t;
    return t > 0 ? static_cast<std::int64_t>(d.upOff) - d.lowOff - magnitude + 1
                 : static_cast<std::int64_t>(d.lowOff) - d.upOff - magnitude + 1;
}

bool Pan_partsWriteApart(const Descriptors& desc, int loopVariable) {
    for (const SubscriptDescriptor& d : desc)
        if (d.lowVar == loopVariable && d.upVar == loopVariable && d.lowOff == d.upOff) return true;
    return false;
}

// A bound depends on the loop's output in two ways: it is a name the loop writes, or it belongs to
// an inner loop whose own bounds read such a name or the loop variable. Without a current output
// row only the loop variable can make the answer true.
bool Pan_boundDependsOnOutput(const PanState& s, const SubscriptDescriptor& d, int loopVariable) {
    for (std::int32_t kind : {d.lowVar, d.upVar}) {
        if (boundIsName(kind) && s.curOut != nullptr && rowHas(*s.curOut, kind)) return true;
        if (kind < 0) {
            long q = -static_cast<long>(kind);
            if (q >= s.R()) continue;
            const Row& use = s.m.regionUseRows[static_cast<std::size_t>(q)];
            if ((s.curOut != nullptr && rowsMeet(use, *s.curOut)) || rowHas(use, loopVariable)) return true;
        }
    }
    return false;
}

// Both ends stand on declared bounds, with a constant step of 1. A dimension left in this state is
// what standsForUndescribed later recognises, so an array nobody has described more closely is
// flagged in its item.
void Pan_setWholeDim(SubscriptDescriptor& d) {
    d = SubscriptDescriptor{boundDeclaredLow, 0, boundDeclaredUp, 0, boundConstant, 1};
}

// Replaces an entry the table already holds for the name, so descriptorsOf looks the name up
// before calling. A name without dimensions is a fatal error here; scalars must be filtered out
// earlier, as Pan_sectionCount and Pan_writeDesItem do.
void Pan_allocSections(PanState& s, int name, std::map<int, Descriptors>& table) {
    int d = Pan_ndims(s, name);
    if (d <= 0) Pan_fatal(s, systemAllocationFault);
    Descriptors whole(static_cast<std::size_t>(d));
    for (SubscriptDescriptor& x : whole) Pan_setWholeDim(x);
    table[name] = std::move(whole);
}

// The magnitude is a number of elements, and a negative sign says that it is the count of one
// iteration rather than of the whole construct. Direction 0 reads descriptor slot 0, any other
// value slot 1. A name without dimensions counts 1 from s.G() upwards and 0 below.
long Pan_sectionCount(PanState& s, int name, int region, int direction) {
    ModuleTables& m = s.m;
    if (!Pan_isArray(s, name) || Pan_ndims(s, name) <= 0) return name >= s.G() ? 1 : 0;
    bool loop = Pan_isLoopRegion(s, region);
    int v = loop ? m.doLoops[static_cast<std::size_t>(region)].variable : -1;
    std::int32_t step = loop ? m.doLoops[static_cast<std::size_t>(region)].record.step() : 0;
    const Descriptors& desc = descriptorsOf(s, name, region, direction == 0 ? 0 : 1);
    const ArrayBounds& b = m.arrayBounds[name];
    int ndims = static_cast<int>(desc.size());
    int T = s.T();
    std::int64_t esize = Type_size(m.nameType[static_cast<std::size_t>(name)]);
    std::int64_t length = m.nameLength[static_cast<std::size_t>(name)];
    std::int64_t extent;
    // The extent is a guess for dimensions whose bounds are not constant. With an element size it
    // is the ndims-th root of the element count, truncated, plus one: length 8000 at size 8 is
    // 1000 elements, so two dimensions get 31 + 1 = 32 each. Without a size the rounded mean
    // extent serves.
    if (esize < 1) {
        extent = static_cast<std::int64_t>(s.meanExtent + 0.5);
    } else {
        double root = std::pow(static_cast<double>(length / esize), 1.0 / ndims);
        extent = static_cast<std::int64_t>(root) + 1;
    }

    // mcount is the number of dimensions that move with the loop. The division by the iteration
    // count further down is done only when exactly one moves. Outside a loop it stays 0 and the
    // sign stays positive.
    int mcount = 0;
    int sign = 1;
    for (const SubscriptDescriptor& d : desc) {
        if (!loop) break;
        if (d.lowVar == v || d.upVar == v ||
            (boundIsName(d.lowVar) && Pan_recKind(s, region, d.lowVar) != recUntouched))
            ++mcount;
        if (d.lowVar == d.upVar && boundIsName(d.lowVar) && d.lowVar < T &&
            (d.lowVar == v || Pan_recKind(s, region, d.lowVar) != recUntouched))
            sign = -1;
        // A range spanned by an inner loop whose bounds the loop variable
        // sets (the row A(ROWSTR(J):ROWSTR(J+1)-1) of a sparse matrix in a
        // loop over J) moves with every iteration: its count is each
        // iteration's, and a part of the loop moves as many rows of it.
        if (d.lowVar == d.upVar && d.lowVar < 0 && innerLoopFollows(s, d.lowVar, v)) sign = -1;
    }
    auto known = [](std::int32_t bound) { return bound != notConstant; };
    std::int64_t count = 1;
    for (int j = 0; j < ndims; ++j) {
        const SubscriptDescriptor& d = desc[static_cast<std::size_t>(j)];
        // A dimension missing from the bounds table is treated like one with unknown bounds, so it
        // falls back to the guessed extent instead of reading past the table.
        std::int64_t dl = j < static_cast<int>(b.size()) ? b[static_cast<std::size_t>(j)].lower : notConstant;
        std::int64_t du = j < static_cast<int>(b.size()) ? b[static_cast<std::size_t>(j)].upper : notConstant;
        bool both = known(static_cast<std::int32_t>(dl)) && known(static_cast<std::int32_t>(du));
        std::int32_t lk = d.lowVar, uk = d.upVar;
        std::int64_t lo = d.lowOff, uo = d.upOff;
        std::int64_t factor;
        // The order of these cases matters, because later ones rely on what earlier ones have
        // taken: a negative lower kind that reaches its last branch, for example, is no longer
        // paired with the same inner loop or with a declared upper bound.
        if (boundIsDeclared(lk) && boundIsDeclared(uk)) {
            factor = both ? du - dl + 1 : extent;
        } else if ((boundIsDeclared(lk) && !boundIsDeclared(uk)) || (lk < 0 && boundIsDeclared(uk))) {
            // One end is declared and the other unknown, so half the dimension is assumed: bounds
            // 1:100 give 99/2 + 1 = 50.
            factor = both ? (du - dl) / 2 + 1 : extent;
        } else if (lk < 0 && uk < 0 && lk == uk) {
            // Both ends follow the same inner loop, so the section spans its iterations widened by
            // the offset difference: ten iterations of A(K:K+1) cover 10 + 1 = 11 elements.
            long q = -static_cast<long>(lk);
            std::int64_t iterations = q < s.R() ? m.regions[static_cast<std::size_t>(q)].numIters : 0;
            factor = iterations + (uo - lo);
        } else if (lk < 0) {
            factor = extent;
        } else if ((lk == 0 || lk > 3) && lk == uk) {
            // Ends of the same kind cancel out and only the offsets count: 3:7 and IX+3:IX+7 both
            // give 5.
            factor = uo - lo + 1;
            if (factor < 0) factor = -factor;
        } else if (lk == 0) {
            // A lower kind of 0 holds its position in the offset, and the upper end is estimated
            // halfway to the declared bound: from 1 with an upper bound of 100 the factor is 99/2
            // + 1 = 50.
            factor = known(static_cast<std::int32_t>(du)) ? (du - lo) / 2 + 1 : extent;
        } else if (uk == 0 && lk > 3) {
            factor = known(static_cast<std::int32_t>(dl)) ? (uo - dl) / 2 + 1 : extent;
        } else {
            factor = both ? du - dl + 1 : extent;
        }
        count = multiply(count, factor);
    }
    // The product so far covers the range of the moving dimension as a whole, and here it is
    // shared out over the iterations. A(I-1:I+1, 1:50) gives 3 * 50 = 150; over 100 iterations
    // that is 1.5, rounded to 2, and the result is returned as -2.
    if (mcount == 1 && loop) {
        for (const SubscriptDescriptor& d : desc) {
            bool sameSign = (static_cast<std::int64_t>(d.stride) * step) > 0;
            if (d.lowVar == v && d.upVar == v && d.upOff != d.lowOff && sameSign && (step == 1 || step == -1)) {
                std::int64_t iterations = m.regions[static_cast<std::size_t>(region)].numIters;
                // An iteration count below one is raised to one, which also keeps the division
                // from meeting zero.
                if (iterations < 1) iterations = 1;
                std::int64_t perIteration = static_cast<std::int64_t>(static_cast<double>(count) / iterations + 0.5);
                count = perIteration < 1 ? 1 : perIteration;
                sign = -1;
                break;
            }
        }
    }
    if (count < 0) count = 0;
    // The guesses can exceed the array, so the count is capped at its element total: two guessed
    // extents of 32 make 1024, which becomes 1000 for the array of 1000 elements.
    if (esize > 0 && length / esize < count) count = length / esize;
    return static_cast<long>(saturate(count) * sign);
}

std::string Pan_markLoopVar(PanState& s, const std::string& text, int loopVariable, int index, int flag) {
    std::string variable = loopVariable >= 0 && loopVariable < s.T() ? Pan_storedName(s, loopVariable) : std::string();
    std::string out;
    std::string token;
    Tok_setText(text);
    for (int code; (code = Tok_scan(token)) != tokEnd;) {
        if (code == tokName && !variable.empty() && token == variable) {
            if (flag == 0) out += kDesLoopVariable;
            else if (flag > 0 && index == 0) out += std::string(Name_text(loopVariable)) + "_ZARN_LOW";
            else if (flag > 0 && index == 1) out += std::string(Name_text(loopVariable)) + "_ZARN_UP";
            else if (flag < 0) out += token;
        } else if (code == tokName && token == "zarn_$") {
            // This token becomes the loop variable marker whatever the flag says, even when no
            // loop variable is given.
            out += kDesLoopVariable;
        } else {
            out += token;
        }
    }
    return out;
}

// Index 0 makes the lower bound, 1 the upper and 2 the step. The descriptor is not const because a
// bound may be replaced in it while its text is made; callers that must not see that pass a copy.
std::string Pan_boundText(PanState& s, SubscriptDescriptor& d, int array, int index, int dimension, int flag) {
    ModuleTables& m = s.m;
    int region = s.curRegion;
    bool loop = Pan_isLoopRegion(s, region);
    // kind is a reference into the descriptor while offset is a copy, so the replacement below
    // changes the stored kind only. The old offset stays behind, and the declared text of a lower
    // or upper bound is written without it.
    std::int32_t& kind = index == 0 ? d.lowVar : (index == 1 ? d.upVar : d.loopRef);
    long offset = index == 0 ? d.lowOff : (index == 1 ? d.upOff : d.stride);
    int T = s.T();
    if (boundIsName(kind) && kind >= T) Pan_databaseError(s, ": " + std::to_string(s.curModule) + ".ar");
    // A bound on a variable the loop modifies is replaced by the declared bound.
    if (loop && boundIsName(kind) && s.curOut != nullptr && rowHas(*s.curOut, kind) &&
        Pan_recKind(s, region, kind) < kRecurrenceFormKind)
        kind = index == 0 ? boundDeclaredLow : (index == 1 ? boundDeclaredUp : boundDeclaredStep);
    const ArrayBounds& b = m.arrayBounds[array];
    auto declared = [&](int k) -> std::string {
        if (dimension < 0 || static_cast<std::size_t>(dimension) >= b.size()) return "";
        const ArrayDimension& bounds = b[static_cast<std::size_t>(dimension)];
        return k == boundDeclaredLow ? lowerBoundText(bounds) : upperBoundText(bounds);
    };
    std::string text;
    if (kind == boundConstant) {
        text = std::to_string(offset);
    } else if ((kind == boundDeclaredLow || kind == boundDeclaredUp) && index < 2) {
        text = declared(kind);
    } else if (kind == boundDeclaredStep) {
        if (index == 2) Pan_fatal(s, systemInternal);
        // The step's text is made from a copy, so any replacement made for it does not reach the
        // stored descriptor.
        SubscriptDescriptor step = d;
        std::string st = Pan_boundText(s, step, array, 2, dimension, flag);
        // The sign of the step decides at run time which declared bound comes first. For bounds 1
        // and 10 and step -1, the lower text gives -1*MIN(-1,-10) = 10 and the upper
        // -1*MAX(-1,-10) = 1; with step 1 they give 1 and 10.
        const char* pattern = index == 0 ? "ISIGN(1,%s)*MIN(ISIGN(1,%s)*%s,ISIGN(1,%s)*%s)"
                                         : "ISIGN(1,%s)*MAX(ISIGN(1,%s)*%s,ISIGN(1,%s)*%s)";
        std::string low = declared(boundDeclaredLow), up = declared(boundDeclaredUp);
        // The first call only measures. The string then gets one character more for the
        // terminating zero that snprintf writes, and the last resize drops it again.
        int n = std::snprintf(nullptr, 0, pattern, st.c_str(), st.c_str(), low.c_str(), st.c_str(), up.c_str());
        text.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), pattern, st.c_str(), st.c_str(), low.c_str(), st.c_str(), up.c_str());
        text.resize(static_cast<std::size_t>(n));
    } else if (kind < 0) {
        long q = -static_cast<long>(kind);
        if (q >= s.R()) Pan_databaseError(s, ": " + std::to_string(s.curModule) + ".ar");
        // The index picks the matching control text of the inner loop. A lower text "2" with
        // offset -1 becomes "2-1"; the sum is not worked out, since the text may be any
        // expression.
        text = m.doLoops[static_cast<std::size_t>(q)].record.texts[static_cast<std::size_t>(index)];
        if (offset != 0) text += signedOffset(offset);
    } else if (kind == boundDeclaredLow || kind == boundDeclaredUp) {
        // Only a step gets here, because the branch for declared bounds above has already taken
        // indexes 0 and 1.
        text = signedOffset(offset);
    } else {
        int rec = Pan_recKind(s, region, kind);
        std::string name = Pan_storedName(s, kind);
        std::string buffer;
        const std::string* parens = Pan_lastParens(recTextOf(s, region, kind), buffer);
        std::string inner = parens != nullptr ? *parens : "";
        if (rec == recInduction || ((rec == recInductionRead || rec == recInductionCarried) && index == 2)) Pan_fatal(s, systemInternal);
        // The two induction forms shift opposite ends of the share by the increment taken from the
        // recurrence text. For K with increment 2, recInductionRead gives "K_ZARN_LOW+(2)" and
        // "K_ZARN_UP", while recInductionCarried gives "K_ZARN_LOW" and "K_ZARN_UP-(2)".
        if (rec == recInductionRead) {
            text = index == 0 ? name + "_ZARN_LOW+(" + inner + ")" : name + "_ZARN_UP";
        } else if (rec == recInductionCarried) {
            text = index == 0 ? name + "_ZARN_LOW" : name + "_ZARN_UP-(" + inner + ")";
        } else {
            text = name;
        }
        // X(IX+1) moves with IX as X(IX) does, one element further.
        if (offset != 0) text += signedOffset(offset);
    }
    // Marking comes last so that it also reaches a loop variable inside an inner loop's control
    // text or a declared bound, not just one that is the bound itself.
    if (loop) text = Pan_markLoopVar(s, text, m.doLoops[static_cast<std::size_t>(region)].variable, index, flag);
    return text;
}

namespace {

// Must be called for each dimension of an array in order, with last set on the final one.
// overlapUndecided stays true until some dimension settles the question, and both state flags are
// reset only at the last dimension, so a skipped final call would carry them over into the next
// array.
void writeOverlap(PanState& s, const SubscriptDescriptor& d, long count, int array, bool last, bool apart,
                  ByteWriter& out) {
    ModuleTables& m = s.m;
    int region = s.curRegion;
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(region)];
    int I = loop.variable;
    auto isInduction = [&](std::int32_t kind) {
        return boundIsName(kind) && Pan_recKind(s, region, kind) >= kRecurrenceFormKind;
    };
    if (count < 0) s.overlapUndecided = false;
    if (d.lowVar == I && d.upVar == I) {
        s.overlapUndecided = false;
        std::int64_t ov = apart ? 0 : Pan_overlapWidth(d, loop.record.step());
        if (ov > 0) {
            out.u8(kDesOverlapOpen);
            out.bytes(std::to_string(ov));
            out.u8(kDesOverlapClose);
        }
    } else if (!isInduction(d.lowVar) && !isInduction(d.upVar)) {
        // Nothing is left to mark when the count is already per iteration or zero, or when the
        // array itself is a recurrence.
        if (count < 1 || Pan_recKind(s, region, array) >= kRecurrenceFormKind) {
            s.overlapUndecided = false;
        } else if (Pan_boundDependsOnOutput(s, d, I)) {
            s.overlapUndecided = false;
            // overlapWarned limits the message to one per array, however many of its dimensions
            // depend on the loop's output.
            if (s.pendingPardo != 0 && !s.overlapWarned) {
                Pan_diag(s, panOverlapNotGuaranteed, Name_text(array));
                s.overlapWarned = true;
            }
        }
    } else {
        s.overlapUndecided = false;
    }
    if (last) {
        // No dimension has shown how the iterations' sections relate, so notConstant is written in
        // place of a width.
        if (s.overlapUndecided) {
            out.u8(kDesOverlapOpen);
            out.bytes(std::to_string(notConstant));
            out.u8(kDesOverlapClose);
        }
        s.overlapWarned = false;
        s.overlapUndecided = true;
    }
}

// The dimensions of an array's item, "(" ... ")", as its texts hold them.
void writeDimensions(PanState& s, int name, int slot, int direction, long ne, ByteWriter& out) {
    ModuleTables& m = s.m;
    bool loop = Pan_isLoopRegion(s, s.curRegion);
    const DoLoop* dl = loop ? &m.doLoops[static_cast<std::size_t>(s.curRegion)] : nullptr;
    int v = loop ? dl->variable : -1;
    Descriptors& desc = descriptorsOf(s, name, s.curRegion, direction);
    // This is the same test for moving dimensions as in Pan_sectionCount. Change both together, or
    // the share bounds written here will no longer match the per-iteration count in the item's
    // head.
    int mcount = 0;
    if (loop)
        for (const SubscriptDescriptor& d : desc)
            if (d.lowVar == v || d.upVar == v ||
                (boundIsName(d.lowVar) && Pan_recKind(s, s.curRegion, d.lowVar) != recUntouched))
                ++mcount;
    bool apart = loop && Pan_partsWriteApart(desc, v);
    out.u8('(');
    for (std::size_t j = 0; j < desc.size(); ++j) {
        SubscriptDescriptor& d = desc[j];
        bool last = j + 1 == desc.size();
        if (j > 0) out.u8(kDesSeparator);
        // A single position is written bare, without the range brackets. A name the loop writes is
        // excluded because Pan_boundText turns its two ends into different declared bounds, and
        // recurrences are excluded because their ends get separate low and high texts.
        bool single = d.lowVar == d.upVar && d.lowOff == d.upOff &&
                      (d.lowVar == boundConstant || boundIsName(d.lowVar)) &&
                      !(boundIsName(d.lowVar) && s.curOut != nullptr && rowHas(*s.curOut, d.lowVar)) &&
                      Pan_recKind(s, s.curRegion, d.lowVar) < kRecurrenceFormKind;
        if (single) {
            out.bytes(Pan_boundText(s, d, name, 0, static_cast<int>(j), 0));
            if (slot == 0 && loop) writeOverlap(s, d, ne, name, last, apart, out);
        } else {
            // When set, the range is written for a processor's whole share instead of one
            // iteration: A(I-1:I+1) with step 1 becomes I_ZARN_LOW-1, I_ZARN_UP+1 and step 1. This
            // holds only for loop steps of 1 or -1 running in the direction of the stride.
            bool flag = loop && ((mcount == 1 && d.lowVar == v) || d.upVar == v) &&
                        static_cast<std::int64_t>(d.stride) * dl->record.step() > 0 && d.lowOff != d.upOff &&
                        (dl->record.step() == 1 || dl->record.step() == -1);
            out.u8(kDesRangeOpen);
            out.bytes(Pan_boundText(s, d, name, 0, static_cast<int>(j), flag ? 1 : 0));
            out.u8(kDesSeparator);
            out.bytes(Pan_boundText(s, d, name, 1, static_cast<int>(j), flag ? 1 : 0));
            out.u8(kDesSeparator);
            if (flag) out.bytes(std::to_string(dl->record.step()));
            else out.bytes(Pan_boundText(s, d, name, 2, static_cast<int>(j), 0));
            if (slot == 0 && loop) writeOverlap(s, d, ne, name, last, apart, out);
            out.u8(kDesRangeClose);
        }
    }
    out.u8(')');
}

// Whether the section of an array stands in some dimension on a declared
// bound, which is where the analysis puts what it could not describe (a
// subscript through an index array or a product, an unknown step, a bound
// the loop changes). A dummy's declared bounds may be a note in any
// dimension: past the last one the caller's array may go on, and a row
// read through an index past a leading bound (A(IDX(K), K) of A(M, N)
// with IDX(K) = M+1) is an element of the next column, which the part
// that takes column K does not move. An assumed-size dummy whose last
// bound the callers set ends where their arrays end, and its last
// dimension is not marked.
bool standsForUndescribed(PanState& s, int name, int direction) {
    const Descriptors& desc = descriptorsOf(s, name, s.curRegion, direction);
    const bool sized = s.m.sizedByCallers.count(name) != 0;
    for (std::size_t k = 0; k < desc.size(); ++k) {
        // Only the last dimension is exempt; a declared bound in a leading dimension of such a
        // dummy still flags the item.
        if (sized && k + 1 == desc.size()) continue;
        const SubscriptDescriptor& d = desc[k];
        if (boundIsDeclared(d.lowVar) || boundIsDeclared(d.upVar) || boundIsDeclared(d.loopRef)) return true;
    }
    return false;
}

}  // namespace

// Appends the item and returns true, or returns false if the name is already marked as written for
// this slot. Slots 0 and 2 share the descriptors of direction 0 and the others use direction 1,
// but each slot keeps its own written marks.
bool Pan_writeDesItem(PanState& s, int name, int slot) {
    ModuleTables& m = s.m;
    FlagVector& written = s.desWritten[slot];
    if (written[static_cast<std::size_t>(name)]) return false;
    // A name with a recurrence kind above recNone is not marked, so a later call for the same slot
    // writes its item again.
    written[static_cast<std::size_t>(name)] = Pan_recKind(s, s.curRegion, name) > recNone ? 0 : 1;
    int direction = (slot == 0 || slot == 2) ? 0 : 1;
    bool array = Pan_isArray(s, name) && Pan_ndims(s, name) > 0;
    // The count is taken before the texts because writeOverlap needs it, so it reflects the bounds
    // as they stood before any replacement.
    long ne = Pan_sectionCount(s, name, s.curRegion, direction);
    bool local = name >= s.G();
    // The texts are made first: a bound on a variable the loop writes
    // becomes a declared bound as its text is made, and that counts for
    // the item's flags.
    ByteWriter texts;
    texts.bytes(Pan_storedName(s, name));
    if (array) writeDimensions(s, name, slot, direction, ne, texts);
    texts.u8(0);
    std::int32_t flags = array && standsForUndescribed(s, name, direction) ? desItemUndescribed : 0;
    ByteWriter& out = s.des.buffer;
    encodeDesItemHead(out, name, static_cast<std::int32_t>(ne), m.nameLength[static_cast<std::size_t>(name)],
                      local ? Type_size(m.nameType[static_cast<std::size_t>(name)]) : 0,
                      ne > 0 && Pan_recKind(s, s.curRegion, name) <= recNone ? 1 : 0, flags);
    out.bytes(texts.data());
    return true;
}


// The text must be a plain integer, since the suffix is glued to it: "0" becomes "0.E0" for a
// REAL*4 and "(0.D0,0.D0)" for a COMPLEX*16. Types outside the numbered range, and numbers not
// matched below, return it unchanged.
std::string Pan_typedConst(const std::string& text, int type) {
    if (type == 1) return "CHR(" + text + ")";  // CHARACTER*1: a positive code is a length
    if (type >= 0 || type < -kLastTypeNumber) return text;
    int n = -type;  // the type number
    if ((n >= typeNumberComplex16 && n <= kLastTypeNumber) || n == typeNumberDoubleComplex)
        return "(" + text + ".D0,0.D0)";
    if (n == typeNumberComplex8 || n == typeNumberComplex) return "(" + text + ".E0,0.E0)";
    if ((n >= typeNumberReal8 && n < typeNumberComplex8) || n == typeNumberDoublePrecision) return text + ".D0";
    if (n == typeNumberReal4 || n == typeNumberReal) return text + ".E0";
    return text;
}

// Fetches the content of the last parentheses into the caller's buffer and returns a pointer to
// that buffer, which must outlive the result. "K+(2)" gives "2", and so does "F(G(2))", because
// all closing parentheses at the end are skipped first.
const std::string* Pan_lastParens(const std::string* text, std::string& buffer) {
    if (text == nullptr) return nullptr;
    const std::string& t = *text;
    if (t.empty()) return nullptr;
    long i = static_cast<long>(t.size()) - 1;
    while (i > 0 && t[static_cast<std::size_t>(i)] == ')') --i;
    // The index is signed so that it can reach -1 when there is no opening parenthesis; the
    // substring then starts at 0 and takes in the text from its beginning.
    long j = i;
    while (j >= 0 && t[static_cast<std::size_t>(j)] != '(') --j;
    // Empty parentheses leave i equal to j and give null, as does content longer than 14
    // characters.
    if (i - j > 14 || i == j) return nullptr;
    buffer = t.substr(static_cast<std::size_t>(j + 1), static_cast<std::size_t>(i - j));
    return &buffer;
}

}  // namespace zarn
