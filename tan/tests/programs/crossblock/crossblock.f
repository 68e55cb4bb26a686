C     A PARBEGIN section calls WORK, whose loop the user typed PARDO;
C     WORK is called once more after the block, so its pragma stands.
      PROGRAM CRBLK
      INTEGER N, I
      PARAMETER (N = 100)
      DOUBLE PRECISION B(N), S, T
C$ZARN PARBEGIN
      CALL WORK(1, S)
      DO 10 I = 1, N
C$ZARN PARDO
         B(I) = I * 2.0D0
   10 CONTINUE
C$ZARN PAREND
      CALL WORK(0, T)
      WRITE (6, *) S, B(N), T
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
