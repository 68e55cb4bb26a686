c     FLOW model, MASTER support: program master, and the routine of the
c     level at line 120 with its resumable send and receive functions and
c     the routines that pack the input of one packet and unpack its
c     results.  Instruction 121 is the parallel DO loop (split into at
c     most 7 parts, one per worker), instruction 140 a block.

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

      subroutine zarn_exec_level_120( a, b, e, r, f, c, d, h, s, t )
      implicit none
      integer*4 m, nh
      parameter ( m = 1200, nh = 15000 )
      real*8 a(m), b(m), e(2*m), r(m), f(m), c(50,600), d(6000)
      real*8 h(nh), s, t
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer zarn_send_parts, zarn_rec_parts
      integer*4 zarn_n
      logical zarn_sent
      integer zarn_send_level_120, zarn_rec_level_120
      zarn_n = 0
      zarn_sent = .false.
      zarn_send_parts = zarn_send_level_120(.true.,zarn_sent,zarn_n,a,
     *  e,r,c,d,h)
      zarn_rec_parts = zarn_rec_level_120(.true.,zarn_n,b,f,s,t)
      do while ( .not.(zarn_sent .and.
     *  (zarn_send_parts.eq.zarn_rec_parts)) )
        if ( .not.zarn_sent ) then
          zarn_send_parts = zarn_send_parts +
     *      zarn_send_level_120(.false.,zarn_sent,zarn_n,a,e,r,c,d,h)
        endif
        if ( zarn_send_parts .gt. 0 ) then
          zarn_rec_parts = zarn_rec_parts +
     *      zarn_rec_level_120(.false.,zarn_n,b,f,s,t)
        endif
      enddo
      return
      end

      integer function zarn_send_level_120(zarn_init,zarn_sent,zarn_n,
     *  a,e,r,c,d,h)
      implicit none
      integer*4 m, nh
      parameter ( m = 1200, nh = 15000 )
      real*8 a(m), e(2*m), r(m), c(50,600), d(6000), h(nh)
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'split.inc'
      include 'error.inc'
      include 'warning.inc'
      logical zarn_init, zarn_sent
      integer zarn_label( 0:zarn_max_number_of_nodes-1 )
      common /zarn_send_level_120_com/ zarn_label
      save /zarn_send_level_120_com/
      integer*4 zarn_n, zarn_start_send
      integer*4 i_zarn_sz, i_zarn_stp, i_zarn_fst, i_zarn_fs2
      integer*4 i_zarn_lst, i_zarn_cur, zarn_nparts_of_loop, i_zarn2
      intrinsic sign
      save i_zarn_sz, i_zarn_stp, i_zarn_fst, i_zarn_fs2
      save i_zarn_lst, i_zarn_cur, zarn_nparts_of_loop, i_zarn2
      integer*4 i_zarn_bnd( 1:3, 1:2 )
      common /zarn_bnd_com_120/ i_zarn_bnd
      zarn_send_level_120 = 0
      if ( .not. zarn_init ) goto 99999
      zarn_label(zarn_n) = 1
      return
 1    continue
      i_zarn_bnd( 1, 1 ) = 1
      i_zarn_bnd( 2, 1 ) = m
      i_zarn_bnd( 3, 1 ) = 1
      i_zarn_sz = ( i_zarn_bnd(2, 1) - i_zarn_bnd(1, 1) + sign(1,
     *  i_zarn_bnd(3, 1)) )/i_zarn_bnd(3, 1)
      if ( i_zarn_sz.le.0 ) goto 88888
      zarn_nparts_of_loop = min( (7), i_zarn_sz )
      if ( i_zarn_sz .le. zarn_nparts_of_loop ) then
        zarn_nparts_of_loop = i_zarn_sz
      endif
      if(zarn_nparts_of_loop .gt. zarn_number_of_workers) then
        zarn_nparts_of_loop = zarn_number_of_workers
      endif
      i_zarn_stp = i_zarn_sz / zarn_nparts_of_loop
      i_zarn_fst = 0
      i_zarn_lst = zarn_nparts_of_loop - 1
      i_zarn_fs2 = i_zarn_fst
 2    do i_zarn2 = i_zarn_fs2, i_zarn_lst, 1
        i_zarn_fs2 = i_zarn2
        i_zarn_cur = i_zarn2
        if ( zarn_start_send(-1).ne.zarn_normal_state ) then
          zarn_label(zarn_n) = 2
          return
        endif
        call zarn_send_121(zarn_n,i_zarn_cur,i_zarn_lst,i_zarn_sz,
     *    i_zarn_stp,zarn_nparts_of_loop,a,e,r,c,h)
        call zarn_stop_send()
        zarn_send_level_120 = zarn_send_level_120 + 1
      enddo
88888 continue
 3    if ( zarn_start_send(-1).eq.zarn_normal_state ) then
        call zarn_send_140(zarn_n,d)
        call zarn_stop_send()
        zarn_send_level_120 = zarn_send_level_120 + 1
      else
        zarn_label(zarn_n) = 3
        return
      endif
      zarn_sent = .true.
      return
99999 goto(1,2,3) zarn_label(zarn_n)
      end

      subroutine zarn_send_121(zarn_n,i_zarn_cur,i_zarn_lst,i_zarn_sz,
     *  i_zarn_stp,zarn_nparts_of_loop,a,e,r,c,h)
      implicit none
      integer*4 m, nh
      parameter ( m = 1200, nh = 15000 )
      real*8 a(m), e(2*m), r(m), c(50,600), h(nh)
      doubleprecision blk_1( 4 )
      common /blk/ blk_1
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      integer*4 i_zarn_cur, i_zarn_lst, i_zarn_sz, i_zarn_stp
      integer*4 zarn_nparts_of_loop, i_zarn_low, i_zarn_up, i_zarn
      integer*4 zarn_dim_1, zarn_dim_2
      integer*4 i_zarn_bnd( 1:3, 1:2 )
      common /zarn_bnd_com_120/ i_zarn_bnd
      integer zarn_bnd_n
      parameter ( zarn_bnd_n = 1 )
      integer*4 zarn_n
      call zarn_net_send( zarn_data_packet, 1, 0, 4 )
      call zarn_net_send( 121, 1, 0, 4 )
      call zarn_net_send( i_zarn_lst, 1, 0, 4 )
      call zarn_net_send( i_zarn_cur, 1, 0, 4 )
      i_zarn_low = i_zarn_bnd(1, zarn_bnd_n) + (i_zarn_cur)*
     *  (i_zarn_stp)*i_zarn_bnd(3, zarn_bnd_n)
      call zarn_net_send( i_zarn_low, 1, 0, 4 )
      if ( i_zarn_cur.eq.i_zarn_lst ) then
        i_zarn_up = i_zarn_bnd(2, zarn_bnd_n)
      else
        i_zarn_up = i_zarn_bnd(1, zarn_bnd_n) + (i_zarn_cur + 1)*
     *    i_zarn_stp*i_zarn_bnd(3, zarn_bnd_n) - sign(1,
     *    i_zarn_bnd(3, zarn_bnd_n))
      endif
      call zarn_net_send( i_zarn_up, 1, 0, 4 )
      call zarn_net_send( i_zarn_stp, 1, 0, 4 )
c     a($): strided in its first dimension
      zarn_buf_elems = 0
      zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)
      zarn_conv_bytes = (zarn_conv_elems) * 8
      zarn_conv_step = 0
      if (zarn_conv_bytes .ge. ZARN_MIN_CONV_BYTES) then
        call zarn_net_send(a(i_zarn_low),zarn_conv_elems,
     *    zarn_conv_step,8)
      else
        do zarn_dim_1 = (i_zarn_low), (i_zarn_up), (1)
          if (zarn_buf_elems .eq. zarn_max_real8_elems) then
            call zarn_net_send(zarn_buf_elems,1,0,4)
            call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
            zarn_buf_elems = 0
          endif
          zarn_buf_elems = zarn_buf_elems + 1
          zarn_real8_buf(zarn_buf_elems) = a(zarn_dim_1)
        enddo
      endif
      if (zarn_buf_elems .gt. 0) then
        call zarn_net_send(zarn_buf_elems,1,0,4)
        call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
        zarn_buf_elems = 0
      endif
c     e(2*$-1): no strided dimension, element by element
      zarn_buf_elems = 0
      do i_zarn = i_zarn_low, i_zarn_up, (1)
        if (zarn_buf_elems .eq. zarn_max_real8_elems) then
          call zarn_net_send(zarn_buf_elems,1,0,4)
          call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
          zarn_buf_elems = 0
        endif
        zarn_buf_elems = zarn_buf_elems + 1
        zarn_real8_buf(zarn_buf_elems) = e(2*i_zarn-1)
      enddo
      if (zarn_buf_elems .gt. 0) then
        call zarn_net_send(zarn_buf_elems,1,0,4)
        call zarn_net_send(zarn_real8_buf,zarn_buf_elems,0,8)
        zarn_buf_elems = 0
      endif
c     r(m+1-low:m+1-up:-1): strided downwards
      zarn_conv_elems = ((m+1-i_zarn_up) - (m+1-i_zarn_low) + (-1))/(-1)
      zarn_conv_bytes = (zarn_conv_elems) * 8
      zarn_conv_step = -1 - 1
      call zarn_net_send(r(m+1-i_zarn_low),zarn_conv_elems,
     *  zarn_conv_step,8)
c     c(3, 1:600): strided in its second dimension
      zarn_conv_elems = ((600) - (1) + (1))/(1)
      zarn_conv_bytes = (zarn_conv_elems) * 8
      zarn_conv_step = (50 - (1) + 1)*(1) - 1
      call zarn_net_send(c(3,1),zarn_conv_elems,zarn_conv_step,8)
c     h(1:nh:3): strided, 40000 bytes
      zarn_conv_elems = ((nh) - (1) + (3))/(3)
      zarn_conv_bytes = (zarn_conv_elems) * 8
      zarn_conv_step = 3 - 1
      call zarn_net_send(h(1),zarn_conv_elems,zarn_conv_step,8)
c     COMMON /blk/ as one element
      call zarn_net_send( blk_1, 1, 0, 32 )
      return
      end

      subroutine zarn_send_140(zarn_n,d)
      implicit none
      real*8 d(6000)
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      integer*4 zarn_n
      call zarn_net_send( zarn_data_packet, 1, 0, 4 )
      call zarn_net_send( 140, 1, 0, 4 )
      call zarn_net_send( d, 1, 0, 48000 )
      return
      end

      integer function zarn_rec_level_120(zarn_init,zarn_n,b,f,s,t)
      implicit none
      integer*4 m
      parameter ( m = 1200 )
      real*8 b(m), f(m), s, t
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      include 'warning.inc'
      logical zarn_init
      integer zarn_label( 0:zarn_max_number_of_nodes-1 )
      common /zarn_rec_level_120_com/ zarn_label
      save /zarn_rec_level_120_com/
      integer*4 zarn_n, zarn_packet_type, zarn_error_type,
     *  zarn_error_inf, zarn_warning_type, zarn_statement_number
      zarn_rec_level_120 = 0
      if ( .not. zarn_init ) goto 99999
      zarn_label(zarn_n) = 1
      return
 1    continue
      call zarn_start_receive(-1)
      call zarn_net_receive( zarn_packet_type, 1, 0, 4 )
      if ( zarn_packet_type .eq. zarn_error_packet ) then
        call zarn_net_receive( zarn_error_type, 1, 0, 4 )
        call zarn_net_receive( zarn_error_inf, 1, 0, 4 )
        call zarn_stop_receive()
        call zarn_error( zarn_error_type, zarn_worker_error,
     *    zarn_error_inf )
      else if ( zarn_packet_type .eq. zarn_warning_packet ) then
        call zarn_net_receive( zarn_warning_type, 1, 0, 4 )
        call zarn_stop_receive()
        return
      else if ( zarn_packet_type .eq. zarn_stop_packet ) then
        call zarn_stop_receive()
        call zarn_error( zarn_error_internal, zarn_worker_error,
     *    zarn_error_inf )
      else if ( zarn_packet_type .eq. zarn_data_packet ) then
        call zarn_net_receive( zarn_statement_number, 1, 0, 4 )
        if ( zarn_statement_number .eq. 121 ) then
          call zarn_rec_121(zarn_n,b,f,s)
          zarn_rec_level_120 = zarn_rec_level_120 + 1
        else if ( zarn_statement_number .eq. 140 ) then
          call zarn_rec_140(zarn_n,t)
          zarn_rec_level_120 = zarn_rec_level_120 + 1
        else
          call zarn_error( zarn_error_internal, zarn_worker_error, -1 )
        endif
        call zarn_stop_receive()
      else
        call zarn_stop_receive()
        call zarn_error( zarn_error_internal, zarn_master_error, 0 )
      endif
      zarn_label(zarn_n) = 1
      return
99999 goto(1) zarn_label(zarn_n)
      end

      subroutine zarn_rec_121(zarn_n,b,f,s)
      implicit none
      integer*4 m
      parameter ( m = 1200 )
      real*8 b(m), f(m), s, s_zarn
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer*4 i_zarn_cur, i_zarn_lst, i_zarn_stp, i_zarn_low
      integer*4 i_zarn_up, zarn_dim_1
      integer*4 zarn_n
      call zarn_net_receive( i_zarn_lst, 1, 0, 4 )
      call zarn_net_receive( i_zarn_cur, 1, 0, 4 )
      call zarn_net_receive( i_zarn_low, 1, 0, 4 )
      call zarn_net_receive( i_zarn_up, 1, 0, 4 )
      call zarn_net_receive( i_zarn_stp, 1, 0, 4 )
c     b($)
      zarn_buf_elems = 0
      zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)
      zarn_conv_bytes = (zarn_conv_elems) * 8
      zarn_conv_step = 0
      if (zarn_conv_bytes .ge. ZARN_MIN_CONV_BYTES) then
        call zarn_net_receive(b(i_zarn_low),zarn_conv_elems,
     *    zarn_conv_step,8)
      else
        do zarn_dim_1 = (i_zarn_low), (i_zarn_up), (1)
          if ((zarn_buf_elems .eq. 0) .or.
     *      (zarn_buf_elems .eq. zarn_max_real8_elems)) then
            call zarn_net_receive(zarn_buf_elems,1,0,4)
            call zarn_net_receive(zarn_real8_buf,zarn_buf_elems,0,8)
            zarn_buf_elems = 0
          endif
          zarn_buf_elems = zarn_buf_elems + 1
          b(zarn_dim_1) = zarn_real8_buf(zarn_buf_elems)
        enddo
      endif
c     f(m+1-low:m+1-up:-1)
      zarn_conv_elems = ((m+1-i_zarn_up) - (m+1-i_zarn_low) + (-1))/(-1)
      zarn_conv_step = -1 - 1
      call zarn_net_receive(f(m+1-i_zarn_low),zarn_conv_elems,
     *  zarn_conv_step,8)
c     the reduction s
      call zarn_net_receive( s_zarn, 1, 0, 8 )
      s = s + s_zarn
      return
      end

      subroutine zarn_rec_140(zarn_n,t)
      implicit none
      real*8 t
      integer*4 zarn_n
      call zarn_net_receive( t, 1, 0, 8 )
      return
      end
