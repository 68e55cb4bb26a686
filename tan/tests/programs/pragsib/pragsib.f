C     The user typed PARDO in the main program and in SMOOTH. The main
C     program's PARDO loop and its call of SMOOTH are independent and stand
C     in one level: the level runs in parallel with the loop split, and the
C     call stays on the master, where SMOOTH's own PARDO runs in parallel.
      PROGRAM PRSIB
      INTEGER N, I
      PARAMETER (N = 400)
      DOUBLE PRECISION A(N), C(N), S
      DO 5 I = 1, N
         A(I) = DBLE(I)
    5 CONTINUE
      DO 10 I = 1, N
C$ZARN PARDO
         C(I) = SQRT(DBLE(I))
   10 CONTINUE
      CALL SMOOTH(A, N)
      S = 0
      DO 30 I = 1, N
         S = S + A(I) + C(I)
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
