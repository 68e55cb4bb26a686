C PARDO loops whose pragmas name variables the loop bodies never read.
C The first scatters over elements into a sum array: its reduction's range
C is bounded by N, and its induction NM starts from a value set before the
C loop, so each part must start NM where the sequential loop has it. The
C second lists its input, bounded by NW, and starts a product from ONE.
C zarn-levels: 2
      PROGRAM REDRNG
      INTEGER NE, NG
      PARAMETER (NE = 600, NG = 40)
      DOUBLE PRECISION NEWLO(NG), W(2 * NE + 100), S
      INTEGER G(2 * NE + 100), I, K, NM, NYE, N, NW
      DOUBLE PRECISION T, P, ONE
      N = NG
      NYE = 2
      DO 10 I = 1, 2 * NE + 100
        G(I) = MOD(I * 7, N) + 1
        W(I) = 1.0D0 / DBLE(I)
 10   CONTINUE
      DO 20 I = 1, N
        NEWLO(I) = 0
 20   CONTINUE
      NM = 100
      DO 30 I = 1, NE
C$ZARN PARDO REPEATED(80) INDUC={(NM, NYE)} \
C REDUC={(NEWLO(1:N), NEWLO=NEWLO+#, #=0.D0)}
        NM = NM + NYE
        S = 0
        DO 25 K = 1, 2000
          S = S + SQRT(DBLE(K) * W(NM - 100 + 1))
 25     CONTINUE
        NEWLO(G(NM)) = NEWLO(G(NM)) + S
 30   CONTINUE
      S = 0
      DO 40 I = 1, N
        S = S + NEWLO(I) * I
 40   CONTINUE
      PRINT *, S, NM
      NW = 2 * NE + 100
      ONE = 1
      T = 0
      P = 1
      DO 50 I = 1, NE
C$ZARN PARDO IN={W(1:NW), NYE} \
C REDUC={(T, T=T+#, #=0.D0), (P, P=P*#, #=ONE)}
        S = 0
        DO 45 K = 1, 2000
          S = S + SQRT(DBLE(K) * W(I * NYE))
 45     CONTINUE
        T = T + S
        P = P * (1 + S * 1.0D-5)
 50   CONTINUE
      PRINT *, T, P
      END
