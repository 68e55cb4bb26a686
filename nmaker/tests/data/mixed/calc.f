      SUBROUTINE CALC(K)
      INCLUDE 'inc/defs.inc'
      K = NSIZE * 2
      END
