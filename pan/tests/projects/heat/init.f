      SUBROUTINE INIT(X, M)
      INTEGER M
      REAL X(M)
      COMMON /GRID/ H
      DO 30 J = 1, M
         X(J) = J * H
   30 CONTINUE
      END
