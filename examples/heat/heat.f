C     HEAT -- explicit heat diffusion on twelve plates of different
C     materials, each cooled at its edges. The sequential reference
C     program of the ZARN example: the plates evolve independently (a DO
C     loop whose iterations ZARN can hand to different nodes), with sum and
C     MAX reductions, subroutine calls and COMMON blocks shared between
C     files.
      PROGRAM HEAT
      INCLUDE 'grid.inc'
      INTEGER NSTEP, P
      PARAMETER (NSTEP = 20000)
      DOUBLE PRECISION TOTAL(NP), PEAK(NP)
C
      CALL SETUP
      CALL SWEEP(NSTEP)
      CALL TOTALS(TOTAL, PEAK)
      WRITE (*, 900) NSTEP
      DO 100 P = 1, NP
         WRITE (*, 910) P, ALPHA(P), TOTAL(P), PEAK(P)
  100 CONTINUE
  900 FORMAT (' STEPS ', I5)
  910 FORMAT (' PLATE ', I3, '  ALPHA ', F6.3, '  HEAT ', F14.6,
     &        '  PEAK ', F10.6)
      END
C
C     SETUP -- initial temperature: a hot square in each cold plate.
      SUBROUTINE SETUP
      INCLUDE 'grid.inc'
      INTEGER I, J, P
      DO 30 P = 1, NP
         ALPHA(P) = 0.02D0 * P
         DO 20 J = 1, NY
            DO 10 I = 1, NX
               T(I, J, P) = 0.0D0
               IF (I .GT. NX/4 .AND. I .LE. 3*NX/4 .AND.
     &             J .GT. NY/4 .AND. J .LE. 3*NY/4) T(I, J, P) = 100.0D0
               TNEW(I, J, P) = T(I, J, P)
   10       CONTINUE
   20    CONTINUE
   30 CONTINUE
      END
