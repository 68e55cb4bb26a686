C     Loops, branches and calls: a reduction, an induction, a nested loop
C     over a two-dimensional array, a branch inside a loop, a jump out of a
C     loop, a callee that writes a section of its dummy, and a time pragma.
      PROGRAM MAIN
      REAL A(100), B(10, 20), S
      INTEGER K
      S = 0
      K = 0
      DO 10 I = 1, 100
        S = S + A(I)
        K = K + 2
   10 CONTINUE
      DO 30 J = 1, 20
        DO 20 I = 1, 10
          IF (A(I) .GT. 0) THEN
            B(I, J) = A(I)
          ELSE
            B(I, J) = 0
          END IF
   20   CONTINUE
   30 CONTINUE
      DO 40 I = 1, 100
        IF (A(I) .LT. 0) GO TO 50
   40 CONTINUE
   50 CALL HALF(A, 100)
*$ZARN DATA TIME={2}
      PRINT *, S, K, B(1, 1)
      END
      SUBROUTINE HALF(X, N)
      REAL X(N)
      DO 10 I = 1, N / 2
        X(I) = X(I) * 0.5
   10 CONTINUE
      END
