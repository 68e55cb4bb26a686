// The bound on the nesting that the recursive walks over expression trees
// (copying, folding, text, def/use, costs) may enter: deeper trees end the
// run with a coded message naming the statement instead of overflowing the
// stack. No statement that fits the card limits nests this deep by itself;
// statement functions that nest each other can.
#pragma once

#include "san/core/messages.h"
#include "san/core/state.h"

namespace zarn {

inline constexpr int kMaxExpressionDepth = 1000;

// One level of a walk: entering a level past the bound is fatal.
class ExpressionDepthGuard {
public:
    explicit ExpressionDepthGuard(SanState& s) : depth_(s.expressionDepth) {
        if (++depth_ > kMaxExpressionDepth) {
            depth_ = 0;  // the message ends the run; nothing walks on
            s.diag.fatal(SanMessage::ExpressionTooDeep, kMaxExpressionDepth);
        }
    }
    ~ExpressionDepthGuard() {
        if (depth_ > 0) --depth_;
    }
    ExpressionDepthGuard(const ExpressionDepthGuard&) = delete;
    ExpressionDepthGuard& operator=(const ExpressionDepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace zarn
