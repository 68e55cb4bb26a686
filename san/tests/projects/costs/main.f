      PROGRAM MAIN
      INTEGER I, J
      INTEGER*2 K
      REAL X, Y
      DOUBLE PRECISION D
      LOGICAL L
      CHARACTER*8 C
      I = 1
      X = I + 1.0
      J = I + 1
      Y = SQRT(X)
      Y = SQRT(I)
      D = X * 2.0
      L = X .GT. 0.0 .AND. I .EQ. 2
      C = C(1:4) // 'abcd'
      K = 1
      Y = FLOAT(I)
      J = NINT(X)
      IF (I) X = 1.0
      Y = X ** 2
      Y = X ** J
      Y = X ** Y
      END
