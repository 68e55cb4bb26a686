C     One cheap parallel loop over large arrays: sending the arrays to the
C     workers costs more than the additions save, so it stays sequential.
      PROGRAM CHEAP
      INTEGER N, I
      PARAMETER (N = 200000)
      DOUBLE PRECISION X(N), Y(N)
      DO 10 I = 1, N
         X(I) = I
   10 CONTINUE
      DO 20 I = 1, N
         Y(I) = X(I) + 1.0D0
   20 CONTINUE
      WRITE (6, *) Y(1), Y(N)
      END
