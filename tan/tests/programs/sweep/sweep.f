C     Jacobi sweeps: a few operations for every 16 bytes a part moves
C     out and back, so the sweep's column loop (line 14) stays
C     sequential on the local network however many nodes there are.
      PROGRAM SWEEP
      INTEGER N
      PARAMETER (N = 400)
      DOUBLE PRECISION U(N, N), V(N, N)
      INTEGER I, J, IT
      DO 5 J = 1, N
         DO 5 I = 1, N
            U(I, J) = DBLE(I * J)
    5       V(I, J) = 0.0D0
      DO 40 IT = 1, 400
         DO 20 J = 2, N - 1
            DO 10 I = 2, N - 1
               V(I, J) = 0.25D0 * (U(I - 1, J) + U(I + 1, J)
     &                 + U(I, J - 1) + U(I, J + 1))
   10       CONTINUE
   20    CONTINUE
         DO 30 J = 2, N - 1
            DO 30 I = 2, N - 1
   30          U(I, J) = V(I, J)
   40 CONTINUE
      WRITE (6, *) U(2, 2), U(N / 2, N / 2)
      END
