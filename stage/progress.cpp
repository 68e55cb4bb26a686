// Progress tokens. Each token is flushed at once so that it stays in order
// with the program's other output and the GUI sees it without delay; tokens
// have no separator, the reader splits the stream at each '$'.
#include "stage/progress.h"

#include <cstdio>

namespace zarn {

namespace {
bool progressOn = false;

const char* tokenName(int kind) {
    switch (kind) {
    case progressModule: return "MOD";
    case progressAction: return "ACT";
    case progressFile: return "FIL";
    case progressPass: return "PAS";
    default: return nullptr;
    }
}
}  // namespace

void Progress_enable() { progressOn = true; }
bool Progress_enabled() { return progressOn; }

void Progress_put(int kind, long line) {
    if (!progressOn || kind != progressLine) return;
    std::printf("LIN %ld$", line);
    std::fflush(stdout);
}

void Progress_put(int kind, const char* value) {
    const char* name = tokenName(kind);
    if (!progressOn || name == nullptr || value == nullptr) return;
    std::printf("%s %s$", name, value);
    std::fflush(stdout);
}

}  // namespace zarn
