      PROGRAM MAIN
      INTEGER IOS, I, J, N
      REAL A(10), B(10, 10), X
      LOGICAL EX
      N = 10
      READ (5, *, IOSTAT=IOS) (A(I), I = 1, N)
      READ (5, *, END=90) ((B(I, J), J = 1, N), I = 1, N)
      WRITE (6, 100) X
      WRITE (6, *) (A(I) + 1.0, I = 1, N), X
      PRINT *, N
      OPEN (UNIT=7, FILE='out.txt', STATUS='NEW', ERR=90)
      INQUIRE (UNIT=7, EXIST=EX, NUMBER=J)
      CLOSE (7)
      REWIND 7
   90 CONTINUE
  100 FORMAT (F10.3)
      END
