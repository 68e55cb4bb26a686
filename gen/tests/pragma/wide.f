C     One sweep over many arrays: each element of six outputs comes from
C     the same element of six inputs and a long inner sum, so the loop's
C     pattern runs over several comment lines.
      PROGRAM WIDE
      INTEGER N
      PARAMETER (N = 400)
      DOUBLE PRECISION ALPHA(N), BRAVO(N), CHARL(N), DELTA(N)
      DOUBLE PRECISION ECHO(N), FOXTRT(N)
      DOUBLE PRECISION GOLF(N), HOTEL(N), INDIA(N), JULIET(N)
      DOUBLE PRECISION KILO(N), LIMA(N), S
      INTEGER I, K
      DO 10 I = 1, N
        ALPHA(I) = DBLE(I)
        BRAVO(I) = DBLE(2 * I)
        CHARL(I) = DBLE(I) / 3
        DELTA(I) = DBLE(N - I)
        ECHO(I) = SQRT(DBLE(I))
        FOXTRT(I) = DBLE(MOD(I, 7))
   10 CONTINUE
      DO 20 I = 1, N
        S = 0
        DO 25 K = 1, 2000
          S = S + SQRT(ALPHA(I) + DBLE(K)) * 1.D-3
   25   CONTINUE
        GOLF(I) = S + BRAVO(I)
        HOTEL(I) = S * CHARL(I)
        INDIA(I) = S - DELTA(I)
        JULIET(I) = S + ECHO(I)
        KILO(I) = S * FOXTRT(I)
        LIMA(I) = ALPHA(I) + S
   20 CONTINUE
      S = 0
      DO 30 I = 1, N
        S = S + GOLF(I) + HOTEL(I) + INDIA(I) + JULIET(I) + KILO(I)
        S = S + LIMA(I)
   30 CONTINUE
      PRINT '(F24.8)', S
      PRINT '(4F20.8)', GOLF(N), HOTEL(N), INDIA(N), LIMA(1)
      END
