c     DYNAMIC model: every node runs this program and branches on its
c     node number, in the form zarn.gen writes.  The master reads the
c     input and broadcasts it with a COMMON block as one element; the
c     levels at lines 200 and 300 are parallel DO loops whose parts the
c     workers compute between the master's packets, after which the
c     master broadcasts the bounds and the results to every node.  Then
c     every node sends 60000 bytes before it receives as many, which ends
c     only if no send waits for its receiver, and the master broadcasts
c     large items (see below).  At the end each worker
c     reports its own check to the master, as the debugging print
c     routines do.

      subroutine master_main( zarn_n )
      implicit none
      integer*4 m
      parameter ( m = 3000 )
      real*8 a(m), b(m), c(400), alpha, s, want, big(7500), got(7500)
      real*8 w(10000), v(7500), u(5000)
      integer*4 n2
      integer*4 n, i, bad, k, node, other, r
      real*8 x(3)
      integer*4 nb
      character*4 tag
      common /blk/ x, nb, tag
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      integer*4 zarn_n, zarn_start_send, zarn_current_proc
      zarn_n = 0
      if ( zarn_is_master(zarn_n) ) then
        read( *, * ) n, alpha
      endif
      call zarn_init_broadcast_dym()
      call zarn_broadcast( n, 1, 0, 4 )
      call zarn_broadcast( alpha, 1, 0, 8 )
      call zarn_stop_broadcast()
      if ( zarn_is_master(zarn_n) ) then
        x(1) = alpha
        x(2) = 2 * alpha
        x(3) = 3 * alpha
        nb = n
        tag = 'dyn!'
      endif
      call zarn_broadcast_blk()
      do i = 1, m
        a(i) = i * x(1)
        b(i) = -1
      enddo
      s = 0
      call zarn_exec_level_200( a, b, s, n )
      call zarn_exec_level_300( b, c )
c     Every node holds the results now.
      bad = 0
      want = 0
      do i = 1, n
        if ( b(i) .ne. a(i) * x(2) + nb ) bad = bad + 1
        want = want + b(i)
      enddo
      if ( s .ne. want ) bad = bad + 1
      do i = 1, 400
        if ( c(401-i) .ne. 2 * b(i) ) bad = bad + 1
      enddo
      if ( tag .ne. 'dyn!' .or. n .ne. 2500 ) bad = bad + 1
      do i = 1, 7500
        big(i) = i + 0.25d0 * zarn_current_proc()
      enddo
      if ( zarn_is_master(zarn_n) ) then
        do k = 1, zarn_number_of_workers
          r = zarn_start_send( k )
          call zarn_net_send( big, 7500, 0, 8 )
          call zarn_stop_send()
        enddo
        do k = 1, zarn_number_of_workers
          call zarn_start_receive( k )
          call zarn_net_receive( got, 7500, 0, 8 )
          call zarn_stop_receive()
          if ( got(7500) .ne. 7500 + 0.25d0 * k ) bad = bad + 1
        enddo
      else
        r = zarn_start_send( zarn_master_node )
        call zarn_net_send( big, 7500, 0, 8 )
        call zarn_stop_send()
        call zarn_start_receive( zarn_master_node )
        call zarn_net_receive( got, 7500, 0, 8 )
        call zarn_stop_receive()
        if ( got(1) .ne. 1 .or. got(7500) .ne. 7500 ) bad = bad + 1
      endif
c     Large broadcast items leave the root straight from its memory
c     when it sends to every node itself: one read whole, one of every
c     second element read in two halves, one left unread; then another
c     broadcast, which must find its own items.
      if ( zarn_is_master(zarn_n) ) then
        do i = 1, 10000
          w(i) = 3 * i + 0.5d0
        enddo
        n2 = 77
        call zarn_init_broadcast_dym()
        call zarn_broadcast( w, 7500, 0, 8 )
        call zarn_broadcast( w, 5000, 1, 8 )
        call zarn_broadcast( n2, 1, 0, 4 )
        call zarn_broadcast( w(2), 5000, 1, 8 )
        call zarn_stop_broadcast()
        call zarn_init_broadcast_dym()
        call zarn_broadcast( n2, 1, 0, 4 )
        call zarn_broadcast( w(2501), 7500, 0, 8 )
        call zarn_stop_broadcast()
      else
        call zarn_init_broadcast_dym()
        call zarn_broadcast( v, 7500, 0, 8 )
        call zarn_broadcast( u, 2500, 0, 8 )
        call zarn_broadcast( u(2501), 2500, 0, 8 )
        call zarn_broadcast( n2, 1, 0, 4 )
        call zarn_stop_broadcast()
        do i = 1, 7500
          if ( v(i) .ne. 3 * i + 0.5d0 ) bad = bad + 1
        enddo
        do i = 1, 5000
          if ( u(i) .ne. 3 * (2 * i - 1) + 0.5d0 ) bad = bad + 1
        enddo
        if ( n2 .ne. 77 ) bad = bad + 1
        n2 = 0
        call zarn_init_broadcast_dym()
        call zarn_broadcast( n2, 1, 0, 4 )
        call zarn_broadcast( v, 7500, 0, 8 )
        call zarn_stop_broadcast()
        if ( n2 .ne. 77 .or. v(1) .ne. 3 * 2501 + 0.5d0 ) bad = bad + 1
        if ( v(7500) .ne. 30000.5d0 ) bad = bad + 1
      endif
      if ( zarn_is_master(zarn_n) ) then
        do k = 1, zarn_number_of_workers, 1
          call zarn_start_receive(-1)
          call zarn_net_receive( other, 1, 0, 4 )
          call zarn_net_receive( node, 1, 0, 4 )
          call zarn_net_receive( i, 1, 0, 4 )
          call zarn_stop_receive()
          if ( other .ne. zarn_data_packet ) bad = bad + 1
          bad = bad + i
        enddo
        if ( bad .eq. 0 ) then
          print *, 'dynamic: every node holds the sequential results'
        else
          print *, 'dynamic: results differ in ', bad, ' places'
        endif
      else
        dowhile ( zarn_start_send(zarn_master_node).ne.
     *    zarn_normal_state )
        enddo
        call zarn_net_send( zarn_data_packet, 1, 0, 4 )
        call zarn_net_send( zarn_current_proc(), 1, 0, 4 )
        call zarn_net_send( bad, 1, 0, 4 )
        call zarn_stop_send()
      endif
      return
      end

c     The broadcast of COMMON /blk/ as one element.
      subroutine zarn_broadcast_blk()
      doubleprecision blk_1( 4 )
      common /blk/ blk_1
      call zarn_init_broadcast_dym()
      call zarn_broadcast( blk_1, 1, 0, 32 )
      call zarn_stop_broadcast()
      end
