C PARDO loops whose pragma fields name a variable the loop changes: a
C reduction's range bounded by M, which grows in the loop, an induction
C stepped by L, which the loop changes, and an output range bounded by M.
C The master and the parts would take M or L at other moments, so the
C analysis keeps the loops sequential and names each field it cannot
C honour.
C zarn-sequential: flow 2432 a REDUC, INDUC or OUT field names M or L
C zarn-sequential: dynamic 2432 a REDUC, INDUC or OUT field names M or L
      PROGRAM PRAGFL
      INTEGER NG
      PARAMETER (NG = 40)
      DOUBLE PRECISION A(NG), B(600), S, T
      INTEGER I, K, M, J, L
      DATA A /NG * 0.D0/
      M = 10
      DO 30 I = 1, 600
C$ZARN PARDO REDUC={(A(1:M), A=A+#, #=0.D0)}
        S = 0
        DO 25 K = 1, 2000
          S = S + SQRT(DBLE(K + I))
 25     CONTINUE
        M = MIN(NG, 10 + I / 20)
        A(MOD(I, M) + 1) = A(MOD(I, M) + 1) + S
 30   CONTINUE
      PRINT *, A(1), A(11), A(NG), M
      J = 5
      L = 1
      T = 0
      DO 50 I = 1, 600
C$ZARN PARDO INDUC={(J, L)}
        J = J + L
        S = 0
        DO 45 K = 1, 2000
          S = S + SQRT(DBLE(K + J))
 45     CONTINUE
        A(MOD(I, NG) + 1) = S
        L = 1 + MOD(I, 3)
 50   CONTINUE
      PRINT *, J, A(1), A(NG)
      M = 1
      DO 70 I = 1, 600
C$ZARN PARDO OUT={B(1:M)}
        S = 0
        DO 65 K = 1, 2000
          S = S + SQRT(DBLE(K * I))
 65     CONTINUE
        B(I) = S
        M = I
 70   CONTINUE
      PRINT *, B(1), B(600), M
      END
