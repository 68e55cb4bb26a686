C     KEYWORDS AS NAMES, HOLLERITH ARGUMENTS, LONG CONTINUATION CHAINS.
      PROGRAM NAMES
      REAL IF(3), DO, FORMAT(2), END, GOTO
      INTEGER CALL, READ, DATA
      CHARACTER*8 LABEL8, FNAME
      CHARACTER*16 LONGNM
      EXTERNAL FNAME
      DOUBLE PRECISION POLY, COEF(20)
      DATA COEF / 1.0D0, 2.0D0, 3.0D0, 4.0D0, 5.0D0,
     1            6.0D0, 7.0D0, 8.0D0, 9.0D0, 10.0D0,
     2            11.0D0, 12.0D0, 13.0D0, 14.0D0, 15.0D0,
     3            16.0D0, 17.0D0, 18.0D0, 19.0D0, 20.0D0 /
      IF(1) = 1.0
      IF(2) = 2.0
      IF(3) = IF(1) + IF(2)
      DO = 3.0
      FORMAT(1) = DO
      FORMAT(2) = DO*2
      END = 1.0
      GOTO = END
      CALL = 1
      READ = CALL + 1
      DATA = READ + 1
      IF (IF(3) .GT. DO) DO = IF(3)
00010 CONTINUE
      CALL HOLL(5HHELLO, 1H,, 3H)(')
      X = 0.5
      POLY = COEF(1) + X*(COEF(2) + X*(COEF(3) + X*(COEF(4) +
     1   X*(COEF(5) + X*(COEF(6) + X*(COEF(7) + X*(COEF(8) +
     2   X*(COEF(9) + X*(COEF(10) + X*(COEF(11) + X*(COEF(12) +
     3   X*(COEF(13) + X*(COEF(14) + X*(COEF(15) + X*(COEF(16) +
     4   X*(COEF(17) + X*(COEF(18) + X*(COEF(19) + X*COEF(20)
     5   ))))))))))))))))))
     6   + 0.0D0
     7   + 0.0D0
     8   + 0.0D0
     9   + 0.0D0
     A   + 0.0D0
     B   + 0.0D0
     C   + 0.0D0
     D   + 0.0D0
     E   + 0.0D0
     F   + 0.0D0
     G   + 0.0D0
     H   + 0.0D0
      LABEL8 = FNAME(3)
      LONGNM = LABEL8 // 'XYZ'
      WRITE (6, 900) IF, DO, FORMAT, END, GOTO, CALL, READ, DATA
      WRITE (6, 910) POLY, LONGNM
  900 FORMAT (1X, 5F6.1, 3F5.1, 3I3)
  910 FORMAT (1X, F14.8, 1X, A)
      END
      SUBROUTINE HOLL(A, B, C)
      INTEGER A(2), B, C
      WRITE (6, '(1X, 2A4, A1, A3)') A(1), A(2), B, C
      END
      CHARACTER*8 FUNCTION FNAME(N)
      INTEGER N
      CHARACTER*3 SUFFIX(3)
      DATA SUFFIX /'ONE', 'TWO', 'SIX'/
      FNAME = 'NAME' // SUFFIX(N)
      END
