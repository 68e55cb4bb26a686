// Merging of storage groups with a union-find over the rows, linear in the
// bytes of the rows.
#include "dan/load/groups.h"

#include <numeric>

namespace zarn::dan {
namespace {

// Follows parents to the root, pointing each visited row at its grandparent so that later searches
// are shorter. The loop ends because the merge only links a larger root to a smaller one, so no
// parent exceeds its row.
int findRoot(std::vector<int>& parent, int i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
        parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        i = parent[static_cast<std::size_t>(i)];
    }
    return i;
}

}  // namespace

MergedGroups Groups_merge(const std::vector<Row>& rows, int N, int firstMember, int lastMember) {
    // The rows kept: those with a member.
    std::vector<const Row*> kept;
    for (const Row& row : rows) {
        bool member = false;
        // A row shorter than N counts as holding zeros in the missing places.
        for (int n = firstMember; n <= lastMember && n < N && !member; ++n)
            member = static_cast<std::size_t>(n) < row.size() && row[static_cast<std::size_t>(n)] != 0;
        if (member) kept.push_back(&row);
    }
    std::vector<int> parent(kept.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Remembering one row per name is enough: each later holder is joined to that first one, so
    // rows need not be compared in pairs.
    std::vector<int> firstRowOf(static_cast<std::size_t>(N), -1);
    for (std::size_t r = 0; r < kept.size(); ++r) {
        const Row& row = *kept[r];
        // Runs over all N names, not just the member range, so two kept rows that share only a
        // name outside it still merge.
        for (int n = 0; n < N && static_cast<std::size_t>(n) < row.size(); ++n) {
            if (row[static_cast<std::size_t>(n)] == 0) continue;
            int& first = firstRowOf[static_cast<std::size_t>(n)];
            if (first < 0) {
                first = static_cast<int>(r);
                continue;
            }
            // With (P,Q), (R,S), (Q,R) as rows 0, 1, 2, Q links 2 to 0, then R finds roots 1 and 0
            // and links 1 to 0.
            int a = findRoot(parent, first);
            int b = findRoot(parent, static_cast<int>(r));
            // The group keeps the place of its earliest row.
            if (a < b) parent[static_cast<std::size_t>(b)] = a;
            else if (b < a) parent[static_cast<std::size_t>(a)] = b;
        }
    }
    MergedGroups out;
    out.groupOf.assign(static_cast<std::size_t>(N), -1);
    std::vector<int> groupOfRoot(kept.size(), -1);
    for (std::size_t r = 0; r < kept.size(); ++r) {
        int root = findRoot(parent, static_cast<int>(r));
        int& group = groupOfRoot[static_cast<std::size_t>(root)];
        // A root is the smallest row of its group and so is met first, which numbers groups by
        // their earliest row.
        if (group < 0) {
            group = static_cast<int>(out.rows.size());
            out.rows.emplace_back(static_cast<std::size_t>(N), 0);
        }
        Row& target = out.rows[static_cast<std::size_t>(group)];
        const Row& row = *kept[r];
        for (int n = 0; n < N && static_cast<std::size_t>(n) < row.size(); ++n)
            if (row[static_cast<std::size_t>(n)] != 0) target[static_cast<std::size_t>(n)] = 1;
    }
    // No name is left in two groups, so each entry is set at most once.
    for (std::size_t group = 0; group < out.rows.size(); ++group)
        for (int n = firstMember; n <= lastMember && n < N; ++n)
            if (out.rows[group][static_cast<std::size_t>(n)] != 0) out.groupOf[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(group);
    return out;
}

}  // namespace zarn::dan
