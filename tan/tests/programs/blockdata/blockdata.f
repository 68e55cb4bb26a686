C$ZARN PARDO
C     A pragma line stands before the first statement of the project, and
C     the COMMON block /TAB/ is declared only in a BLOCK DATA unit.
      PROGRAM BDATA
      INTEGER N, I
      PARAMETER (N = 100)
      REAL A(N)
      DO 10 I = 1, N
         A(I) = I
   10 CONTINUE
      WRITE (6, *) A(N)
      END

      BLOCK DATA INIT
      INTEGER K(10)
      COMMON /TAB/ K
      DATA K /10 * 1/
      END
