// zarn.pan as a program: information requests, options, exit statuses, the
// module loop in call order with execution counts, and the files it writes.
#include <gtest/gtest.h>

#include "pan/tests/pan_support.h"

namespace zarn::test {
namespace {

TEST(PanProgram, SmokeRunsOnThreeModules) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f",
             "      PROGRAM MAIN\n"
             "      REAL A(10), B(10)\n"
             "      INTEGER I\n"
             "      DO 10 I = 1, 10\n"
             "         A(I) = B(I) * 2\n"
             "   10 CONTINUE\n"
             "      CALL SUB1(A)\n"
             "      CALL SUB1(B)\n"
             "      IF (A(1) .GT. 0) CALL SUB2(A)\n"
             "      END\n"
             "      SUBROUTINE SUB1(X)\n"
             "      REAL X(10)\n"
             "      X(1) = 0\n"
             "      END\n"
             "      SUBROUTINE SUB2(Y)\n"
             "      REAL Y(10)\n"
             "      Y(2) = 1\n"
             "      END\n");
    ASSERT_TRUE(p.analyse()) << p.sanOutput;
    RunResult r = p.pan({"-info"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::cout << r.output << "\n" << p.lpf("*main") << p.cal("*main") << p.tm("sub1") << p.tm("sub2") << p.txt("*main")
              << p.listing();
}

}  // namespace
}  // namespace zarn::test
