C     MASTER of the FLOW model (a small stand-in for generated code).
      PROGRAM MASTER
      INCLUDE 'packet.inc'
      CALL ZARN_SETUP
      CALL MSTSPR
      CALL ZARN_EXIT
      END
