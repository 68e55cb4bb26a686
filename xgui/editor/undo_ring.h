// The editor's undo and redo rings and the binary search the editor and the
// help viewer share. No X here.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace zarn::xgui {

// One recorded change: the range start..end of the text before it was
// replaced; deleted is what stood there, inserted what came instead.
struct UndoStep {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::string deleted;
    std::string inserted;
};

// The recent changes, oldest first. A ring of 50 slots keeps one free, so it
// holds at most 49 steps; a push onto a full ring drops the oldest.
class UndoRing {
public:
    static constexpr std::size_t kSlots = 50;
    static constexpr std::size_t kCapacity = kSlots - 1;

    void push(UndoStep step);
    // The newest step, taken off the ring; none when the ring is empty.
    [[nodiscard]] std::optional<UndoStep> pop();
    void clear() { steps_.clear(); }
    [[nodiscard]] bool empty() const { return steps_.empty(); }
    [[nodiscard]] std::size_t size() const { return steps_.size(); }

private:
    std::deque<UndoStep> steps_;
};

// Binary search of count elements sorted by compare (negative, 0, positive as
// strcmp): position + 1 of a hit, -(insertion point) - 1 of a miss, -1 for an
// empty or missing array.
template <typename Key, typename Element, typename Compare>
[[nodiscard]] int Find_Sorted(const Key& key, const Element* array, int count, Compare compare) {
    if (array == nullptr || count <= 0) return -1;
    int lo = 0;
    int hi = count - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(key, array[mid]) <= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int last = compare(key, array[lo]);
    if (last < 0) return -lo - 1;
    if (last == 0) return lo + 1;
    return -(lo + 1) - 1;
}

}  // namespace zarn::xgui
