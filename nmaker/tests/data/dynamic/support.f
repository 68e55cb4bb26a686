      SUBROUTINE ZSUPP
      INCLUDE 'error.inc'
      END
