C     A sum split in three parts or more, repeated while a heavy stretch
C     of the loop moves from part to part, so the parts finish in another
C     order each time.  The sequential program adds the same numbers the
C     same way every time; the parallel one must too, or a program that
C     compares such a sum exactly (as a step size control does) takes
C     another path from run to run.
      PROGRAM REDORD
      INTEGER N, NREP
      PARAMETER (N = 4000, NREP = 40)
      DOUBLE PRECISION X(N), S, FIRST
      INTEGER I, K, R, ICHG, IW
      DO 10 I = 1, N
         X(I) = 1.0D0 / DBLE(I) + 1.0D-3 * DBLE(MOD(I * 37, 101))
   10 CONTINUE
      ICHG = 0
      FIRST = 0.0D0
      IW = 0
      DO 40 R = 1, NREP
         S = 0.0D0
         DO 30 I = 1, N
C$ZARN PARDO
            IF (MOD((I - 1) * 8 / N + R, 8) .EQ. 0) THEN
               DO 20 K = 1, 3000
                  IW = IW + MOD(K * I, 7)
   20          CONTINUE
            END IF
            S = S + X(I)
   30    CONTINUE
         IF (R .EQ. 1) FIRST = S
         IF (S .NE. FIRST) ICHG = ICHG + 1
   40 CONTINUE
      WRITE (*, 50) S, ICHG, IW
   50 FORMAT (' SUM', F18.10, '  CHANGED', I4, '  WORK', I12)
      END
