C     Bytes handed to assumed-size dummies: a whole array (X), an element
C     with constant subscripts that both calls pass (Y, from the third
C     column on), a double precision array (D), and two different
C     stretches of one array (Z), whose extent is then unknown.
      PROGRAM MAIN
      REAL A(10), B(6, 4), C(5)
      DOUBLE PRECISION D(8)
      CALL FILL(A, B(1, 3), C, D, 10)
      CALL FILL(A, B(1, 3), C(2), D, 10)
      END
      SUBROUTINE FILL(X, Y, Z, D, N)
      REAL X(*), Y(*), Z(*)
      DOUBLE PRECISION D(*)
      DO 10 I = 1, N
        X(I) = I
   10 CONTINUE
      Y(1) = 1
      Z(1) = 2
      D(1) = 3
      END
