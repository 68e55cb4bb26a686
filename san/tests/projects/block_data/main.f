      BLOCK DATA INIT
      COMMON /BLK/ X, Y
      DATA X, Y /1.0, 2.0/
      END
      PROGRAM MAIN
      COMMON /BLK/ X, Y
      X = Y
      END
