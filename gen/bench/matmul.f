C     Dense matrix product C = A * B of order 1000, the benchmark's
C     heavy parallel loop: every column of C is independent.  Prints a
C     checksum and a few elements, so a wrong column shows.
      PROGRAM MATMUL
      INTEGER N
      PARAMETER (N = 1000)
      DOUBLE PRECISION A(N, N), B(N, N), C(N, N)
      DOUBLE PRECISION S, TOTAL
      INTEGER I, J, K
      DO 5 J = 1, N
         DO 5 I = 1, N
            A(I, J) = DBLE(MOD(I + 2 * J, 17)) / 16.0D0
            B(I, J) = DBLE(MOD(3 * I + J, 13)) / 12.0D0 - 0.5D0
    5 CONTINUE
      DO 30 J = 1, N
         DO 20 I = 1, N
            S = 0.0D0
            DO 10 K = 1, N
               S = S + A(I, K) * B(K, J)
   10       CONTINUE
            C(I, J) = S
   20    CONTINUE
   30 CONTINUE
      TOTAL = 0.0D0
      DO 40 J = 1, N
         DO 40 I = 1, N
            TOTAL = TOTAL + C(I, J) * DBLE(MOD(I + J, 7) + 1)
   40 CONTINUE
      WRITE (6, '(A, F24.8)') ' CHECKSUM', TOTAL
      WRITE (6, '(A, 3F16.8)') ' ELEMENTS', C(1, 1), C(N / 2, 7),
     &   C(N, N)
      END
