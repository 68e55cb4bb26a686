C     The user typed PARDO in the main program and in SMOOTH. The main
C     program calls SMOOTH beside a heavy loop of its own: that level gains
C     when the main program is scheduled alone, but it holds the call, and
C     the user's pragma below it wins.
      PROGRAM PRCALL
      INTEGER N, I, K
      PARAMETER (N = 400)
      DOUBLE PRECISION A(N), B(N), S
      DO 10 I = 1, N
C$ZARN PARDO
         A(I) = SQRT(DBLE(I))
   10 CONTINUE
      DO 20 I = 1, N
         B(I) = 0
         DO 25 K = 1, 300
            B(I) = B(I) + COS(DBLE(I) * DBLE(K))
   25    CONTINUE
   20 CONTINUE
      CALL SMOOTH(A, N)
      S = 0
      DO 30 I = 1, N
         S = S + A(I) + B(I)
   30 CONTINUE
      WRITE (6, *) S
      END

      SUBROUTINE SMOOTH(A, N)
      INTEGER N, I, K
      DOUBLE PRECISION A(N), T(400)
      DO 40 I = 1, N
C$ZARN PARDO
         T(I) = 0
         DO 45 K = 1, 500
            T(I) = T(I) + SIN(A(I) + DBLE(K))
   45    CONTINUE
   40 CONTINUE
      DO 50 I = 1, N
         A(I) = T(I)
   50 CONTINUE
      END
