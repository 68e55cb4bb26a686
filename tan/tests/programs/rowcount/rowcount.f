C     A sparse matrix times a vector, rows stored one after another:
C     row J holds the elements ROWSTR(J) to ROWSTR(J + 1) - 1, so how
C     often the inner loop runs is data the program computes. Its user
C     knows: PER elements a row.
      PROGRAM ROWCNT
      INTEGER N, PER, NZ
      PARAMETER (N = 2000, PER = 50, NZ = N * PER)
      DOUBLE PRECISION A(NZ), X(N), Y(N), S
      INTEGER COLIDX(NZ), ROWSTR(N + 1), J, K, IT
      ROWSTR(1) = 1
      DO 20 J = 1, N
         ROWSTR(J + 1) = ROWSTR(J) + PER
         DO 10 K = ROWSTR(J), ROWSTR(J + 1) - 1
            COLIDX(K) = MOD(J * 7 + K * 13, N) + 1
            A(K) = DBLE(MOD(J + 3 * K, 11)) / 10.0D0
   10    CONTINUE
         X(J) = DBLE(MOD(5 * J, 17)) / 8.0D0
   20 CONTINUE
      DO 50 IT = 1, 10
         DO 40 J = 1, N
            S = 0.0D0
            DO 30 K = ROWSTR(J), ROWSTR(J + 1) - 1
               S = S + A(K) * SIN(X(COLIDX(K)) + DBLE(K) * 1.0D-4)
   30       CONTINUE
            Y(J) = S
   40    CONTINUE
         DO 45 J = 1, N
            X(J) = Y(J) / DBLE(N) + 1.0D0
   45    CONTINUE
   50 CONTINUE
      PRINT '(A, 3F24.10)', ' Y', Y(1), Y(N / 2), Y(N)
      END
