// Progress tokens: nothing without -ide, exact tokens with it.
#include <gtest/gtest.h>

#include "testing/child.h"
#include "stage/progress.h"

namespace zarn {
namespace {

void everyKind() {
    Progress_put(progressLine, 120L);
    Progress_put(progressModule, "MAIN");
    Progress_put(progressAction, "Reading");
    Progress_put(progressMemory, "tick");
    Progress_put(progressFile, "a.f");
    Progress_put(progressPass, "1");
    Progress_put(6, "six");
    Progress_put(7, "seven");
    Progress_put(progressModule, 5L);  // a line number is only a line token
}

TEST(Progress, TokensOnlyWithIde) {
    auto off = test::runChild(everyKind);
    EXPECT_EQ(off.out, "");
    auto on = test::runChild([] {
        Progress_enable();
        everyKind();
    });
    EXPECT_EQ(on.out, "LIN 120$MOD MAIN$ACT Reading$FIL a.f$PAS 1$");
}

}  // namespace
}  // namespace zarn
