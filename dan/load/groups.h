// Groups of names that share storage: EQUIVALENCE groups of a module and the
// alias rows its callers recorded. Rows that share a name are merged until no
// two groups share one, so (P,Q), (R,S), (Q,R) is one group: a name in two
// groups would let a later stage miss that writing one changes the other.
#pragma once

#include <cstdint>
#include <vector>

#include "dan/state.h"

namespace zarn::dan {

struct MergedGroups {
    std::vector<Row> rows;              // one per group, N bytes, in the order of each group's first row
    std::vector<std::int32_t> groupOf;  // per name index: its group, or -1
};

// Merges rows over the N names (longer rows are cut to N). Rows share a
// name when both hold any index 0 .. N-1; groupOf is set for the names
// firstMember .. lastMember, and a row holding none of those is dropped.
MergedGroups Groups_merge(const std::vector<Row>& rows, int N, int firstMember, int lastMember);

}  // namespace zarn::dan
