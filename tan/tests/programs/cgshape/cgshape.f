C     Shaped like a conjugate gradient benchmark: a generator builds a
C     sparse matrix whose row lengths the program reads at run time,
C     placing each element of a row after a search of the columns placed
C     so far, and an iteration multiplies the matrix by a vector, row J
C     holding the elements ROWSTR(J) to ROWSTR(J + 1) - 1. No count of
C     the generator's two inner loops or of the product's row loop is
C     known before the run. Its user knows them: PER elements a row, a
C     search of PER / 2 of them on average. A last loop over the first
C     row, of unknown count too, costs too little to matter.
      PROGRAM CGSHAP
      INTEGER N, NZMAX
      PARAMETER (N = 1500, NZMAX = N * 64)
      DOUBLE PRECISION A(NZMAX), X(N), Y(N), S, FIRST
      INTEGER COLIDX(NZMAX), ROWSTR(N + 1), J, K, I, II, IT, COL, PER
      CHARACTER*4 SIZES
      SIZES = '  60'
      READ (SIZES, '(I4)') PER
      ROWSTR(1) = 1
      DO 40 J = 1, N
         K = ROWSTR(J)
         DO 30 I = 1, PER
            COL = MOD(J * 7 + I * 13, N) + 1
            DO 20 II = ROWSTR(J), K - 1
               IF (COLIDX(II) .EQ. COL) COL = MOD(COL, N) + 1
   20       CONTINUE
            COLIDX(K) = COL
            A(K) = DBLE(MOD(J + 3 * I, 11)) / 10.0D0
            K = K + 1
   30    CONTINUE
         ROWSTR(J + 1) = K
         X(J) = DBLE(MOD(5 * J, 17)) / 8.0D0
   40 CONTINUE
      DO 70 IT = 1, 25
         DO 60 J = 1, N
            S = 0.0D0
            DO 50 K = ROWSTR(J), ROWSTR(J + 1) - 1
               S = S + A(K) * SIN(X(COLIDX(K)) + DBLE(K) * 1.0D-4)
   50       CONTINUE
            Y(J) = S
   60    CONTINUE
         DO 65 J = 1, N
            X(J) = Y(J) / DBLE(N) + 1.0D0
   65    CONTINUE
   70 CONTINUE
      FIRST = 0.0D0
      DO 80 K = ROWSTR(1), ROWSTR(2) - 1
         FIRST = FIRST * 0.5D0 + A(K)
   80 CONTINUE
      PRINT '(A, 4F24.10)', ' Y', Y(1), Y(N / 2), Y(N), FIRST
      END
