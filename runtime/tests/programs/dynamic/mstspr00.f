c     DYNAMIC model, MASTER support: program master, and for each of the
c     levels at lines 200 and 300 the level routine, whose master branch
c     hands out the parts and whose worker branch serves them, followed
c     by the broadcasts every node runs; the resumable send and receive
c     functions and the routines of one part.

      program master
      include 'net.inc'
      include 'conv.inc'
      include 'memory.inc'
      integer*4 zarn_n
      call zarn_setup( 1, 0, zarn_eval_memory )
      call zarn_init_lib( zarn_n )
      call master_main( zarn_n )
      call zarn_exit_2( zarn_n )
      end

      subroutine zarn_exec_level_200( a, b, s, n )
      implicit none
      integer*4 m
      parameter ( m = 3000 )
      real*8 a(m), b(m), s
      integer*4 n
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer zarn_send_parts, zarn_rec_parts
      integer*4 zarn_n
      logical zarn_sent
      integer zarn_send_level_200, zarn_rec_level_200
      integer*4 i_zarn_low, i_zarn_up, i_zarn_stp, i_zarn_lst
      integer*4 i_zarn_cur, zarn_dim_1
      integer*4 i_zarn_bnd( 1:3, 1:1 )
      common /zarn_bnd_com_200/ i_zarn_bnd
      zarn_n = 0
      if ( zarn_is_master(zarn_n) ) then
        zarn_sent = .false.
        zarn_send_parts = zarn_send_level_200(.true.,zarn_sent,zarn_n,
     *    n)
        zarn_rec_parts = zarn_rec_level_200(.true.,zarn_n,b,s)
        do while ( .not.(zarn_sent .and.
     *    (zarn_send_parts.eq.zarn_rec_parts)) )
          if ( .not.zarn_sent ) then
            zarn_send_parts = zarn_send_parts +
     *        zarn_send_level_200(.false.,zarn_sent,zarn_n,n)
          endif
          if ( zarn_send_parts .gt. 0 ) then
            zarn_rec_parts = zarn_rec_parts +
     *        zarn_rec_level_200(.false.,zarn_n,b,s)
          endif
        enddo
        call zarn_stop_level_worker( zarn_n )
      else
        call zarn_wrk_exec_level_200(zarn_n,a,b,s,n)
      endif
      call zarn_init_broadcast_dym()
      call zarn_broadcast(i_zarn_bnd(1,1), 3*1, 0, 4)
      call zarn_stop_broadcast()
      call zarn_init_broadcast_dym()
      i_zarn_low = i_zarn_bnd( 1, 1 )
      i_zarn_up = i_zarn_bnd( 2, 1 )
      i_zarn_stp = i_zarn_bnd( 3, 1 )
      i_zarn_lst = 0
      i_zarn_cur = 0
c     b($), broadcast
      zarn_buf_elems = 0
      zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)
      zarn_conv_bytes = (zarn_conv_elems) * 8
      zarn_conv_step = 0
      if (zarn_conv_bytes .ge. ZARN_MIN_CONV_BYTES) then
        call zarn_broadcast(b(i_zarn_low),zarn_conv_elems,
     *    zarn_conv_step,8)
      else
        do zarn_dim_1 = (i_zarn_low), (i_zarn_up), (1)
          if ((zarn_buf_elems .eq. zarn_max_real8_elems) .or.
     *      (.not.zarn_is_master(zarn_n).and.(zarn_buf_elems .eq. 0)))
     *      then
            call zarn_broadcast(zarn_buf_elems,1,0,4)
            call zarn_broadcast(zarn_real8_buf,zarn_buf_elems,0,8)
            zarn_buf_elems = 0
          endif
          zarn_buf_elems = zarn_buf_elems + 1
          if (zarn_is_master(zarn_n)) then
            zarn_real8_buf(zarn_buf_elems) = b(zarn_dim_1)
          else
            b(zarn_dim_1) = zarn_real8_buf(zarn_buf_elems)
          endif
        enddo
      endif
      if (zarn_is_master(zarn_n) .and. (zarn_buf_elems.gt.0)) then
        call zarn_broadcast(zarn_buf_elems,1,0,4)
        call zarn_broadcast(zarn_real8_buf,zarn_buf_elems,0,8)
        zarn_buf_elems = 0
      endif
c     the reduction s, broadcast
      call zarn_broadcast( s, 1, 0, 8 )
      call zarn_stop_broadcast()
      return
      end

      integer function zarn_send_level_200(zarn_init,zarn_sent,zarn_n,
     *  n)
      implicit none
      integer*4 n
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'split.inc'
      include 'error.inc'
      include 'warning.inc'
      logical zarn_init, zarn_sent
      integer zarn_label( 0:zarn_max_number_of_nodes-1 )
      common /zarn_send_level_200_com/ zarn_label
      save /zarn_send_level_200_com/
      integer*4 zarn_n, zarn_start_send
      integer*4 i_zarn_sz, i_zarn_stp, i_zarn_fst, i_zarn_fs2
      integer*4 i_zarn_lst, i_zarn_cur, zarn_nparts_of_loop, i_zarn2
      intrinsic sign
      intrinsic int, max, min, sqrt
      save i_zarn_sz, i_zarn_stp, i_zarn_fst, i_zarn_fs2
      save i_zarn_lst, i_zarn_cur, zarn_nparts_of_loop, i_zarn2
      integer*4 i_zarn_bnd( 1:3, 1:1 )
      common /zarn_bnd_com_200/ i_zarn_bnd
      zarn_send_level_200 = 0
      if ( .not. zarn_init ) goto 99999
      zarn_label(zarn_n) = 1
      return
 1    continue
      i_zarn_bnd( 1, 1 ) = 1
      i_zarn_bnd( 2, 1 ) = n
      i_zarn_bnd( 3, 1 ) = 1
      i_zarn_sz = ( i_zarn_bnd(2, 1) - i_zarn_bnd(1, 1) + sign(1,
     *  i_zarn_bnd(3, 1)) )/i_zarn_bnd(3, 1)
      if ( i_zarn_sz.le.0 ) goto 88888
      zarn_nparts_of_loop = min( int((1 + 0.25*zarn_nparts_factor)
     *  * min(real(zarn_number_of_workers),
     *  max(0.5*sqrt(real(i_zarn_sz)), 1.))), i_zarn_sz )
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
        call zarn_send_part(zarn_n,201,1,i_zarn_cur,i_zarn_lst,
     *    i_zarn_stp)
        call zarn_stop_send()
        zarn_send_level_200 = zarn_send_level_200 + 1
      enddo
88888 continue
      zarn_sent = .true.
      return
99999 goto(1,2) zarn_label(zarn_n)
      end

c     The packet of one part of a split loop of the DYNAMIC model: the
c     header and the partition (every node holds the input already).
      subroutine zarn_send_part(zarn_n,line,level,i_zarn_cur,
     *  i_zarn_lst,i_zarn_stp)
      implicit none
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      integer*4 zarn_n, line, level, i_zarn_cur, i_zarn_lst, i_zarn_stp
      integer*4 i_zarn_low, i_zarn_up, bnd( 1:3 )
      integer*4 i200( 1:3, 1:1 ), i300( 1:3, 1:1 )
      common /zarn_bnd_com_200/ i200
      common /zarn_bnd_com_300/ i300
      if ( level .eq. 1 ) then
        bnd( 1 ) = i200( 1, 1 )
        bnd( 2 ) = i200( 2, 1 )
        bnd( 3 ) = i200( 3, 1 )
      else
        bnd( 1 ) = i300( 1, 1 )
        bnd( 2 ) = i300( 2, 1 )
        bnd( 3 ) = i300( 3, 1 )
      endif
      call zarn_net_send( zarn_data_packet, 1, 0, 4 )
      call zarn_net_send( line, 1, 0, 4 )
      call zarn_net_send( i_zarn_lst, 1, 0, 4 )
      call zarn_net_send( i_zarn_cur, 1, 0, 4 )
      i_zarn_low = bnd(1) + (i_zarn_cur)*(i_zarn_stp)*bnd(3)
      call zarn_net_send( i_zarn_low, 1, 0, 4 )
      if ( i_zarn_cur.eq.i_zarn_lst ) then
        i_zarn_up = bnd(2)
      else
        i_zarn_up = bnd(1) + (i_zarn_cur + 1)*i_zarn_stp*bnd(3)
     *    - sign(1, bnd(3))
      endif
      call zarn_net_send( i_zarn_up, 1, 0, 4 )
      call zarn_net_send( i_zarn_stp, 1, 0, 4 )
      return
      end

      integer function zarn_rec_level_200(zarn_init,zarn_n,b,s)
      implicit none
      integer*4 m
      parameter ( m = 3000 )
      real*8 b(m), s, s_zarn
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      include 'warning.inc'
      logical zarn_init
      integer zarn_label( 0:zarn_max_number_of_nodes-1 )
      common /zarn_rec_level_200_com/ zarn_label
      save /zarn_rec_level_200_com/
      integer*4 zarn_n, zarn_packet_type, zarn_error_type,
     *  zarn_error_inf, zarn_warning_type, zarn_statement_number
      integer*4 i_zarn_cur, i_zarn_lst, i_zarn_stp, i_zarn_low
      integer*4 i_zarn_up
      zarn_rec_level_200 = 0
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
      else if ( zarn_packet_type .eq. zarn_data_packet ) then
        call zarn_net_receive( zarn_statement_number, 1, 0, 4 )
        if ( zarn_statement_number .eq. 201 ) then
          call zarn_net_receive( i_zarn_lst, 1, 0, 4 )
          call zarn_net_receive( i_zarn_cur, 1, 0, 4 )
          call zarn_net_receive( i_zarn_low, 1, 0, 4 )
          call zarn_net_receive( i_zarn_up, 1, 0, 4 )
          call zarn_net_receive( i_zarn_stp, 1, 0, 4 )
          zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)
          call zarn_net_receive(b(i_zarn_low),zarn_conv_elems,0,8)
          call zarn_net_receive( s_zarn, 1, 0, 8 )
          s = s + s_zarn
          zarn_rec_level_200 = zarn_rec_level_200 + 1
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

      subroutine zarn_exec_level_300( b, c )
      implicit none
      integer*4 m
      parameter ( m = 3000 )
      real*8 b(m), c(400)
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer zarn_send_parts, zarn_rec_parts
      integer*4 zarn_n
      logical zarn_sent
      integer zarn_send_level_300, zarn_rec_level_300
      integer*4 i_zarn_low, i_zarn_up, zarn_dim_1
      integer*4 i_zarn_bnd( 1:3, 1:1 )
      common /zarn_bnd_com_300/ i_zarn_bnd
      zarn_n = 0
      if ( zarn_is_master(zarn_n) ) then
        zarn_sent = .false.
        zarn_send_parts = zarn_send_level_300(.true.,zarn_sent,zarn_n)
        zarn_rec_parts = zarn_rec_level_300(.true.,zarn_n,c)
        do while ( .not.(zarn_sent .and.
     *    (zarn_send_parts.eq.zarn_rec_parts)) )
          if ( .not.zarn_sent ) then
            zarn_send_parts = zarn_send_parts +
     *        zarn_send_level_300(.false.,zarn_sent,zarn_n)
          endif
          if ( zarn_send_parts .gt. 0 ) then
            zarn_rec_parts = zarn_rec_parts +
     *        zarn_rec_level_300(.false.,zarn_n,c)
          endif
        enddo
        call zarn_stop_level_worker( zarn_n )
      else
        call zarn_wrk_exec_level_300(zarn_n,b,c)
      endif
      call zarn_init_broadcast_dym()
      call zarn_broadcast(i_zarn_bnd(1,1), 3*1, 0, 4)
      call zarn_stop_broadcast()
      call zarn_init_broadcast_dym()
      i_zarn_low = i_zarn_bnd( 1, 1 )
      i_zarn_up = i_zarn_bnd( 2, 1 )
c     c(401-low:401-up:-1), broadcast element by element
      zarn_buf_elems = 0
      do zarn_dim_1 = (401-i_zarn_low), (401-i_zarn_up), (-1)
        if ((zarn_buf_elems .eq. zarn_max_real8_elems) .or.
     *    (.not.zarn_is_master(zarn_n).and.(zarn_buf_elems .eq. 0)))
     *    then
          call zarn_broadcast(zarn_buf_elems,1,0,4)
          call zarn_broadcast(zarn_real8_buf,zarn_buf_elems,0,8)
          zarn_buf_elems = 0
        endif
        zarn_buf_elems = zarn_buf_elems + 1
        if (zarn_is_master(zarn_n)) then
          zarn_real8_buf(zarn_buf_elems) = c(zarn_dim_1)
        else
          c(zarn_dim_1) = zarn_real8_buf(zarn_buf_elems)
        endif
      enddo
      if (zarn_is_master(zarn_n) .and. (zarn_buf_elems.gt.0)) then
        call zarn_broadcast(zarn_buf_elems,1,0,4)
        call zarn_broadcast(zarn_real8_buf,zarn_buf_elems,0,8)
        zarn_buf_elems = 0
      endif
      call zarn_stop_broadcast()
      return
      end

      integer function zarn_send_level_300(zarn_init,zarn_sent,zarn_n)
      implicit none
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'split.inc'
      logical zarn_init, zarn_sent
      integer zarn_label( 0:zarn_max_number_of_nodes-1 )
      common /zarn_send_level_300_com/ zarn_label
      save /zarn_send_level_300_com/
      integer*4 zarn_n, zarn_start_send
      integer*4 i_zarn_sz, i_zarn_stp, i_zarn_fst, i_zarn_fs2
      integer*4 i_zarn_lst, i_zarn_cur, zarn_nparts_of_loop, i_zarn2
      intrinsic sign
      save i_zarn_sz, i_zarn_stp, i_zarn_fst, i_zarn_fs2
      save i_zarn_lst, i_zarn_cur, zarn_nparts_of_loop, i_zarn2
      integer*4 i_zarn_bnd( 1:3, 1:1 )
      common /zarn_bnd_com_300/ i_zarn_bnd
      zarn_send_level_300 = 0
      if ( .not. zarn_init ) goto 99999
      zarn_label(zarn_n) = 1
      return
 1    continue
      i_zarn_bnd( 1, 1 ) = 1
      i_zarn_bnd( 2, 1 ) = 400
      i_zarn_bnd( 3, 1 ) = 1
      i_zarn_sz = ( i_zarn_bnd(2, 1) - i_zarn_bnd(1, 1) + sign(1,
     *  i_zarn_bnd(3, 1)) )/i_zarn_bnd(3, 1)
      if ( i_zarn_sz.le.0 ) goto 88888
      zarn_nparts_of_loop = min( (4), i_zarn_sz )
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
        call zarn_send_part(zarn_n,301,2,i_zarn_cur,i_zarn_lst,
     *    i_zarn_stp)
        call zarn_stop_send()
        zarn_send_level_300 = zarn_send_level_300 + 1
      enddo
88888 continue
      zarn_sent = .true.
      return
99999 goto(1,2) zarn_label(zarn_n)
      end

      integer function zarn_rec_level_300(zarn_init,zarn_n,c)
      implicit none
      real*8 c(400)
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      logical zarn_init
      integer zarn_label( 0:zarn_max_number_of_nodes-1 )
      common /zarn_rec_level_300_com/ zarn_label
      save /zarn_rec_level_300_com/
      integer*4 zarn_n, zarn_packet_type, zarn_statement_number
      integer*4 i_zarn_cur, i_zarn_lst, i_zarn_stp, i_zarn_low
      integer*4 i_zarn_up, zarn_dim_1
      zarn_rec_level_300 = 0
      if ( .not. zarn_init ) goto 99999
      zarn_label(zarn_n) = 1
      return
 1    continue
      call zarn_start_receive(-1)
      call zarn_net_receive( zarn_packet_type, 1, 0, 4 )
      call zarn_net_receive( zarn_statement_number, 1, 0, 4 )
      if ( zarn_packet_type .ne. zarn_data_packet .or.
     *  zarn_statement_number .ne. 301 ) then
        call zarn_error( zarn_error_internal, zarn_worker_error, -1 )
      endif
      call zarn_net_receive( i_zarn_lst, 1, 0, 4 )
      call zarn_net_receive( i_zarn_cur, 1, 0, 4 )
      call zarn_net_receive( i_zarn_low, 1, 0, 4 )
      call zarn_net_receive( i_zarn_up, 1, 0, 4 )
      call zarn_net_receive( i_zarn_stp, 1, 0, 4 )
      zarn_buf_elems = 0
      do zarn_dim_1 = (401-i_zarn_low), (401-i_zarn_up), (-1)
        if ((zarn_buf_elems .eq. 0) .or.
     *    (zarn_buf_elems .eq. zarn_max_real8_elems)) then
          call zarn_net_receive(zarn_buf_elems,1,0,4)
          call zarn_net_receive(zarn_real8_buf,zarn_buf_elems,0,8)
          zarn_buf_elems = 0
        endif
        zarn_buf_elems = zarn_buf_elems + 1
        c(zarn_dim_1) = zarn_real8_buf(zarn_buf_elems)
      enddo
      call zarn_stop_receive()
      zarn_rec_level_300 = zarn_rec_level_300 + 1
      zarn_label(zarn_n) = 1
      return
99999 goto(1) zarn_label(zarn_n)
      end
