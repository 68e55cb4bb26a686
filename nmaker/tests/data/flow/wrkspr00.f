      SUBROUTINE WRKSPR
      INCLUDE 'packet.inc'
      WRITE (*, '(A, I2)') ' worker packet', PKTYPE
      END
