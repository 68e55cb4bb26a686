      PROGRAM MAIN
      COMMON /BLK/ X, Y
      COMMON /VAR/ A(10)
      COMMON K
      DOUBLE PRECISION D1
      COMMON /ODD/ D1
      X = 1.0
      CALL S1
      CALL S2
      END
      SUBROUTINE S1
      COMMON /BLK/ P, Q
      COMMON /VAR/ B(5)
      COMMON /ODD/ R1, R2
      COMMON K
      P = Q + 1.0
      END
      SUBROUTINE S2
      COMMON /BLK/ U, V
      COMMON /VAR/ C(20)
      V = U
      END
