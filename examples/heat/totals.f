C     DELTA -- largest change of the last step (a MAX reduction).
      SUBROUTINE DELTA(DIFF)
      INCLUDE 'grid.inc'
      DOUBLE PRECISION DIFF
      INTEGER I, J
      DIFF = 0.0D0
      DO 20 J = 1, NY
         DO 10 I = 1, NX
            DIFF = MAX(DIFF, ABS(TNEW(I, J) - T(I, J)))
   10    CONTINUE
   20 CONTINUE
      END
C
C     TOTALS -- total heat on the plate (a sum reduction).
      SUBROUTINE TOTALS(TOTAL)
      INCLUDE 'grid.inc'
      DOUBLE PRECISION TOTAL
      INTEGER I, J
      TOTAL = 0.0D0
      DO 20 J = 1, NY
         DO 10 I = 1, NX
            TOTAL = TOTAL + T(I, J)
   10    CONTINUE
   20 CONTINUE
      END
