C     A stand-in for libZARN.a: the routines the generated files below
C     call, over plain Fortran, so that the Makefile can be linked and run.
      SUBROUTINE ZARN_SETUP
      INCLUDE 'packet.inc'
      PKTYPE = 1
      END
      SUBROUTINE ZARN_EXIT
      WRITE (*, '(A)') ' zarn_exit'
      END
