C zarn-options: -np3
C A main program whose variable MAX (a limit of partitions, as an old
C quadrature's interface has it) is passed to two independent calls of a
C routine that carries a sum from one element to the next: the calls run
C side by side, and the routine that sends them takes MAX as an argument.
      PROGRAM MAXARG
      INTEGER MAX, N
      PARAMETER (N = 400)
      DOUBLE PRECISION A(N), B(N), SA, SB
      INTEGER I
      MAX = 3000
      CALL FILL (A, N, MAX, 1.0D0)
      CALL FILL (B, N, MAX, 2.0D0)
      SA = 0.0D0
      SB = 0.0D0
      DO 10 I = 1, N
         SA = SA + A(I)
         SB = SB + B(I)
   10 CONTINUE
      WRITE (*, '(1X, I6, 2F20.10)') MAX, SA, SB
      END
      SUBROUTINE FILL (X, N, M, C)
      INTEGER N, M, I, K
      DOUBLE PRECISION X(N), C, S
      S = 0.0D0
      DO 20 I = 1, N
         S = S / 2.0D0
         DO 15 K = 1, M
            S = S + SIN(C * DBLE(I) / DBLE(K))
   15    CONTINUE
         X(I) = S
   20 CONTINUE
      END
