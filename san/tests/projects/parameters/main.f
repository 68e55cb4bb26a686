      PROGRAM MAIN
      INTEGER M, N, L
      PARAMETER (M = 5)
      PARAMETER (N = M * 2, L = N + M)
      REAL A(10), C(0:L)
      A(N) = C(M)
      CALL SUB(A, N)
      END
      SUBROUTINE SUB(B, N)
      INTEGER N
      REAL B(2:N, *)
      B(N, 1) = 0.0
      END
