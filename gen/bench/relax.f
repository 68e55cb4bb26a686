C     Jacobi relaxation of a square plate: every sweep reads the whole
C     grid and writes a new one, then copies it back.  The sweep is
C     cheap beside the data it touches, so sending the grid out and back
C     for each sweep may cost more than splitting the sweep saves.
      PROGRAM RELAX
      INTEGER N, NSWEEP
      PARAMETER (N = 400, NSWEEP = 400)
      DOUBLE PRECISION U(N, N), V(N, N), TOTAL
      INTEGER I, J, IT
      DO 5 J = 1, N
         DO 5 I = 1, N
            U(I, J) = 0.0D0
            V(I, J) = 0.0D0
    5 CONTINUE
      DO 6 I = 1, N
         U(I, 1) = 1.0D0
         V(I, 1) = 1.0D0
         U(I, N) = DBLE(I) / DBLE(N)
         V(I, N) = DBLE(I) / DBLE(N)
    6 CONTINUE
      DO 40 IT = 1, NSWEEP
         DO 20 J = 2, N - 1
            DO 10 I = 2, N - 1
               V(I, J) = 0.25D0 * (U(I - 1, J) + U(I + 1, J)
     &                 + U(I, J - 1) + U(I, J + 1))
   10       CONTINUE
   20    CONTINUE
         DO 30 J = 2, N - 1
            DO 30 I = 2, N - 1
               U(I, J) = V(I, J)
   30    CONTINUE
   40 CONTINUE
      TOTAL = 0.0D0
      DO 50 J = 1, N
         DO 50 I = 1, N
            TOTAL = TOTAL + U(I, J) * DBLE(I + J)
   50 CONTINUE
      WRITE (6, '(A, F24.10)') ' CHECKSUM', TOTAL
      WRITE (6, '(A, 3F16.10)') ' ELEMENTS', U(2, 2), U(N / 2, N / 2),
     &   U(N - 1, N - 1)
      END
