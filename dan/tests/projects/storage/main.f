C     Storage shared between units: COMMON with and without member names,
C     EQUIVALENCE, arguments passed twice, adjustable and SAVE arrays.
      PROGRAM MAIN
      COMMON /FIXED/ X, Y(5)
      COMMON /LOOSE/ P(4)
      REAL A(10, 0:4), B(10), C(10)
      EQUIVALENCE (B(1), C(1))
      DOUBLE PRECISION D
      SAVE D
      CALL FILL(A, 50)
      CALL PAIR(B, C)
      CALL PAIR(X, X)
      CALL SHARE(Y)
      END
      SUBROUTINE FILL(V, N)
      REAL V(N)
      DO 10 I = 1, N
        V(I) = 0
   10 CONTINUE
      END
      SUBROUTINE PAIR(U, W)
      REAL U(*), W(*)
      U(1) = W(1)
      END
      SUBROUTINE SHARE(Z)
      COMMON /FIXED/ X, Y(5)
      COMMON /LOOSE/ Q(2), R(2)
      REAL Z(5)
      Z(1) = X + Q(1)
      END
