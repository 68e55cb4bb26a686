C     A nest of two parallel loops: the outer level takes the work in
C     few large parts, the inner one would pay its sends for every row.
      PROGRAM NESTED
      INTEGER N, I, J
      PARAMETER (N = 300)
      DOUBLE PRECISION A(N, N)
      DO 30 J = 1, N
         DO 20 I = 1, N
            A(I, J) = SQRT(DBLE(I + J)) * EXP(DBLE(I) * 1.0D-3)
     &              / (1.0D0 + DBLE(J) * DBLE(I))
   20    CONTINUE
   30 CONTINUE
      WRITE (6, *) A(1, 1), A(N, N)
      END
