C     A program whose declarations come from include files of a
C     sub-directory, one including the other: the parallel program built in
C     the target directory must not need them.
      PROGRAM P
      INCLUDE 'inc/dims.inc'
      INTEGER I, K
      DOUBLE PRECISION S
      DO 5 I = 1, N
         A(I) = DBLE(I)
    5 CONTINUE
      DO 20 K = 1, 20
      DO 10 I = 1, N
         B(I) = SQRT(A(I)) * 2.0D0 + SIN(A(I)) * COS(A(I)) + EXP(-A(I))
   10 CONTINUE
   20 CONTINUE
      CALL SUMUP(S)
      WRITE (*, '(A, F20.6)') ' SUM', S
      END
