// Conversion of section lists for the writers.
#include "dan/walk/section_records.h"

namespace zarn::dan {

SectionRecord toSectionRecord(const ArraySection& s) {
    SectionRecord r;
    r.array = s.array;
    // The length of desc sets the rank, so low and up must hold at least as many entries; an empty
    // desc gives a record without dimensions.
    for (std::size_t i = 0; i < s.desc.size(); ++i) r.dims.push_back({s.desc[i], s.low[i], s.up[i]});
    return r;
}

ArraySection fromSectionRecord(const SectionRecord& r) {
    ArraySection s;
    s.array = r.array;
    // One push to each list per dimension keeps the three equally long, as toSectionRecord needs.
    for (const SectionDimension& dim : r.dims) {
        s.desc.push_back(dim.desc);
        s.low.push_back(dim.low);
        s.up.push_back(dim.up);
    }
    return s;
}

// Builds copies in list order, so the caller may clear the level's sections afterwards; level is
// an unchecked index and must not be negative.
SectionLists levelSectionLists(const Dan& d, int level) {
    SectionLists lists;
    for (const ArraySection& s : d.lev.useSections[static_cast<std::size_t>(level)].sections)
        lists.use.push_back(toSectionRecord(s));
    for (const ArraySection& s : d.lev.modSections[static_cast<std::size_t>(level)].sections)
        lists.mod.push_back(toSectionRecord(s));
    return lists;
}

}  // namespace zarn::dan
