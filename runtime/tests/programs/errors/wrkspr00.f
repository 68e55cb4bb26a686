c     FLOW model, WORKER side of the program that ends in error: it knows
c     statement 100 only; statement 777 stands for a STOP reached in code
c     placed on a worker.

      program worker
      include 'memory.inc'
      integer*4 zarn_n
      call zarn_setup( 0, 1, zarn_eval_memory )
      call zarn_init_lib( zarn_n )
      call worker_main()
      call zarn_exit()
      end

      subroutine worker_main()
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer*4 zarn_n, zarn_start_send
      integer*4 zarn_packet_type, zarn_statement_number
      zarn_n = 0

 5268 continue
      call zarn_start_receive( zarn_master_node )
      call zarn_net_receive( zarn_packet_type, 1, 0, 4 )
      if ( zarn_packet_type .eq. zarn_stop_packet ) then
        goto 6269
      else if ( zarn_packet_type .eq. zarn_data_packet ) then
        goto 6268
      else
        call zarn_stop_receive()
        call zarn_wrk_error(zarn_error_internal, zarn_n)
      endif

 6269 continue
      call zarn_stop_receive()
      call zarn_exit()

 6268 continue
      call zarn_net_receive( zarn_statement_number, 1, 0, 4 )
      if ( zarn_statement_number .eq. 100 ) then
        call zarn_stop_receive()
        dowhile ( zarn_start_send(zarn_master_node).ne.
     *    zarn_normal_state )
        enddo
        call zarn_net_send( zarn_data_packet, 1, 0, 4 )
        call zarn_stop_send()
      else if ( zarn_statement_number .eq. 777 ) then
        call zarn_stop_receive()
        call zarn_stop( 2 )
      else
        call zarn_stop_receive()
        call zarn_wrk_error(zarn_error_internal, zarn_n)
      endif
      goto 5268
      end
