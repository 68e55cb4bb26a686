c     What moving an array section costs a generated program: a ping-pong
c     between nodes 0 and 1 through the runtime library, the data packed
c     and unpacked as the generator writes a section of whole columns of
c     400 DOUBLE PRECISION elements (3200 bytes, under the 4096-byte
c     threshold, so element by element through the 8 KiB transfer
c     buffer, each full buffer sent with its count), and first the small
c     messages of a short section (2, 16 and 128 elements): what a split
c     loop's part pays for its start and its result.  For each size the
c     best and the median of 15 rounds are kept; prints one-way
c     microseconds per size.
      program master
      implicit none
      integer*4 nrow, ncolmax, nsizes
      parameter ( nrow = 400, ncolmax = 640, nsizes = 10 )
      doubleprecision u( nrow, ncolmax ), zarn_clock
      integer*4 zarn_current_proc, me, other
      integer*4 isize, nel, reps, round, i, k, nround
      parameter ( nround = 15 )
      doubleprecision t, times( nround )
      integer*4 els( nsizes ), repeats( nsizes )
      data els / 2, 16, 128, 400, 1200, 4000, 8000, 32000, 128000,
     *  256000 /
      data repeats / 2000, 2000, 1000, 400, 200, 60, 30, 10, 3, 2 /
      call zarn_setup( 1, 0, 0 )
      me = zarn_current_proc()
      other = 1 - me
      do k = 1, ncolmax
        do i = 1, nrow
          u( i, k ) = i + k
        enddo
      enddo
      do isize = 1, nsizes
        nel = els( isize )
        reps = repeats( isize )
        do round = 1, nround
          t = zarn_clock()
          do i = 1, reps
            if ( me .eq. 0 ) then
              call pass( u, nel, other, .true. )
              call pass( u, nel, other, .false. )
            else
              call pass( u, nel, other, .false. )
              call pass( u, nel, other, .true. )
            endif
          enddo
          times( round ) = ( zarn_clock() - t ) / ( 2 * reps )
        enddo
        call sort( times, nround )
        if ( me .eq. 0 ) write( *, 10 ) 8 * nel, times( 1 ),
     *    times( ( nround + 1 ) / 2 )
      enddo
 10   format( ' bytes ', I9, '   best ', F12.3, ' us   median ',
     *        F12.3, ' us' )
      call zarn_stop( 0 )
      end

c     Sends (send true) or receives the first nel elements of u (whole
c     columns from 400 elements on) as the generated transfer code does.
      subroutine pass( u, nel, other, send )
      implicit none
      integer*4 nel, other, i, r, zarn_start_send, nbuf, nmax
      parameter ( nmax = 1024 )
      doubleprecision u( * ), buf( nmax )
      logical send
      if ( send ) then
        r = zarn_start_send( other )
        call zarn_net_send( 1, 1, 0, 4 )
        call zarn_net_send( 2, 1, 0, 4 )
        nbuf = 0
        do i = 1, nel
          if ( nbuf .eq. nmax ) then
            call zarn_net_send( nbuf, 1, 0, 4 )
            call zarn_net_send( buf, nbuf, 0, 8 )
            nbuf = 0
          endif
          nbuf = nbuf + 1
          buf( nbuf ) = u( i )
        enddo
        if ( nbuf .gt. 0 ) then
          call zarn_net_send( nbuf, 1, 0, 4 )
          call zarn_net_send( buf, nbuf, 0, 8 )
        endif
        call zarn_stop_send()
      else
        call zarn_start_receive( other )
        call zarn_net_receive( r, 1, 0, 4 )
        call zarn_net_receive( r, 1, 0, 4 )
        nbuf = 0
        do i = 1, nel
          if ( nbuf .eq. 0 .or. nbuf .eq. nmax ) then
            call zarn_net_receive( nbuf, 1, 0, 4 )
            call zarn_net_receive( buf, nbuf, 0, 8 )
            nbuf = 0
          endif
          nbuf = nbuf + 1
          u( i ) = buf( nbuf )
        enddo
        call zarn_stop_receive()
      endif
      end

      subroutine sort( t, n )
      implicit none
      integer*4 n, i, j
      doubleprecision t( n ), x
      do i = 2, n
        x = t( i )
        j = i - 1
 20     if ( j .ge. 1 ) then
          if ( t( j ) .gt. x ) then
            t( j + 1 ) = t( j )
            j = j - 1
            goto 20
          endif
        endif
        t( j + 1 ) = x
      enddo
      end
