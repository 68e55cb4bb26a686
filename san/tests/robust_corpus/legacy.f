      PROGRAM LEGACY
      IMPLICIT INTEGER*4 (I-N)
      INCLUDE 'consts.inc'
      REAL*8 DSUM
      INTEGER*2 ISHORT
      LOGICAL*1 LBYTE
      DIMENSION AR(0:10, -5:5), IH(4), BLANKC(3)
      CHARACTER CH*1, LINE*80, MSG*12, DIGITS*10
      CHARACTER*(*) PREFIX
      PARAMETER (PREFIX = 'RUN'//'-')
      COMMON // BLANKC
      SAVE /STATE/
      DATA IH /4HABCD, 4HEFGH, 2*4H    /
      DATA MSG /'IT''S DONE'/, DIGITS /'0123456789'/
      DATA (AR(I,0), I = 0, 10) / 11*1.5 /
      DATA ISHORT, LBYTE / 7, .FALSE. /
      DO10I=1.5
      DO 10 I = 1, 10
         IF(AR(I,0).GT.1.0)GOTO10
         AR(I,0) = 2.0E+0
   10 CONTINUE
      DSUM = 0.D0
      DO 20, J = -5, 5, 2
         DSUM = DSUM + AR(0,J) + 1.D-3
   20 CONTINUE
      IF (DSUM) 30, 30, 40
   30 DSUM = -DSUM
   40 CONTINUE
D     PRINT *, 'DEBUG DSUM', DSUM
      TIME = 0.0
      DT = 0.1
      NSTEP = 0
      LDEBUG = .FALSE.
      CALL INIT
      CALL STEP()
      WRITE (LINE, '(A, I3.3)') PREFIX, NSTEP
      WRITE (UNIT=6, FMT=100) LINE(1:7), DSUM, MSG
  100 FORMAT (1H , A, 1X, F12.5, 1X, A/1X, 'IT''S', 3X, 'OK')
      IF (NSTEP .GT. 0) THEN
         PRINT 110, NSTEP
  110    FORMAT (' STEPS', I4)
      ELSE IF (NSTEP .EQ. 0) THEN
         PRINT *, 'NONE'
      ELSE
         PAUSE 'NEGATIVE'
      ENDIF
      CH = DIGITS(NSTEP+1:NSTEP+1)
      GO TO (50, 60) NSTEP
   50 CONTINUE
   60 CALL REPORT(CH, IH)
      STOP 'END OF RUN'
      END
      SUBROUTINE INIT
      INCLUDE 'consts.inc'
      DO 10 I = 1, MAXP
         XG(I) = REAL(I - 1) / REAL(MAXP - 1)
   10 YG(I) = XG(I) ** 2
      END
      SUBROUTINE STEP
      INCLUDE 'consts.inc'
      COMMON /WORK/ W1(MAXQ), W2(MAXQ)
      DO 20 K = 1, 3
         DO 10 I = 2, MAXP - 1
            W1(I) = 0.5*(YG(I-1) + YG(I+1))
   10    CONTINUE
         DO 15 I = 2, MAXP - 1
   15    YG(I) = W1(I)
         TIME = TIME + DT
   20 NSTEP = NSTEP + 1
      RETURN
      END
      SUBROUTINE REPORT(C, IH)
      CHARACTER*1 C
      INTEGER IH(*)
      CHARACTER*20 OUT
      LOGICAL LOPEN, LEX
      OUT = 'DIGIT ' // C // ' ' // 'HOLL'
      IU = 7
      OPEN (IU, FILE='report.tmp', ACCESS='DIRECT', RECL=20,
     &      FORM='FORMATTED', STATUS='UNKNOWN')
      WRITE (IU, '(A20)', REC=1) OUT
      READ (IU, '(A20)', REC=1, ERR=90) OUT
      CLOSE (IU, STATUS='DELETE')
      OPEN (8, STATUS='SCRATCH')
      WRITE (8, *) IH(1)
      BACKSPACE 8
      ENDFILE 8
      REWIND (UNIT=8)
      INQUIRE (UNIT=8, OPENED=LOPEN, NUMBER=NUM, EXIST=LEX)
      CLOSE (8)
      PRINT '(1X, A)', OUT
   90 RETURN
      END
