      PROGRAM MAIN
      REAL P, Q, R, S, T, W(5)
      EQUIVALENCE (P, Q), (Q, R), (S, T)
      EQUIVALENCE (W(2), P)
      SAVE T
      DATA S /1.0/
      P = S + T
      END
