      PROGRAM MAIN
      INTEGER K, L, I
      REAL X
      X = 1.0
      K = 0
      IF (X .GT. 0) GO TO 20
      IF (K) 10, 20, 30
   10 CONTINUE
      GO TO (10, 20, 30), K
   20 ASSIGN 30 TO L
      GO TO L
   30 IF (K .EQ. 0) STOP 'done'
      IF (K .EQ. 1) PAUSE
      DO WHILE (X .LT. 100.0)
         X = X * 2.0
      END DO
      DO I = 1, 10, 2
         IF (I .EQ. 5) THEN
            K = I
         ELSE IF (I .EQ. 7) THEN
            K = -I
         ELSE
            K = 0
         END IF
      END DO
      STOP
      END
