C     A PARDO loop calls WORK, whose own loop the user typed PARDO too;
C     WORK is called once more outside the loop, so its pragma stands.
      PROGRAM CRCALL
      INTEGER M, J
      PARAMETER (M = 8)
      DOUBLE PRECISION T(M)
      DO 10 J = 1, M
C$ZARN PARDO
         CALL WORK(J, T(J))
   10 CONTINUE
      CALL WORK(0, T(1))
      WRITE (6, *) T(1), T(M)
      END

      SUBROUTINE WORK(J, T)
      INTEGER N, J, I
      PARAMETER (N = 4000)
      DOUBLE PRECISION X(N), T
      DO 20 I = 1, N
C$ZARN PARDO
         X(I) = SQRT(DBLE(I + J))
   20 CONTINUE
      T = X(N)
      END
