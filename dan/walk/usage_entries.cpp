// Usage entries of %d.FPR and %d.PGB.
#include "dan/walk/usage_entries.h"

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
        SectionDimension dim{j < s.desc.size() ? s.desc[j] : 1, j < s.low.size() ? s.low[j] : 0,
                             j < s.up.size() ? s.up[j] : 0};
        if (dim.desc < 0) {
            bool constant = bounds[j].lower != kNotConstant && bounds[j].upper != kNotConstant;
            dim = constant || !wholeWhenNotConstant ? SectionDimension{0, bounds[j].lower, bounds[j].upper}
                                                    : SectionDimension{1, 0, 0};
        }
        if (mod.isLocal(dim.desc) && mod.memberGlobal[at(dim.desc)] != 0) dim.desc = mod.memberGlobal[at(dim.desc)];
        e.section.push_back(dim);
    }
    return e;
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
    const auto& bounds = d.mod.dimBounds[at(n)];
    for (std::size_t j = 0; j < s.desc.size() && j < bounds.size(); ++j) {
        if (s.desc[j] >= 0) continue;
        bool constant = bounds[j].lower != kNotConstant && bounds[j].upper != kNotConstant;
        if (constant) {
            s.desc[j] = 0;
            s.low[j] = bounds[j].lower;
            s.up[j] = bounds[j].upper;
        } else {
            s.desc[j] = 1;
            s.low[j] = s.up[j] = 0;
        }
    }
    return sectionEntry(d, n, s, true);
}

UsageEntry globalArrayEntry(const Dan& d, int v, bool isUse) {
    int found = isUse ? Sec_findUse(d, 0, v) : Sec_findMod(d, 0, v);
    if (found < 0) return UsageEntry{};
    const ArraySection& s = (isUse ? d.lev.useSections[0] : d.lev.modSections[0]).sections[at(found)];
    return sectionEntry(d, v, s, false);
}

}  // namespace zarn::dan
