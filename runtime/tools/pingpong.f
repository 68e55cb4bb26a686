c     Ping-pong between nodes 0 and 1, through the runtime library
c     (zarn_net_send / zarn_net_receive in packets) and the same exchange
c     in plain MPI (MPI_SEND / MPI_RECV), for 8 bytes and for 1 MiB.  The
c     two forms alternate in many short rounds and each keeps its best
c     round, so both see the same machine load and a busy machine still
c     gives rounds in which both nodes ran.  Prints one-way microseconds.
      program master
      implicit none
      include 'mpif.h'
      integer*4 nbig
      parameter ( nbig = 131072 )
      doubleprecision a( nbig ), zarn_clock
      integer*4 zarn_current_proc, zarn_start_send, me, other
      integer*4 ierr, status( MPI_STATUS_SIZE ), isize, n, reps
      integer*4 round, i, r
      doubleprecision t, best( 2, 2 )
      integer*4 counts( 2 ), repeats( 2 )
      data counts / 1, nbig /, repeats / 2000, 20 /
      call zarn_setup( 1, 0, 0 )
      me = zarn_current_proc()
      other = 1 - me
      do i = 1, nbig
        a( i ) = i
      enddo
      do isize = 1, 2
        best( 1, isize ) = 1.d30
        best( 2, isize ) = 1.d30
      enddo
      do round = 1, 40
        do isize = 1, 2
          n = counts( isize )
          reps = repeats( isize )
          call MPI_BARRIER( MPI_COMM_WORLD, ierr )
          t = zarn_clock()
          do i = 1, reps
            if ( me .eq. 0 ) then
              call MPI_SEND( a, n, MPI_DOUBLE_PRECISION, other, 7,
     *                       MPI_COMM_WORLD, ierr )
              call MPI_RECV( a, n, MPI_DOUBLE_PRECISION, other, 7,
     *                       MPI_COMM_WORLD, status, ierr )
            else
              call MPI_RECV( a, n, MPI_DOUBLE_PRECISION, other, 7,
     *                       MPI_COMM_WORLD, status, ierr )
              call MPI_SEND( a, n, MPI_DOUBLE_PRECISION, other, 7,
     *                       MPI_COMM_WORLD, ierr )
            endif
          enddo
          t = ( zarn_clock() - t ) / ( 2 * reps )
          best( 1, isize ) = min( best( 1, isize ), t )
          call MPI_BARRIER( MPI_COMM_WORLD, ierr )
          t = zarn_clock()
          do i = 1, reps
            if ( me .eq. 0 ) then
              r = zarn_start_send( other )
              call zarn_net_send( a, n, 0, 8 )
              call zarn_stop_send()
              call zarn_start_receive( other )
              call zarn_net_receive( a, n, 0, 8 )
              call zarn_stop_receive()
            else
              call zarn_start_receive( other )
              call zarn_net_receive( a, n, 0, 8 )
              call zarn_stop_receive()
              r = zarn_start_send( other )
              call zarn_net_send( a, n, 0, 8 )
              call zarn_stop_send()
            endif
          enddo
          t = ( zarn_clock() - t ) / ( 2 * reps )
          best( 2, isize ) = min( best( 2, isize ), t )
        enddo
      enddo
      if ( me .eq. 0 ) then
        do isize = 1, 2
          write( *, 10 ) 8 * counts( isize ), best( 1, isize ),
     *      best( 2, isize ), best( 2, isize ) / best( 1, isize )
        enddo
      endif
 10   format( ' bytes ', I8, '   plain MPI ', F10.3, ' us   runtime ',
     *        F10.3, ' us   ratio ', F6.3 )
      do i = 1, nbig
        if ( a( i ) .ne. i ) then
          print *, 'data changed at element ', i
          call zarn_stop( 1 )
        endif
      enddo
      call zarn_stop( 0 )
      end
