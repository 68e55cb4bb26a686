C     HEAT -- explicit heat diffusion on a 2-D plate.
C     The sequential reference program of the ZARN example: it has
C     independent DO loops, a sum reduction, subroutine calls and
C     COMMON blocks shared between files.
      PROGRAM HEAT
      INCLUDE 'grid.inc'
      INTEGER STEP, NSTEP
      DOUBLE PRECISION TOTAL, DIFF
      PARAMETER (NSTEP = 50)
C
      CALL SETUP
      DO 100 STEP = 1, NSTEP
         CALL SWEEP
         CALL DELTA(DIFF)
         CALL COPY
  100 CONTINUE
      CALL TOTALS(TOTAL)
      WRITE (*, 900) NSTEP, TOTAL, DIFF
  900 FORMAT (' STEPS ', I4, '  HEAT ', F16.8, '  LAST CHANGE ', E14.6)
      END
