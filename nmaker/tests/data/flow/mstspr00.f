      SUBROUTINE MSTSPR
      INCLUDE 'packet.inc'
      INCLUDE 'error.inc'
      WRITE (*, '(A, I2)') ' master packet', PKTYPE
      END
