C     Nothing worth running in parallel: a recurrence and a few scalars.
      PROGRAM NOTHIN
      INTEGER N, I
      PARAMETER (N = 1000)
      DOUBLE PRECISION X(N)
      X(1) = 1.0D0
      DO 10 I = 2, N
         X(I) = X(I - 1) * 0.5D0 + 1.0D0
   10 CONTINUE
      WRITE (6, *) X(N)
      END
