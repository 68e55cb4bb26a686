C     Independent Monte Carlo sum: every sample draws its points from a
C     generator seeded by the sample's own number, so the sum does not
C     depend on how the samples are split; each sample estimates the
C     mean of a smooth function over the unit square.
      PROGRAM MCARLO
      INTEGER NS, NP
      PARAMETER (NS = 4000, NP = 4000)
      DOUBLE PRECISION TOTAL, X, Y, SEED, ACC
      INTEGER IS, IP
      TOTAL = 0.0D0
      DO 20 IS = 1, NS
         SEED = DBLE(MOD(IS * 7919, 2147483646) + 1)
         ACC = 0.0D0
         DO 10 IP = 1, NP
            SEED = MOD(SEED * 16807.0D0, 2147483647.0D0)
            X = SEED / 2147483647.0D0
            SEED = MOD(SEED * 16807.0D0, 2147483647.0D0)
            Y = SEED / 2147483647.0D0
            ACC = ACC + EXP(-X * Y) * SQRT(X + Y)
   10    CONTINUE
         TOTAL = TOTAL + ACC / DBLE(NP)
   20 CONTINUE
      WRITE (6, '(A, F20.10)') ' MEAN', TOTAL / DBLE(NS)
      END
