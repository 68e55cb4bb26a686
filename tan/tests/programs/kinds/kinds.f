C     Every kind of statement the front end records, so that the readers
C     of the statement files stay in step with the parallelism analysis.
      PROGRAM KINDS
      INTEGER N, I, J, L, M
      PARAMETER (N = 10)
      REAL A(N), B(N), S, F, X
      LOGICAL Q
      CHARACTER*8 C
      EQUIVALENCE (S, X)
      SAVE B
      DATA B /10 * 0.0/
      F(X) = X * 2.0
      S = 0.0
      Q = .TRUE.
      C = 'kinds'
      ASSIGN 40 TO L
      OPEN (UNIT = 7, STATUS = 'SCRATCH')
      DO 10 I = 1, N
         A(I) = F(REAL(I))
         IF (A(I) .GT. 5.0) B(I) = A(I)
         IF (Q) CALL SUB(A, N)
         IF (Q) WRITE (7, *) A(I)
   10 CONTINUE
      DO J = 1, N
         S = S + A(J)
      END DO
      IF (S) 20, 30, 30
   20 S = -S
   30 IF (S .GT. 100.0) THEN
         S = 100.0
      ELSE IF (S .GT. 50.0) THEN
         S = 50.0
      ELSE
         S = 0.0
      END IF
      M = 2
      GO TO (40, 50), M
   40 CONTINUE
      GO TO 50
   50 CONTINUE
      IF (M .GT. 5) GO TO L, (40, 50)
      REWIND 7
      READ (7, *) X
      CLOSE (7)
      WRITE (6, *) S, C
      IF (S .LT. 0.0) STOP 'negative'
      STOP
      END

      SUBROUTINE SUB(A, N)
      INTEGER N, I
      REAL A(N)
      DO 10 I = 1, N
         A(I) = A(I) + 1.0
   10 CONTINUE
      IF (N .GT. 100) RETURN
      PAUSE
      RETURN
      END
