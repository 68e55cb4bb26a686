C     IDIOMS.F -- NAMES OF INTRINSICS AS VARIABLES, 1.AND. AFTER A NUMBER,
C     DATA AMONG EXECUTABLE STATEMENTS, FOUR LOOPS ON ONE TERMINATOR.
      PROGRAM IDIOMS
      IMPLICIT NONE
      INTEGER MAX, MIN, INDEX(10), LEN, I, J, K, L
      REAL A(100), X, Y, ABS
      LOGICAL L1, L2
      CHARACTER*8 CF, S
      INTEGER LONGVARIABLENAMEOFTHIRTYONECHAR
  100 FORMAT (5hhello, 1X, I5)
      EXTERNAL CF
      DATA MAX /10/
      MAX = MAX + 1
      MIN = MAX - 1
      LEN = 3
      ABS = 2.0
      DO 10 I = 1, 10
         INDEX(I) = I
   10 CONTINUE
      DATA MIN /0/
      X = .5
      Y = 5.E-3 + 1.E5 + 1.D0
      I = 1
      J = 2
      IF (I.EQ.1.AND.J.EQ.2) X = 1.
      L1 = 1.EQ.I
      L2 = I.GT.1.OR.J.LT.2.E0
      LONGVARIABLENAMEOFTHIRTYONECHAR = 7
      DO 20 I = 1, 2
      DO 20 J = 1, 2
      DO 20 K = 1, 2
      DO 20 L = 1, 2
         A(I + 2*J + 4*K + 8*L) = 0.0
   20 CONTINUE
      CALL FILL(A(5), 10)
      S = CF(3)
      IF (S(1:1) .EQ. 'A') ASSIGN 30 TO K
   30 WRITE (6, 100) MAX
      IF (X .GT. 0.0) GO TO 40
      CALL EXIT
   40 PRINT 100, (I, I = 1, 3)
      END
      SUBROUTINE FILL(B, N)
      INTEGER N, I
      REAL B(*)
      DO 10 I = 1, N
   10 B(I) = REAL(I)
      RETURN
      END
      CHARACTER*8 FUNCTION CF(N)
      INTEGER N
      CF = 'ABCDEFGH'
      END
      LOGICAL FUNCTION LF(X)
      REAL X
      LF = X .GT. 0.0
      END
      COMPLEX FUNCTION ZF(X)
      ZF = CMPLX(X, -X)
      END
