C     Columns handed to routines: the dummy's extent is the PARAMETER the
C     call passes (loop 10), a literal past the column (loop 20), a local
C     set once from the PARAMETER (loop 30), one that IOSTAT= may set
C     again (loop 35), and a callee that changes its dimension argument
C     (loop 40).
      PROGRAM MAIN
      PARAMETER (M = 8, N = 4)
      REAL A(M, N)
      DO 10 I = 1, N
        CALL COL(A(1, I), M)
   10 CONTINUE
      DO 20 I = 1, N - 1
        CALL COL(A(1, I), 9)
   20 CONTINUE
      K = M
      DO 30 I = 1, N
        CALL COL(A(1, I), K)
   30 CONTINUE
      KR = M
      WRITE (*, *, IOSTAT = KR) M
      DO 35 I = 1, N
        CALL COL(A(1, I), KR)
   35 CONTINUE
      DO 40 I = 1, N
        CALL CUT(A(1, I), M)
   40 CONTINUE
      END
      SUBROUTINE COL(C, L)
      REAL C(L)
      DO 50 J = 1, L
        C(J) = J
   50 CONTINUE
      END
      SUBROUTINE CUT(C, L)
      REAL C(L)
      L = L - 1
      DO 60 J = 1, L
        C(J) = 0
   60 CONTINUE
      END
