C     The one program of the DYNAMIC model: every node runs it.
      PROGRAM MASTER
      INCLUDE 'packet.inc'
      CALL ZARN_SETUP
      CALL MSTSPR
      CALL ZARN_EXIT
      END
