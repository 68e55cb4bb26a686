C     WORK has a parallel loop of its own and is called from two places of
C     the main program, one of them a parallel loop of calls: the call
C     structure is a tree only once one of the two is frozen.
      PROGRAM CALLT
      INTEGER M, J, JJ
      PARAMETER (M = 8)
      DOUBLE PRECISION T(M), T0
      DO 10 J = 1, M
         JJ = J
         CALL WORK(JJ, T(J))
   10 CONTINUE
      CALL WORK(0, T0)
      WRITE (6, *) T(1), T(M), T0
      END

      SUBROUTINE WORK(J, T)
      INTEGER N, J, I, K
      PARAMETER (N = 4000)
      DOUBLE PRECISION X(N), T, S
      DO 20 I = 1, N
         S = I + J
         DO 15 K = 1, 100
            S = SQRT(S * S + 1.0D0)
   15    CONTINUE
         X(I) = S
   20 CONTINUE
      T = X(N)
      END
