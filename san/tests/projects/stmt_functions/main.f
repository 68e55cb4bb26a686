      PROGRAM MAIN
      REAL X, Y, F, G
      F(X) = X * 2.0 + 1.0
      G(X, Y) = F(X) + Y
      Y = 3.0
      X = G(Y, 1.0)
      END
