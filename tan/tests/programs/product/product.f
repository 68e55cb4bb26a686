C     A matrix product, much work for every byte a part moves: its loop
C     at line 12 gains seconds on the local network, past the job start.
      PROGRAM PRODCT
      INTEGER N
      PARAMETER (N = 2000)
      DOUBLE PRECISION A(N, N), B(N, N), C(N, N), S
      INTEGER I, J, K
      DO 5 J = 1, N
         DO 5 I = 1, N
            A(I, J) = DBLE(I - J)
    5       B(I, J) = DBLE(I + J)
      DO 30 J = 1, N
         DO 20 I = 1, N
            S = 0.0D0
            DO 10 K = 1, N
   10          S = S + A(I, K) * B(K, J)
            C(I, J) = S
   20    CONTINUE
   30 CONTINUE
      WRITE (6, *) C(1, 1), C(N, N)
      END
