C     Whole loop statements as programs write them, timed as generated
C     programs are compiled (the profile's flags, -O2 -std=legacy), with
C     the statements in statement_kernels.f so none is inlined and the
C     loop bounds arrive as arguments, as in library code (gfortran 12 then
C     does not vectorise them).  Prints the processor time of one
C     iteration of each, best of 7 runs of at least 50 ms, in nanoseconds:
C     set against the sum of costs per operation that the data-usage
C     analysis adds for the same statement (profiles/README.md).  Set N
C     to 1024 for arrays far larger than the cache.  Run by hand; the
C     build never runs it.
      PROGRAM STMTS
      INTEGER N
      PARAMETER (N = 64)
      DOUBLE PRECISION A(N, N), B(N, N), C(N, N), X(N*N), Y(N*N), Z(N*N)
      INTEGER IA(N*N), IB(N*N), IC(N*N)
      DOUBLE PRECISION T, BEST, SECS
      INTEGER I, J, K, NREP, IRUN
      CHARACTER*12 NAMES(10)
      DATA NAMES /'axpy-column', 'dot-strided', 'stencil', 'scale',
     &            'axpy-1d', 'zero', 'integer', 'divide', 'max-if',
     &            'copy-2d'/
      DO 5 J = 1, N
         DO 5 I = 1, N
            A(I, J) = 1.0D0 + DBLE(I) / DBLE(J + 3)
            B(I, J) = 1.0D0 - DBLE(J) / DBLE(I + 7)
            C(I, J) = 0.5D0
            X(I + (J - 1) * N) = DBLE(I + J) / 7.0D0 + 1.0D0
            Y(I + (J - 1) * N) = 0.25D0
            Z(I + (J - 1) * N) = 2.0D0 + DBLE(I)
            IA(I + (J - 1) * N) = I
            IB(I + (J - 1) * N) = J
            IC(I + (J - 1) * N) = I - J
    5 CONTINUE
      DO 30 K = 1, 10
         BEST = 1.0D30
         DO 20 IRUN = 1, 7
            NREP = 1
   10       CONTINUE
            CALL RUN(K, NREP, N, A, B, C, X, Y, Z, IA, IB, IC, SECS)
            IF (SECS .LT. 0.05D0) THEN
               NREP = NREP * 2
               GO TO 10
            END IF
            T = SECS / DBLE(NREP) / DBLE(N * N) * 1.0D9
            IF (T .LT. BEST) BEST = T
   20    CONTINUE
         WRITE (6, '(A12, F9.3, A)') NAMES(K), BEST, ' ns'
   30 CONTINUE
      END

      SUBROUTINE RUN(K, NREP, N, A, B, C, X, Y, Z, IA, IB, IC, SECS)
      INTEGER K, NREP, N, IA(*), IB(*), IC(*)
      DOUBLE PRECISION A(N, N), B(N, N), C(N, N), X(*), Y(*), Z(*)
      DOUBLE PRECISION SECS, S
      INTEGER IR
      DOUBLE PRECISION T0, T1
      S = 0.0D0
      CALL CPU_TIME(T0)
      DO 10 IR = 1, NREP
         IF (K .EQ. 1) CALL KAXPYC(N, A, C, 1.0001D0)
         IF (K .EQ. 2) CALL KDOT(N, A, B, C)
         IF (K .EQ. 3) CALL KSTEN(N, A, C)
         IF (K .EQ. 4) CALL KSCALE(N, C, 0.9999D0)
         IF (K .EQ. 5) CALL KAXPY(N * N, Y, X, 1.0001D0)
         IF (K .EQ. 6) CALL KZERO(N, C)
         IF (K .EQ. 7) CALL KINT(N * N, IA, IB, IC, IR)
         IF (K .EQ. 8) CALL KDIV(N * N, Y, X, Z)
         IF (K .EQ. 9) CALL KMAX(N * N, X, S)
         IF (K .EQ. 10) CALL KCOPY(N, A, B)
   10 CONTINUE
      CALL CPU_TIME(T1)
      SECS = DBLE(T1 - T0)
      IF (S .EQ. -1.0D0) WRITE (6, *) S
      END
