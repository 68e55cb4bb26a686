C     A READ into an array of unknown size: the DYNAMIC model cannot
C     broadcast it, so the automatic choice is restricted to FLOW.
      PROGRAM IOPROG
      INTEGER N, I, K
      PARAMETER (N = 20000)
      DOUBLE PRECISION X(N), Y(N), S
      CALL LOAD(X, N)
      DO 30 I = 1, N
         S = X(I)
         DO 20 K = 1, 200
            S = SQRT(S * S + 1.0D0) / (1.0D0 + S * 1.0D-3)
   20    CONTINUE
         Y(I) = S
   30 CONTINUE
      WRITE (6, *) Y(1), Y(N)
      END

      SUBROUTINE LOAD(X, N)
      INTEGER N
      DOUBLE PRECISION X(*)
      READ (5, *) (X(I), I = 1, N)
      END
