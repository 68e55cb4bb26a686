C     TRANSFER.F -- NESTED IMPLIED DO IN READ AND WRITE, I/O UNDER A
C     LOGICAL IF, LIST-FREE PRINT AND WRITE, END= AND ERR= BRANCHES.
      PROGRAM TRANSF
      REAL A(3, 4), B(5)
      CHARACTER*10 NAMES(3), FN
      LOGICAL L, EX
      DATA NAMES /'ONE', 'TWO', 'THREE'/
      L = .TRUE.
      FN = 'transfer.tmp'
      OPEN (10, FILE=FN, STATUS='UNKNOWN')
      WRITE (10, 100) ((REAL(I*J), J = 1, 4), I = 1, 3)
      WRITE (10, 100) (B(I), I = 1, 5), A(1, 1)
      REWIND 10
      READ (10, 100) ((A(I,J), J = 1, 4), I = 1, 3)
      READ (UNIT=10, FMT=100, END=99) B
      IF (L) WRITE (6, *) A(1,1), NAMES(2)(1:2)
      IF (L) READ (10, *, END=9, ERR=9) X
    9 CLOSE (10, STATUS='DELETE')
      INQUIRE (FILE=FN, EXIST=EX)
      GO TO (10, 20, 30), 2
   10 PRINT *
   20 WRITE (*, *)
   30 WRITE (6, 110) (NAMES(I)(1:3), I = 1, 3), EX
      IF (L) GO TO 99
      IF (A(1,1)) 10, 20, 30
  100 FORMAT (4F8.2)
  110 FORMAT (3(1X, A3), L2)
   99 END
