      PROGRAM APP
      INCLUDE 'defs.inc'
      CALL CALC(N)
      CALL SHARED
      CALL IOPUT(N)
      END
