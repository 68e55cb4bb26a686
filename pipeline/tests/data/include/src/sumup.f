      SUBROUTINE SUMUP(S)
      INCLUDE 'inc/dims.inc'
      DOUBLE PRECISION S
      INTEGER I
      S = 0.0D0
      DO 30 I = 1, N
         S = S + B(I)
   30 CONTINUE
      END
