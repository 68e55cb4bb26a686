c     FLOW model, MASTER side, in the form zarn.gen writes: the user's
c     program became master_main; its level at line 120 (a parallel DO
c     loop, split into parts, and a block placed on one worker) became
c     the call of zarn_exec_level_120.  Transfers: sections with step 1,
c     2 and -1, a column section of a 2-D array, a large strided section,
c     a whole array of 48000 bytes, a whole COMMON block as one element,
c     and a reduction.  Before the level, zarn_check_free_workers tries
c     the "any free worker" answers directly.

      subroutine master_main( zarn_n )
      implicit none
      integer*4 m, nh
      parameter ( m = 1200, nh = 15000 )
      real*8 a(m), b(m), e(2*m), r(m), f(m), c(50,600), d(6000)
      real*8 h(nh)
      real*8 x(3), s, t, want
      integer*4 n, i, j, bad
      character*4 tag
      common /blk/ x, n, tag
      include 'net.inc'
      include 'conv.inc'
      integer*4 zarn_n
      do i = 1, m
        a(i) = i
        r(i) = 3 * i
        b(i) = -1
        f(i) = -1
      enddo
      do i = 1, 2*m
        e(i) = 5 * i
      enddo
      do j = 1, 600
        do i = 1, 50
          c(i, j) = 100 * i + j
        enddo
      enddo
      do i = 1, 6000
        d(i) = 7 * i
      enddo
      do i = 1, nh
        h(i) = 11 * i
      enddo
      x(1) = 0.5d0
      x(2) = 1.5d0
      x(3) = 2.5d0
      n = 3
      tag = 'blk!'
      call zarn_check_free_workers( zarn_n )
      s = 0
      t = 0
      call zarn_exec_level_120( a, b, e, r, f, c, d, h, s, t )
c     The same computation done here, in sequence.
      bad = 0
      want = 0
      do i = 1, m
        if ( b(i) .ne. 2*a(i) + e(2*i-1) + r(m+1-i) + x(1)
     *       + c(3, mod(i, 600) + 1) + h(3*mod(i, 5000) + 1) )
     *    bad = bad + 1
        if ( f(m+1-i) .ne. a(i) * n ) bad = bad + 1
        want = want + a(i)
      enddo
      if ( s .ne. want ) bad = bad + 1
      want = 0
      do i = 1, 6000
        want = want + d(i)
      enddo
      if ( t .ne. want ) bad = bad + 1
      if ( bad .eq. 0 ) then
        print *, 'flow: the level gave the sequential results'
      else
        print *, 'flow: results differ in ', bad, ' places'
      endif
      return
      end

c     Every worker is free at first: as many starts to "any free worker"
c     open a packet as there are workers, each to another worker; the
c     next start answers that none is free.  Once one worker has sent its
c     answer, a start goes to that worker.
      subroutine zarn_check_free_workers( zarn_n )
      implicit none
      include 'net.inc'
      include 'packet.inc'
      integer*4 zarn_n, zarn_start_send, zarn_get_cur_wrk
      integer*4 k, w, got( 64 ), answers, packet, value, bad
      bad = 0
      do k = 1, zarn_number_of_workers
        got( k ) = 0
      enddo
      do k = 1, zarn_number_of_workers
        if ( zarn_start_send(-1) .ne. zarn_normal_state ) bad = bad + 1
        w = zarn_get_cur_wrk()
        if ( w .lt. 1 .or. w .gt. zarn_number_of_workers ) then
          bad = bad + 1
        else
          got( w ) = got( w ) + 1
        endif
        call zarn_net_send( zarn_data_packet, 1, 0, 4 )
        call zarn_net_send( 999, 1, 0, 4 )
        call zarn_net_send( w, 1, 0, 4 )
        call zarn_stop_send()
      enddo
      do k = 1, zarn_number_of_workers
        if ( got( k ) .ne. 1 ) bad = bad + 1
      enddo
      if ( zarn_start_send(-1) .ne. zarn_wait_state ) bad = bad + 1
      answers = 0
      call zarn_start_receive( -1 )
      call zarn_net_receive( packet, 1, 0, 4 )
      call zarn_net_receive( value, 1, 0, 4 )
      call zarn_stop_receive()
      answers = answers + 1
      w = zarn_get_cur_wrk()
      if ( value .ne. 1000 * w ) bad = bad + 1
      if ( zarn_start_send(-1) .ne. zarn_normal_state ) bad = bad + 1
      if ( zarn_get_cur_wrk() .ne. w ) bad = bad + 1
      call zarn_net_send( zarn_data_packet, 1, 0, 4 )
      call zarn_net_send( 999, 1, 0, 4 )
      call zarn_net_send( w, 1, 0, 4 )
      call zarn_stop_send()
      do k = 1, zarn_number_of_workers
        call zarn_start_receive( -1 )
        call zarn_net_receive( packet, 1, 0, 4 )
        call zarn_net_receive( value, 1, 0, 4 )
        call zarn_stop_receive()
        if ( packet .ne. zarn_data_packet ) bad = bad + 1
        if ( value .ne. 1000 * zarn_get_cur_wrk() ) bad = bad + 1
      enddo
      if ( bad .eq. 0 ) then
        print *, 'flow: any free worker, then none, then the one freed'
      else
        print *, 'flow: the free-worker answers failed ', bad, ' checks'
      endif
      end
