C     SETUP -- initial temperature: a hot square in a cold plate.
      SUBROUTINE SETUP
      INCLUDE 'grid.inc'
      INTEGER I, J
      ALPHA = 0.2D0
      DO 20 J = 1, NY
         DO 10 I = 1, NX
            T(I, J) = 0.0D0
            IF (I .GT. NX/4 .AND. I .LE. 3*NX/4 .AND.
     &          J .GT. NY/4 .AND. J .LE. 3*NY/4) T(I, J) = 100.0D0
            TNEW(I, J) = T(I, J)
   10    CONTINUE
   20 CONTINUE
      END
C
C     SWEEP -- one explicit step on the interior points.
      SUBROUTINE SWEEP
      INCLUDE 'grid.inc'
      INTEGER I, J
      DO 20 J = 2, NY - 1
         DO 10 I = 2, NX - 1
            TNEW(I, J) = T(I, J) + ALPHA * (T(I-1, J) + T(I+1, J)
     &                 + T(I, J-1) + T(I, J+1) - 4.0D0 * T(I, J))
   10    CONTINUE
   20 CONTINUE
      END
C
C     COPY -- the new field becomes the current one.
      SUBROUTINE COPY
      INCLUDE 'grid.inc'
      INTEGER I, J
      DO 20 J = 1, NY
         DO 10 I = 1, NX
            T(I, J) = TNEW(I, J)
   10    CONTINUE
   20 CONTINUE
      END
