C     A heavy function referenced in a PRINT statement. In the DYNAMIC model
C     only the master node runs the PRINT, and the function with it, so the
C     function's loop must stay sequential there; in FLOW the master hands
C     its parts to the workers.
      PROGRAM IOFUNC
      INTEGER N, I
      PARAMETER (N = 20000)
      DOUBLE PRECISION X(N), TOTAL
      DO 10 I = 1, N
         X(I) = I * 1.0D-3
   10 CONTINUE
      PRINT *, TOTAL(N, X)
      END

      DOUBLE PRECISION FUNCTION TOTAL(N, X)
      INTEGER N, I, K
      DOUBLE PRECISION X(N), S, T
      S = 0.0D0
      DO 30 I = 1, N
         T = X(I)
         DO 20 K = 1, 200
            T = SQRT(T * T + 1.0D0) / (1.0D0 + T * 1.0D-3)
   20    CONTINUE
         S = S + T
   30 CONTINUE
      TOTAL = S
      END
