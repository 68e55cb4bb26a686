      PROGRAM HEAT
      INTEGER N
      PARAMETER (N = 100)
      REAL U(N), V(N), S
      COMMON /GRID/ H
      H = 0.5
      CALL INIT(U, N)
      CALL INIT(V, N)
      DO 10 I = 2, N - 1
         V(I) = U(I) + H * (U(I-1) - 2 * U(I) + U(I+1))
   10 CONTINUE
      S = 0
      DO 20 I = 1, N
         S = S + V(I)
   20 CONTINUE
      CALL REPORT(S)
      END
