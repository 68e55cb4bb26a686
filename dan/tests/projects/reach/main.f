C     Calls of routines that read their dummy C(100) one element before
C     its first declared element and one past its last, where the
C     caller's C(0:101) goes on: the caller's section is what the loops
C     reach, never the declared C(1) to C(100). The reach is given by
C     the argument N, which the call passes as the PARAMETER (loop 10,
C     upward; loop 30, downward) or as a value the call does not know
C     (loop 20); by constants (loop 40); or by a bound the routine
C     computes, which no caller can read (loop 50).
      PROGRAM MAIN
      PARAMETER (N = 100, M = 4)
      INTEGER C(0:N+1), R(N, M)
      READ (*, *) C, L
      DO 10 K = 1, M
        CALL UP(C(1), R(1, K), N)
   10 CONTINUE
      DO 20 K = 1, M
        CALL UP(C(1), R(1, K), L)
   20 CONTINUE
      DO 30 K = 1, M
        CALL DOWN(C(1), R(1, K), N)
   30 CONTINUE
      DO 40 K = 1, M
        CALL FIXED(C(1), R(1, K))
   40 CONTINUE
      DO 50 K = 1, M
        CALL HALF(C(1), R(1, K), N)
   50 CONTINUE
      WRITE (*, *) R
      END
      SUBROUTINE UP(C, R, N)
      INTEGER C(100), R(N)
      DO 10 J = 1, N
        R(J) = C(J+1) - C(J-1)
   10 CONTINUE
      END
      SUBROUTINE DOWN(C, R, N)
      INTEGER C(100), R(N)
      DO 10 J = N, 1, -1
        R(J) = C(J+1) - C(J-1)
   10 CONTINUE
      END
      SUBROUTINE FIXED(C, R)
      INTEGER C(100), R(100)
      DO 10 J = 1, 100
        R(J) = C(J+1) - C(J-1)
   10 CONTINUE
      END
      SUBROUTINE HALF(C, R, N)
      INTEGER C(100), R(N)
      NH = N / 2
      DO 10 J = 1, NH
        R(J) = C(J+1) - C(J-1)
   10 CONTINUE
      END
