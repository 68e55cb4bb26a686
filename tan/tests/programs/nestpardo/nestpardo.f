C     A PARDO typed on a loop inside a PARDO loop of the same module.
      PROGRAM NESTPD
      INTEGER N, I, K
      PARAMETER (N = 100)
      DOUBLE PRECISION A(N, N)
      DO 20 K = 1, N
C$ZARN PARDO
         DO 10 I = 1, N
C$ZARN PARDO
            A(I, K) = I + K
   10    CONTINUE
   20 CONTINUE
      WRITE (6, *) A(1, 1), A(N, N)
      END
