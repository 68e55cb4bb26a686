// Fortran programs that the tests of more than one folder run.
#pragma once

#include <string>

namespace zarn::test {

// A Gauss-Seidel sweep in a time loop whose outer DO the user marks PARDO
// over a scalar recurrence (C) and an array recurrence (U): the analysis
// explains the loop with warnings 3405 and 3406, and the user's loop is at
// line 12.
inline std::string userPardoOverRecurrences() {
    return "      PROGRAM GS\n"
           "      INTEGER N, I, J, K\n"
           "      PARAMETER (N = 300)\n"
           "      DOUBLE PRECISION U(N, N), C\n"
           "      DO 2 J = 1, N\n"
           "         DO 1 I = 1, N\n"
           "            U(I, J) = 0.0D0\n"
           "    1    CONTINUE\n"
           "    2 CONTINUE\n"
           "      C = 0.0D0\n"
           "      DO 30 K = 1, 100\n"
           "         DO 20 J = 2, N - 1\n"
           "C$ZARN PARDO\n"
           "            C = C * 0.5D0 + U(2, J - 1)\n"
           "            DO 10 I = 2, N - 1\n"
           "               U(I, J) = 0.25D0 * (U(I-1, J) + U(I+1, J) + U(I, J-1)\n"
           "     &                   + U(I, J+1))\n"
           "   10       CONTINUE\n"
           "   20    CONTINUE\n"
           "   30 CONTINUE\n"
           "      PRINT *, U(N/2, N/2), C\n"
           "      END\n";
}

}  // namespace zarn::test
