C     Network calibration of the Generic/f77 profile: a ping-pong between
C     ranks 0 and 1.  Rank 0 prints, per message size, the one-way time
C     in microseconds (half the best round trip of several runs).  Run by
C     hand with two processes, as the README beside the profile sources
C     says; the build never runs it.
      PROGRAM PINGPG
      IMPLICIT NONE
      INCLUDE 'mpif.h'
      INTEGER MAXLEN, NSIZES
      PARAMETER (MAXLEN = 1048576, NSIZES = 12)
      CHARACTER BUF(MAXLEN)
      INTEGER SIZES(NSIZES), IERR, RANK, ISZ, LEN, IREP, NREP, ITRY
      INTEGER STATUS(MPI_STATUS_SIZE)
      DOUBLE PRECISION T0, T, BEST
      DATA SIZES /0, 8, 64, 256, 512, 1024, 4096, 16384, 65536,
     &            262144, 524288, 1048576/
      CALL MPI_INIT(IERR)
      CALL MPI_COMM_RANK(MPI_COMM_WORLD, RANK, IERR)
      DO 10 ISZ = 1, MAXLEN
         BUF(ISZ) = 'x'
   10 CONTINUE
      DO 40 ISZ = 1, NSIZES
         LEN = SIZES(ISZ)
         NREP = 2000
         IF (LEN .GE. 65536) NREP = 200
         BEST = 1.0D30
         DO 30 ITRY = 1, 5
            CALL MPI_BARRIER(MPI_COMM_WORLD, IERR)
            T0 = MPI_WTIME()
            DO 20 IREP = 1, NREP
               IF (RANK .EQ. 0) THEN
                  CALL MPI_SEND(BUF, LEN, MPI_CHARACTER, 1, 1,
     &                          MPI_COMM_WORLD, IERR)
                  CALL MPI_RECV(BUF, LEN, MPI_CHARACTER, 1, 2,
     &                          MPI_COMM_WORLD, STATUS, IERR)
               ELSE IF (RANK .EQ. 1) THEN
                  CALL MPI_RECV(BUF, LEN, MPI_CHARACTER, 0, 1,
     &                          MPI_COMM_WORLD, STATUS, IERR)
                  CALL MPI_SEND(BUF, LEN, MPI_CHARACTER, 0, 2,
     &                          MPI_COMM_WORLD, IERR)
               END IF
   20       CONTINUE
            T = (MPI_WTIME() - T0) / (2.0D0 * NREP)
            IF (T .LT. BEST) BEST = T
   30    CONTINUE
         IF (RANK .EQ. 0) WRITE (*, '(I8, F12.3)') LEN, BEST * 1.0D6
   40 CONTINUE
      CALL MPI_FINALIZE(IERR)
      END
