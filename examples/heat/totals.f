C     TOTALS -- the heat left on each plate (a sum reduction) and its
C     hottest point (a MAX reduction).
      SUBROUTINE TOTALS(TOTAL, PEAK)
      INCLUDE 'grid.inc'
      DOUBLE PRECISION TOTAL(NP), PEAK(NP), S, H
      INTEGER I, J, P
      DO 30 P = 1, NP
         S = 0.0D0
         H = 0.0D0
         DO 20 J = 1, NY
            DO 10 I = 1, NX
               S = S + T(I, J, P)
               H = MAX(H, T(I, J, P))
   10       CONTINUE
   20    CONTINUE
         TOTAL(P) = S
         PEAK(P) = H
   30 CONTINUE
      END
