C     One heavy parallel loop: every iteration computes much from one
C     element, so the loop is worth splitting over the workers.
      PROGRAM HEAVY
      INTEGER N, I, K
      PARAMETER (N = 20000)
      DOUBLE PRECISION X(N), Y(N), S
      DO 10 I = 1, N
         X(I) = I * 1.0D-3
   10 CONTINUE
      DO 30 I = 1, N
         S = X(I)
         DO 20 K = 1, 200
            S = SQRT(S * S + 1.0D0) / (1.0D0 + S * 1.0D-3)
   20    CONTINUE
         Y(I) = S
   30 CONTINUE
      WRITE (6, *) Y(1), Y(N)
      END
