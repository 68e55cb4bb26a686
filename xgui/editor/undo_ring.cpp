// The editor's undo and redo rings.
#include "xgui/editor/undo_ring.h"

namespace zarn::xgui {

void UndoRing::push(UndoStep step) {
    steps_.push_back(std::move(step));
    if (steps_.size() > kCapacity) steps_.pop_front();
}

std::optional<UndoStep> UndoRing::pop() {
    if (steps_.empty()) return std::nullopt;
    UndoStep step = std::move(steps_.back());
    steps_.pop_back();
    return step;
}

}  // namespace zarn::xgui
