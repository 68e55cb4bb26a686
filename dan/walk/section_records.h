// The stage's section lists (dan/state.h) as the format library's section
// records, and back: the one conversion the writers of %d.AR, %d.DAR and the
// swap file share.
#pragma once

#include "dan/state.h"
#include "formats/data/section_list.h"

namespace zarn::dan {

SectionRecord toSectionRecord(const ArraySection& s);
ArraySection fromSectionRecord(const SectionRecord& r);
// The USE and MOD lists of a level.
SectionLists levelSectionLists(const Dan& d, int level);

}  // namespace zarn::dan
