c     DYNAMIC model, WORKER support: the routines the worker nodes run in
c     the levels at lines 200 and 300, serving the master's packets until
c     it releases them with the stop-level packet.

      subroutine zarn_wrk_exec_level_200(zarn_n,a,b,s,n)
      implicit none
      integer*4 m
      parameter ( m = 3000 )
      real*8 a(m), b(m), s, s_part
      integer*4 n, i
      real*8 x(3)
      integer*4 nb
      character*4 tag
      common /blk/ x, nb, tag
      integer*4 zarn_n
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer*4 zarn_packet_type, zarn_statement_number, zarn_start_send
      integer*4 i_zarn_cur, i_zarn_lst, i_zarn_stp, i_zarn_low
      integer*4 i_zarn_up
 5268 continue
      call zarn_start_receive( zarn_master_node )
      call zarn_net_receive( zarn_packet_type, 1, 0, 4 )
      if ( zarn_packet_type .eq. zarn_stop_packet ) then
        call zarn_stop_receive()
        call zarn_exit()
      else if ( zarn_packet_type .eq. zarn_data_packet ) then
        call zarn_net_receive( zarn_statement_number, 1, 0, 4 )
        if ( zarn_statement_number .eq. 201 ) then
          call zarn_net_receive( i_zarn_lst, 1, 0, 4 )
          call zarn_net_receive( i_zarn_cur, 1, 0, 4 )
          call zarn_net_receive( i_zarn_low, 1, 0, 4 )
          call zarn_net_receive( i_zarn_up, 1, 0, 4 )
          call zarn_net_receive( i_zarn_stp, 1, 0, 4 )
          call zarn_stop_receive()
          s_part = 0
          do 20 i = i_zarn_low, i_zarn_up, (1)
            b(i) = a(i) * x(2) + nb
            s_part = s_part + b(i)
 20       continue
          do while ( zarn_start_send(zarn_master_node) .ne.
     *      zarn_normal_state )
          enddo
          call zarn_net_send( zarn_data_packet, 1, 0, 4 )
          call zarn_net_send( 201, 1, 0, 4 )
          call zarn_net_send( i_zarn_lst, 1, 0, 4 )
          call zarn_net_send( i_zarn_cur, 1, 0, 4 )
          call zarn_net_send( i_zarn_low, 1, 0, 4 )
          call zarn_net_send( i_zarn_up, 1, 0, 4 )
          call zarn_net_send( i_zarn_stp, 1, 0, 4 )
          zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)
          call zarn_net_send(b(i_zarn_low),zarn_conv_elems,0,8)
          call zarn_net_send( s_part, 1, 0, 8 )
          call zarn_stop_send()
        else
          call zarn_wrk_error(zarn_error_internal, zarn_n)
        endif
      else if ( zarn_packet_type .eq. zarn_stop_level_packet ) then
        call zarn_stop_receive()
        return
      else
        call zarn_wrk_error(zarn_error_internal, zarn_n)
      endif
      goto 5268
      end

      subroutine zarn_wrk_exec_level_300(zarn_n,b,c)
      implicit none
      integer*4 m
      parameter ( m = 3000 )
      real*8 b(m), c(400)
      integer*4 i
      integer*4 zarn_n
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer*4 zarn_packet_type, zarn_statement_number, zarn_start_send
      integer*4 i_zarn_cur, i_zarn_lst, i_zarn_stp, i_zarn_low
      integer*4 i_zarn_up, zarn_dim_1
 5268 continue
      call zarn_start_receive( zarn_master_node )
      call zarn_net_receive( zarn_packet_type, 1, 0, 4 )
      if ( zarn_packet_type .eq. zarn_stop_packet ) then
        call zarn_stop_receive()
        call zarn_exit()
      else if ( zarn_packet_type .eq. zarn_data_packet ) then
        call zarn_net_receive( zarn_statement_number, 1, 0, 4 )
        if ( zarn_statement_number .eq. 301 ) then
          call zarn_net_receive( i_zarn_lst, 1, 0, 4 )
          call zarn_net_receive( i_zarn_cur, 1, 0, 4 )
          call zarn_net_receive( i_zarn_low, 1, 0, 4 )
          call zarn_net_receive( i_zarn_up, 1, 0, 4 )
          call zarn_net_receive( i_zarn_stp, 1, 0, 4 )
          call zarn_stop_receive()
          do 30 i = i_zarn_low, i_zarn_up, (1)
            c(401-i) = 2 * b(i)
 30       continue
          do while ( zarn_start_send(zarn_master_node) .ne.
     *      zarn_normal_state )
          enddo
          call zarn_net_send( zarn_data_packet, 1, 0, 4 )
          call zarn_net_send( 301, 1, 0, 4 )
          call zarn_net_send( i_zarn_lst, 1, 0, 4 )
          call zarn_net_send( i_zarn_cur, 1, 0, 4 )
          call zarn_net_send( i_zarn_low, 1, 0, 4 )
          call zarn_net_send( i_zarn_up, 1, 0, 4 )
          call zarn_net_send( i_zarn_stp, 1, 0, 4 )
          zarn_buf_elems = 0
          do zarn_dim_1 = (401-i_zarn_low), (401-i_zarn_up), (-1)
            if (zarn_buf_elems .eq. zarn_max_real8_elems) then
              call zarn_net_send(zarn_buf_elems,1,0,4)
              call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
              zarn_buf_elems = 0
            endif
            zarn_buf_elems = zarn_buf_elems + 1
            zarn_real8_buf(zarn_buf_elems) = c(zarn_dim_1)
          enddo
          if (zarn_buf_elems .gt. 0) then
            call zarn_net_send(zarn_buf_elems,1,0,4)
            call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
            zarn_buf_elems = 0
          endif
          call zarn_stop_send()
        else
          call zarn_wrk_error(zarn_error_internal, zarn_n)
        endif
      else if ( zarn_packet_type .eq. zarn_stop_level_packet ) then
        call zarn_stop_receive()
        return
      else
        call zarn_wrk_error(zarn_error_internal, zarn_n)
      endif
      goto 5268
      end
