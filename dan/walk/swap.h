// The section swap file IO.SWP: while pass 2 analyses a module, the rows,
// section lists and recurrence cells of outer levels may move out of memory
// when the free-memory probe reports little memory, and come back when a
// level is needed again. The same check drives the "Analyzing ..." progress
// texts. With the stage library's probe memory is always ample and nothing
// is swapped; tests inject a probe of their own (Dan::memoryProbe).
#pragma once

#include "dan/levels/levels.h"
#include "dan/state.h"

namespace zarn::dan {

// The swap file of one module in pass 2: opened (emptied) when the module
// is loaded, closed after its result files.
class SwapFile final : public SwapHooks {
public:
    SwapFile(Dan& d);
    ~SwapFile() override;
    SwapFile(const SwapFile&) = delete;
    SwapFile& operator=(const SwapFile&) = delete;

    void loopEntry(int currentLevel) override;
    void out(int level) override;
    void inAll(int level) override;
    void inCells(int level) override;
    void memCheck() override;

private:
    Dan& d_;
};

// The swap operations on the current module; each does nothing without a
// swap file.
void Swap_out(Dan& d, int level);
void Swap_inAll(Dan& d, int level);
void Swap_inSections(Dan& d, int level);
void Swap_inUse(Dan& d, int level);
void Swap_inMod(Dan& d, int level);
void Swap_inCells(Dan& d, int level);
// Once per statement, at loop exit and per region written: the swap check
// and the progress action.
void Swap_memCheck(Dan& d);

}  // namespace zarn::dan
