c     FLOW model, MASTER side of a program that ends in error, in the
c     way standard input chooses: 1, a worker meets a packet it does not
c     know and reports an error; 2, the master stops with code 3 while
c     every worker waits for work; 3, a worker stops with code 2 while
c     the master waits for its results.  Each time the whole job must
c     end, with a status that is not 0.

      program master
      include 'net.inc'
      include 'conv.inc'
      include 'memory.inc'
      integer*4 zarn_n
      call zarn_setup( 0, 0, zarn_eval_memory )
      call zarn_init_lib( zarn_n )
      call master_main( zarn_n )
      call zarn_exit_2( zarn_n )
      end

      subroutine master_main( zarn_n )
      implicit none
      include 'net.inc'
      include 'packet.inc'
      include 'error.inc'
      integer*4 zarn_n, zarn_start_send, what, statement
      integer*4 zarn_packet_type, zarn_error_type, zarn_error_inf
      read( *, * ) what
      statement = 100
      if ( what .eq. 1 ) statement = 555
      if ( what .eq. 3 ) statement = 777
      if ( what .eq. 2 ) then
        print *, 'errors: the master stops with code 3'
        call zarn_stop_2( zarn_n, 3 )
      endif
      if ( zarn_start_send(-1) .ne. zarn_normal_state ) then
        print *, 'errors: no worker is free'
      endif
      call zarn_net_send( zarn_data_packet, 1, 0, 4 )
      call zarn_net_send( statement, 1, 0, 4 )
      call zarn_stop_send()
      call zarn_start_receive(-1)
      call zarn_net_receive( zarn_packet_type, 1, 0, 4 )
      if ( zarn_packet_type .eq. zarn_error_packet ) then
        call zarn_net_receive( zarn_error_type, 1, 0, 4 )
        call zarn_net_receive( zarn_error_inf, 1, 0, 4 )
        call zarn_stop_receive()
        call zarn_error( zarn_error_type, zarn_worker_error,
     *    zarn_error_inf )
      endif
      call zarn_stop_receive()
      print *, 'errors: the worker answered without an error'
      return
      end
