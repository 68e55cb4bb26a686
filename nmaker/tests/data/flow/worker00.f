C     WORKER of the FLOW model.
      PROGRAM WORKER
      CALL ZARN_SETUP
      CALL WRKSPR
      CALL ZARN_EXIT
      END
