c     FLOW model, WORKER version of the main module: for each instruction
c     placed on workers, receive its input, run it (for the split loop,
c     the part of the iterations the packet names) and send the output
c     back.  Instruction 999 only answers which worker it reached.

      subroutine zarn_wrk_mod_1(zarn_n,zarn_ins)
      implicit none
      integer*4 m, nh
      parameter ( m = 1200, nh = 15000 )
      real*8 a(m), b(m), e(2*m), r(m), f(m), c(50,600), d(6000)
      real*8 h(nh), s, t
      integer*4 i, w
      integer*4 zarn_n, zarn_ins
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer*4 zarn_start_send, zarn_current_proc
      integer*4 i_zarn_cur, i_zarn_lst, i_zarn_stp, i_zarn_low
      integer*4 i_zarn_up, i_zarn, zarn_dim_1
      doubleprecision blk_1( 4 )
      common /blk/ blk_1
      if ( zarn_ins.eq.121 ) then
        call zarn_net_receive( i_zarn_lst, 1, 0, 4 )
        call zarn_net_receive( i_zarn_cur, 1, 0, 4 )
        call zarn_net_receive( i_zarn_low, 1, 0, 4 )
        call zarn_net_receive( i_zarn_up, 1, 0, 4 )
        call zarn_net_receive( i_zarn_stp, 1, 0, 4 )
        zarn_buf_elems = 0
        zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)
        zarn_conv_bytes = (zarn_conv_elems) * 8
        zarn_conv_step = 0
        if (zarn_conv_bytes .ge. ZARN_MIN_CONV_BYTES) then
          call zarn_net_receive(a(i_zarn_low),zarn_conv_elems,
     *      zarn_conv_step,8)
        else
          do zarn_dim_1 = (i_zarn_low), (i_zarn_up), (1)
            if ((zarn_buf_elems .eq. 0) .or.
     *        (zarn_buf_elems .eq. zarn_max_real8_elems)) then
              call zarn_net_receive(zarn_buf_elems,1,0,4)
              call zarn_net_receive(zarn_real8_buf,zarn_buf_elems,0,8)
              zarn_buf_elems = 0
            endif
            zarn_buf_elems = zarn_buf_elems + 1
            a(zarn_dim_1) = zarn_real8_buf(zarn_buf_elems)
          enddo
        endif
        zarn_buf_elems = 0
        do i_zarn = i_zarn_low, i_zarn_up, (1)
          if ((zarn_buf_elems .eq. 0) .or.
     *      (zarn_buf_elems .eq. zarn_max_real8_elems)) then
            call zarn_net_receive(zarn_buf_elems,1,0,4)
            call zarn_net_receive(zarn_real8_buf,zarn_buf_elems,0,8)
            zarn_buf_elems = 0
          endif
          zarn_buf_elems = zarn_buf_elems + 1
          e(2*i_zarn-1) = zarn_real8_buf(zarn_buf_elems)
        enddo
        zarn_conv_elems = ((m+1-i_zarn_up) - (m+1-i_zarn_low) +
     *    (-1))/(-1)
        zarn_conv_step = -1 - 1
        call zarn_net_receive(r(m+1-i_zarn_low),zarn_conv_elems,
     *    zarn_conv_step,8)
        zarn_conv_elems = ((600) - (1) + (1))/(1)
        zarn_conv_step = (50 - (1) + 1)*(1) - 1
        call zarn_net_receive(c(3,1),zarn_conv_elems,zarn_conv_step,8)
        zarn_conv_elems = ((nh) - (1) + (3))/(3)
        zarn_conv_step = 3 - 1
        call zarn_net_receive(h(1),zarn_conv_elems,zarn_conv_step,8)
        call zarn_net_receive( blk_1, 1, 0, 32 )
        call zarn_stop_receive()
        s = 0
        call body_121( i_zarn_low, i_zarn_up, a, b, e, r, f, c, h, s )
        dowhile ( zarn_start_send(zarn_master_node).ne.
     *    zarn_normal_state )
        enddo
        call zarn_net_send( zarn_data_packet, 1, 0, 4 )
        call zarn_net_send( 121, 1, 0, 4 )
        call zarn_net_send( i_zarn_lst, 1, 0, 4 )
        call zarn_net_send( i_zarn_cur, 1, 0, 4 )
        call zarn_net_send( i_zarn_low, 1, 0, 4 )
        call zarn_net_send( i_zarn_up, 1, 0, 4 )
        call zarn_net_send( i_zarn_stp, 1, 0, 4 )
        zarn_buf_elems = 0
        zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)
        zarn_conv_bytes = (zarn_conv_elems) * 8
        zarn_conv_step = 0
        if (zarn_conv_bytes .ge. ZARN_MIN_CONV_BYTES) then
          call zarn_net_send(b(i_zarn_low),zarn_conv_elems,
     *      zarn_conv_step,8)
        else
          do zarn_dim_1 = (i_zarn_low), (i_zarn_up), (1)
            if (zarn_buf_elems .eq. zarn_max_real8_elems) then
              call zarn_net_send(zarn_buf_elems,1,0,4)
              call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
              zarn_buf_elems = 0
            endif
            zarn_buf_elems = zarn_buf_elems + 1
            zarn_real8_buf(zarn_buf_elems) = b(zarn_dim_1)
          enddo
        endif
        if (zarn_buf_elems .gt. 0) then
          call zarn_net_send(zarn_buf_elems,1,0,4)
          call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
          zarn_buf_elems = 0
        endif
        zarn_conv_elems = ((m+1-i_zarn_up) - (m+1-i_zarn_low) +
     *    (-1))/(-1)
        zarn_conv_step = -1 - 1
        call zarn_net_send(f(m+1-i_zarn_low),zarn_conv_elems,
     *    zarn_conv_step,8)
        call zarn_net_send( s, 1, 0, 8 )
        call zarn_stop_send()
      else if ( zarn_ins.eq.140 ) then
        call zarn_net_receive( d, 1, 0, 48000 )
        call zarn_stop_receive()
        t = 0
        do i = 1, 6000
          t = t + d(i)
        enddo
        dowhile ( zarn_start_send(zarn_master_node).ne.
     *    zarn_normal_state )
        enddo
        call zarn_net_send( zarn_data_packet, 1, 0, 4 )
        call zarn_net_send( 140, 1, 0, 4 )
        call zarn_net_send( t, 1, 0, 8 )
        call zarn_stop_send()
      else if ( zarn_ins.eq.999 ) then
        call zarn_net_receive( w, 1, 0, 4 )
        call zarn_stop_receive()
        if ( w .ne. zarn_current_proc() ) w = -1
        dowhile ( zarn_start_send(zarn_master_node).ne.
     *    zarn_normal_state )
        enddo
        call zarn_net_send( zarn_data_packet, 1, 0, 4 )
        call zarn_net_send( 1000 * w, 1, 0, 4 )
        call zarn_stop_send()
      endif
      return
      end

c     The body of the loop at line 121, for the iterations of one part.
      subroutine body_121( low, up, a, b, e, r, f, c, h, s )
      implicit none
      integer*4 m, nh
      parameter ( m = 1200, nh = 15000 )
      real*8 a(m), b(m), e(2*m), r(m), f(m), c(50,600), h(nh), s
      real*8 x(3)
      integer*4 n, low, up, i
      character*4 tag
      common /blk/ x, n, tag
      do 20 i = low, up
        b(i) = 2*a(i) + e(2*i-1) + r(m+1-i) + x(1)
     *       + c(3, mod(i, 600) + 1) + h(3*mod(i, 5000) + 1)
        f(m+1-i) = a(i) * n
        s = s + a(i)
 20   continue
      if ( tag .ne. 'blk!' ) s = -1
      return
      end
