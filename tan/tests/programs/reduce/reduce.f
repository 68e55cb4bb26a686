C     A heavy loop that reads a whole array and gives back one sum: in the
C     DYNAMIC model every node holds the array already, in FLOW the master
C     must send each worker its share.
      PROGRAM REDUCE
      INTEGER N, I, K
      PARAMETER (N = 20000)
      DOUBLE PRECISION X(N), S, T
      DO 10 I = 1, N
         X(I) = I * 1.0D-3
   10 CONTINUE
      S = 0.0D0
      DO 30 I = 1, N
         T = X(I)
         DO 20 K = 1, 200
            T = SQRT(T * T + 1.0D0) / (1.0D0 + T * 1.0D-3)
   20    CONTINUE
         S = S + T
   30 CONTINUE
      WRITE (6, *) S
      END
