C     A stand-in for libZARN.a over MPI: set-up and exit of the node.
      SUBROUTINE ZARN_SETUP
      INCLUDE 'mpif.h'
      INCLUDE 'packet.inc'
      INTEGER IERR
      CALL MPI_INIT(IERR)
      PKTYPE = 1
      END
      SUBROUTINE ZARN_EXIT
      INCLUDE 'mpif.h'
      INTEGER IERR, RANK
      CALL MPI_COMM_RANK(MPI_COMM_WORLD, RANK, IERR)
      WRITE (*, '(A, I2)') ' zarn_exit on node', RANK
      CALL MPI_FINALIZE(IERR)
      END
