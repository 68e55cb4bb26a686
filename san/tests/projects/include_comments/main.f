C     Four comment lines come before the first statement,
C     so the statement is on line 5 and the comments are
C     lines 1 to 4 of 0.src.
*
      PROGRAM MAIN
      INCLUDE 'outer.inc'
      X = 1.0
C     a comment between statements
      CALL SUB(X)
      END
C     a comment between two units
      SUBROUTINE SUB(Y)
      INCLUDE 'empty.inc'
      Y = Y + 1.0
      END
