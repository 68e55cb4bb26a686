C     A library routine alone: no main program to convert.
      SUBROUTINE SCALE(N, A, S)
      INTEGER N, I
      DOUBLE PRECISION A(N), S
      DO 10 I = 1, N
         A(I) = A(I) * S
   10 CONTINUE
      END
