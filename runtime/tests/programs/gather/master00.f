c     DYNAMIC model: every worker sends the master, all at once, items
c     just below, at and above the size from which an item travels as a
c     message of its own, of several types, contiguous and strided, from
c     local arrays of a routine whose last statement sends the packet (the
c     compiler may free its frame before that call).  The master first
c     reads them after a second's sleep, so that the workers' large items
c     wait to be taken off the wire, node by node from the last; then as
c     they come, each read otherwise than it was sent: whole, in halves,
c     backwards or not at all.  A broadcast of such local arrays follows.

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

      subroutine master_main( zarn_n )
      implicit none
      include 'net.inc'
      integer*4 zarn_n, zarn_current_proc, zarn_total_proc
      integer*4 me, k, bad, round, got
      me = zarn_current_proc()
      bad = 0
      do round = 1, 2
        if ( me .eq. 0 ) then
          if ( round .eq. 1 ) call sleep( 1 )
          do k = zarn_total_proc() - 1, 1, -1
            if ( round .eq. 1 ) then
              call take( k, round, bad, got )
            else
              call take( -1, round, bad, got )
            endif
          enddo
        else
          call give( me, round )
        endif
      enddo
      if ( me .eq. 0 ) call spread( 3 )
      call check_spread( me, 3, bad )
      if ( me .eq. 0 ) then
        if ( bad .eq. 0 ) then
          print *, 'gather: every item came back whole'
        else
          print *, 'gather: elements wrong:', bad
        endif
      endif
      end

c     The values a worker sends: element i of item m from node k.
      double precision function val( k, m, i, round )
      implicit none
      integer*4 k, m, i, round
      val = dble( mod( i * ( 2 * m + 1 ) + 7 * k + 3 * round, 1009 ) )
      end

c     A worker's packet: 4095 REAL*8 (just below 32 KiB), 8192 INTEGER*4
c     (at), 8192 REAL*8 (above), every second of 4096 COMPLEX*16 (at,
c     strided) and 40000 characters, then its node number.
      subroutine give( k, round )
      implicit none
      include 'net.inc'
      integer*4 k, round, i, zarn_start_send, state
      double precision below( 4095 ), above( 8192 ), val
      integer*4 at( 8192 )
      complex*16 pairs( 4096 )
      character*1 text( 40000 )
      do i = 1, 4095
        below( i ) = val( k, 1, i, round )
      enddo
      do i = 1, 8192
        at( i ) = int( val( k, 2, i, round ) )
        above( i ) = val( k, 3, i, round )
      enddo
      do i = 1, 4096
        pairs( i ) = dcmplx( val( k, 4, i, round ), -dble( i ) )
      enddo
      do i = 1, 40000
        text( i ) = char( 32 + int( val( k, 5, i, round ) ) / 12 )
      enddo
      state = zarn_start_send( 0 )
      call zarn_net_send( below, 4095, 0, 8 )
      call zarn_net_send( at, 8192, 0, 4 )
      call zarn_net_send( above, 8192, 0, 8 )
      call zarn_net_send( pairs, 2048, 1, 16 )
      call zarn_net_send( text, 40000, 0, 1 )
      call zarn_net_send( k, 1, 0, 4 )
      call zarn_stop_send()
      end

c     Reads the packet of node `from` (-1: whichever comes), each item
c     otherwise than it was sent, and counts the elements that differ.
      subroutine take( from, round, bad, k )
      implicit none
      integer*4 from, round, bad, k, i, zarn_get_cur_wrk
      double precision below( 4095 ), above( 8192 ), val
      integer*4 at( 8192 )
      complex*16 pairs( 2048 )
      character*1 text( 40000 )
      call zarn_start_receive( from )
      k = zarn_get_cur_wrk()
      call zarn_net_receive( below, 4095, 0, 8 )
      call zarn_net_receive( at, 4096, 0, 4 )
      call zarn_net_receive( at( 4097 ), 4096, 0, 4 )
      call zarn_net_receive( above( 8192 ), 8192, -2, 8 )
      call zarn_net_receive( pairs, 2048, 0, 16 )
      if ( round .eq. 1 ) then
        call zarn_net_receive( text, 40000, 0, 1 )
      endif
      call zarn_stop_receive()
      do i = 1, 4095
        if ( below( i ) .ne. val( k, 1, i, round ) ) bad = bad + 1
      enddo
      do i = 1, 8192
        if ( at( i ) .ne. int( val( k, 2, i, round ) ) ) bad = bad + 1
        if ( above( 8193 - i ) .ne. val( k, 3, i, round ) )
     *    bad = bad + 1
      enddo
      do i = 1, 2048
        if ( pairs( i ) .ne. dcmplx( val( k, 4, 2 * i - 1, round ),
     *    -dble( 2 * i - 1 ) ) ) bad = bad + 1
      enddo
      if ( round .eq. 1 ) then
        do i = 1, 40000
          if ( text( i ) .ne. char( 32 + int( val( k, 5, i, round ) )
     *      / 12 ) ) bad = bad + 1
        enddo
      endif
      end

c     The master broadcasts a local array above 32 KiB and one below.
      subroutine spread( round )
      implicit none
      integer*4 round, i, state, zarn_init_broadcast
      double precision big( 6000 ), small( 100 ), val
      do i = 1, 6000
        big( i ) = val( 0, 6, i, round )
      enddo
      do i = 1, 100
        small( i ) = val( 0, 7, i, round )
      enddo
      state = zarn_init_broadcast( 0, 0, 99999 )
      call zarn_broadcast( big, 6000, 0, 8 )
      call zarn_broadcast( small, 100, 0, 8 )
      call zarn_stop_broadcast()
      end

c     Every worker takes the broadcast and reports what differs.
      subroutine check_spread( me, round, bad )
      implicit none
      integer*4 me, round, bad, i, state, zarn_init_broadcast, wrong
      integer*4 zarn_start_send, zarn_total_proc, k
      double precision big( 6000 ), small( 100 ), val
      if ( me .eq. 0 ) then
        do k = 1, zarn_total_proc() - 1
          call zarn_start_receive( -1 )
          call zarn_net_receive( wrong, 1, 0, 4 )
          call zarn_stop_receive()
          bad = bad + wrong
        enddo
        return
      endif
      state = zarn_init_broadcast( 0, 0, 99999 )
      call zarn_broadcast( big, 6000, 0, 8 )
      call zarn_broadcast( small, 100, 0, 8 )
      call zarn_stop_broadcast()
      wrong = 0
      do i = 1, 6000
        if ( big( i ) .ne. val( 0, 6, i, round ) ) wrong = wrong + 1
      enddo
      do i = 1, 100
        if ( small( i ) .ne. val( 0, 7, i, round ) ) wrong = wrong + 1
      enddo
      state = zarn_start_send( 0 )
      call zarn_net_send( wrong, 1, 0, 4 )
      call zarn_stop_send()
      end
