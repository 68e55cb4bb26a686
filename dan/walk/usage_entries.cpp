// Usage entries of %d.FPR and %d.PGB.
#include "dan/walk/usage_entries.h"

#include <tuple>
#include <utility>

#include "dan/levels/loops.h"
#include "dan/levels/sections.h"

namespace zarn::dan {
namespace {

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

// The tag-3 entry of array a from a section; a descriptor naming the local of
// an invariant COMMON member is written as the member's global index.
UsageEntry sectionEntry(const Dan& d, int a, const ArraySection& s, bool wholeWhenNotConstant) {
    const ModuleTables& mod = d.mod;
    UsageEntry e;
    e.tag = kUsageSection;
    e.type = mod.nameTypes[at(a)];
    e.zero = 0;
    const auto& bounds = mod.dimBounds[at(a)];
    for (std::size_t j = 0; j < bounds.size(); ++j) {
        e.declared.push_back({bounds[j].lower, bounds[j].upper});
        SectionDimension dim{j < s.desc.size() ? s.desc[j] : kSectionWhole, j < s.low.size() ? s.low[j] : 0,
                             j < s.up.size() ? s.up[j] : 0};
        if (dim.desc < 0) {
            bool constant = bounds[j].lower != kNotConstant && bounds[j].upper != kNotConstant;
            dim = constant || !wholeWhenNotConstant
                      ? SectionDimension{kSectionConstant, bounds[j].lower, bounds[j].upper}
                      : SectionDimension{kSectionWhole, 0, 0};
        }
        if (mod.isLocal(dim.desc) && mod.memberGlobal[at(dim.desc)] != 0) dim.desc = mod.memberGlobal[at(dim.desc)];
        e.section.push_back(dim);
    }
    return e;
}

// The bound base + offset as the callers can read it: a constant, or one of
// the module's INTEGER dummies that nothing in the module (its callees
// included) changes and that shares storage with nothing, plus the offset.
ArgumentBound argumentBound(const Dan& d, const LinearForm& f, std::int64_t extra = 0) {
    const ModuleTables& mod = d.mod;
    std::int64_t value = static_cast<std::int64_t>(f.offset) + extra;
    if (f.base == kNoName || value < INT32_MIN || value > INT32_MAX) return {};
    if (f.base == 0) return {kBoundConstant, static_cast<std::int32_t>(value)};
    const int n = f.base;
    if (!mod.isLocal(n) || mod.isArg[at(n)] == 0 || d.lev.modRows[0][at(n)] != 0) return {};
    if (mod.equivGroupOf[at(n)] >= 0 || mod.aliasGroupOf[at(n)] >= 0) return {};
    int position = 0;
    for (int m = mod.G; m < n; ++m) position += mod.isArg[at(m)] != 0 ? 1 : 0;
    return {position, static_cast<std::int32_t>(value)};
}

bool known(const ArgumentBound& b) { return b.argument != kBoundUnknown; }

// How far a dummy's subscripts reach along a dimension whose section runs
// over loop L (descriptor -L, offsets low and up): an upward loop reaches
// start + low .. end + up (its last value may fall short of the end, never
// past it); a downward one keeps its offsets exchanged, end + up .. start +
// low. An end the callers cannot read (a bound computed in the routine, an
// indirect bound, a step that is no constant) is unknown.
std::pair<ArgumentBound, ArgumentBound> loopReach(const Dan& d, const ArraySection& s, std::size_t j) {
    const std::int64_t loop = -static_cast<std::int64_t>(s.desc[j]);
    if (loop <= 0 || loop >= static_cast<std::int64_t>(d.mod.loops.size())) return {};
    const DoLoop& l = d.mod.loops[at(loop)];
    const std::int32_t step = l.record.step();
    if (step == kNotConstant || step == 0) return {};
    if (step > 0) return {argumentBound(d, l.linear.lowForm, s.low[j]), argumentBound(d, l.linear.upForm, s.up[j])};
    return {argumentBound(d, l.linear.upForm, s.up[j]), argumentBound(d, l.linear.lowForm, s.low[j])};
}

// The argument bounds of dummy array n whose section s is about to have its
// loop ranges resolved: per dimension the declared bounds and, for a loop
// range, what the loop's subscripts reach, which may pass the declared
// bounds (X(J+1) for J up to N in X(N), a wrap the caller keeps); empty when
// no dimension needs them or the array's storage is unreliable.
std::vector<DimensionArguments> dimensionArguments(const Dan& d, int n, const ArraySection& s) {
    const ModuleTables& mod = d.mod;
    const auto& bounds = mod.dimBounds[at(n)];
    if (mod.unreliable[at(n)] != 0 || at(n) >= mod.boundTexts.size() || mod.boundTexts[at(n)].size() != bounds.size())
        return {};
    std::vector<DimensionArguments> out(bounds.size());
    bool any = false;
    for (std::size_t j = 0; j < bounds.size(); ++j) {
        DimensionArguments& a = out[j];
        const BoundTexts& texts = mod.boundTexts[at(n)][j];
        a.declaredLower = bounds[j].lower != kNotConstant ? ArgumentBound{kBoundConstant, bounds[j].lower}
                                                          : argumentBound(d, Lin_parse(d, texts.lower));
        a.declaredUpper = bounds[j].upper != kNotConstant ? ArgumentBound{kBoundConstant, bounds[j].upper}
                                                          : argumentBound(d, Lin_parse(d, texts.upper));
        const bool constant = bounds[j].lower != kNotConstant && bounds[j].upper != kNotConstant;
        any = any || (!constant && known(a.declaredLower) && known(a.declaredUpper));
        if (j >= s.desc.size() || s.desc[j] >= 0) continue;
        std::tie(a.sectionLow, a.sectionUp) = loopReach(d, s, j);
        any = any || (known(a.sectionLow) && known(a.sectionUp));
    }
    return any ? out : std::vector<DimensionArguments>{};
}

}  // namespace

UsageEntry argumentEntry(Dan& d, int n, bool flagged, bool isUse) {
    UsageEntry e;
    if (!flagged) return e;
    e.tag = kUsageWhole;
    e.type = d.mod.nameTypes[at(n)];
    if (d.mod.isArr[at(n)] == 0) return e;
    int found = isUse ? Sec_findUse(d, 0, n) : Sec_findMod(d, 0, n);
    if (found < 0) return e;
    ArraySection& s = (isUse ? d.lev.useSections[0] : d.lev.modSections[0]).sections[at(found)];
    // The loop ranges are resolved in the list itself, so that %d.DAR shows
    // what the callers were told.
    std::vector<DimensionArguments> arguments = dimensionArguments(d, n, s);
    const auto& bounds = d.mod.dimBounds[at(n)];
    for (std::size_t j = 0; j < s.desc.size() && j < bounds.size(); ++j) {
        if (s.desc[j] >= 0) continue;
        // Never the declared bounds: the caller's array goes on past them
        // often enough (a wrap, a halo, X(1) standing for any length). A
        // reach the routine knows as numbers is the section; one given by
        // the routine's arguments the callers resolve with the values they
        // pass; one nobody can read is the whole dimension.
        const bool numbers = j < arguments.size() && arguments[j].sectionLow.argument == kBoundConstant &&
                             arguments[j].sectionUp.argument == kBoundConstant &&
                             arguments[j].sectionLow.value <= arguments[j].sectionUp.value;
        if (numbers) {
            s.desc[j] = 0;
            s.low[j] = arguments[j].sectionLow.value;
            s.up[j] = arguments[j].sectionUp.value;
        } else {
            s.desc[j] = 1;
            s.low[j] = s.up[j] = 0;
        }
    }
    e = sectionEntry(d, n, s, true);
    e.arguments = std::move(arguments);
    return e;
}

UsageEntry globalArrayEntry(const Dan& d, int v, bool isUse) {
    int found = isUse ? Sec_findUse(d, 0, v) : Sec_findMod(d, 0, v);
    if (found < 0) return UsageEntry{};
    const ArraySection& s = (isUse ? d.lev.useSections[0] : d.lev.modSections[0]).sections[at(found)];
    return sectionEntry(d, v, s, false);
}

}  // namespace zarn::dan
