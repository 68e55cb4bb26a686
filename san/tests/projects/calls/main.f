      PROGRAM MAIN
      REAL A(10), B(10), X, Y, Z, F
      EXTERNAL SIN
      INTEGER I
      I = 1
      CALL SUB(A, 3, B(2))
      CALL SUB(A, B(I+1), 2*X)
      A(I) = B(I+1) + F(X)
      Y = SQRT(X)
      Z = SIN(X)
      CALL EXT
      CALL EXT
      Y = TYPED(X)
      CALL APPLY(F, X)
      END
      SUBROUTINE SUB(P, Q, R)
      REAL P(*), Q, R
      CALL EXT
      END
      REAL FUNCTION F(V)
      F = V * 2.0
      END
      SUBROUTINE APPLY(G, V)
      EXTERNAL G
      V = G(V)
      CALL G(V)
      END
