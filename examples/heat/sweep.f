C     SWEEP -- NSTEP explicit steps on the interior points of every plate;
C     the edges keep their temperature.
      SUBROUTINE SWEEP(NSTEP)
      INCLUDE 'grid.inc'
      INTEGER NSTEP, STEP, I, J, P
      DO 40 P = 1, NP
         DO 30 STEP = 1, NSTEP
            DO 20 J = 2, NY - 1
               DO 10 I = 2, NX - 1
                  TNEW(I, J, P) = T(I, J, P) + ALPHA(P) *
     &               (T(I-1, J, P) + T(I+1, J, P) + T(I, J-1, P)
     &                + T(I, J+1, P) - 4.0D0 * T(I, J, P))
   10          CONTINUE
   20       CONTINUE
            DO 25 J = 2, NY - 1
               DO 15 I = 2, NX - 1
                  T(I, J, P) = TNEW(I, J, P)
   15          CONTINUE
   25       CONTINUE
   30    CONTINUE
   40 CONTINUE
      END
