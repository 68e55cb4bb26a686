c     What the kernels of calibrate.f90 leave out, measured on the
c     operands real programs give:
c     - the remainder MOD of REAL and DOUBLE PRECISION numbers whose
c       quotient is large (the kernels divide numbers of about the same
c       size, where the library has nothing to do), and, for comparison,
c       the same with quotients under 2.  For each quotient 2**k (k = 0,
c       2, ..., 30) it times MOD over 512 pairs kept in the cache, best
c       of 5 runs, and prints nanoseconds per element; then the median
c       over k (the same pairs again and again, whose branches the
c       processor learns: the profile takes chains.f's figure);
c     - an array element of two subscripts against one of one subscript
c       when the subscripts follow the loop (b(i, k) and b(i) in a loop
c       over i), as they do in most loops; the kernels' ix2 - ix1 takes
c       the subscripts from index arrays.
c     Compile as calibrate.f90 (-O2 -fno-tree-vectorize), with
c     remainders.f.  Run by hand (profiles/README.md); the build never
c     runs it.
      program operands
      implicit none
      integer n, nk, nrep, nbest
      parameter ( n = 512, nk = 16, nrep = 2000, nbest = 5 )
      doubleprecision x( n ), y( n ), z( n ), q, s, t, best
      doubleprecision d8( nk ), d4( nk ), small8, small4
      real x4( n ), y4( n ), z4( n )
      integer i, k, r, b
      integer*8 c0, c1, rate
      s = 0.0d0
      do k = 1, nk
        q = 2.0d0 ** ( 2 * ( k - 1 ) )
        do i = 1, n
          y( i ) = 1.0d0 + dble( i ) / dble( n )
          x( i ) = y( i ) * q * ( 1.0d0 + dble( mod( i * 37, 101 ) )
     *      / 101.0d0 )
          y4( i ) = real( y( i ) )
          x4( i ) = real( x( i ) )
        enddo
        best = 1.0d30
        do b = 1, nbest
          call system_clock( c0, rate )
          do r = 1, nrep
            call rem8( x, y, z, n )
            s = s + z( 1 + mod( r, n ) )
          enddo
          call system_clock( c1 )
          t = dble( c1 - c0 ) / dble( rate ) / dble( nrep * n ) * 1.0d9
          best = min( best, t )
        enddo
        d8( k ) = best
        best = 1.0d30
        do b = 1, nbest
          call system_clock( c0, rate )
          do r = 1, nrep
            call rem4( x4, y4, z4, n )
            s = s + z4( 1 + mod( r, n ) )
          enddo
          call system_clock( c1 )
          t = dble( c1 - c0 ) / dble( rate ) / dble( nrep * n ) * 1.0d9
          best = min( best, t )
        enddo
        d4( k ) = best
        write ( *, '(A,I3,A,F9.3,A,F9.3)' ) ' quotient 2**', 2*(k-1),
     *    '   mod r8 ns', d8( k ), '   mod r4 ns', d4( k )
      enddo
c     Quotients under 2, as the kernels of calibrate.f90 have them.
      do i = 1, n
        x( i ) = 1.0d0 + dble( i ) / dble( n )
        y( i ) = 2.0d0 - dble( i ) / dble( n )
        x4( i ) = real( x( i ) )
        y4( i ) = real( y( i ) )
      enddo
      small8 = 1.0d30
      small4 = 1.0d30
      do b = 1, nbest
        call system_clock( c0, rate )
        do r = 1, nrep
          call rem8( x, y, z, n )
          s = s + z( 1 + mod( r, n ) )
        enddo
        call system_clock( c1 )
        small8 = min( small8, dble( c1 - c0 ) / dble( rate )
     *    / dble( nrep * n ) * 1.0d9 )
        call system_clock( c0, rate )
        do r = 1, nrep
          call rem4( x4, y4, z4, n )
          s = s + z4( 1 + mod( r, n ) )
        enddo
        call system_clock( c1 )
        small4 = min( small4, dble( c1 - c0 ) / dble( rate )
     *    / dble( nrep * n ) * 1.0d9 )
      enddo
      write ( *, '(A,F9.3,A,F9.3)' ) ' quotient under 2   mod r8 ns',
     *  small8, '   mod r4 ns', small4
      call median( d8, nk )
      call median( d4, nk )
      write ( *, '(A,F9.3,A,F9.3)' ) ' median over 2**0..2**30 r8 ns',
     *  d8( nk / 2 ), '   r4 ns', d4( nk / 2 )
c     One subscript against two, the subscripts following the loop.
      call subscripts( x, z, s )
c     Printed so that no run can be left out.
      write ( *, '(A,G12.4)' ) ' (checksum', s
      end

c     Times a(i) = b(i) and a(i) = b2(i, k) over 512 elements, best of 5.
      subroutine subscripts( a, b, s )
      integer n, nrep, nbest
      parameter ( n = 512, nrep = 20000, nbest = 5 )
      doubleprecision a( n ), b( n ), b2( n, 4 ), s, t1, t2
      integer i, r, k, m
      integer*8 c0, c1, rate
      do k = 1, 4
        do i = 1, n
          b2( i, k ) = b( i ) + k
        enddo
      enddo
      t1 = 1.0d30
      t2 = 1.0d30
      do m = 1, nbest
        call system_clock( c0, rate )
        do r = 1, nrep
          call copy1( a, b, n )
          s = s + a( 1 + mod( r, n ) )
        enddo
        call system_clock( c1 )
        t1 = min( t1, dble( c1 - c0 ) / dble( rate )
     *    / dble( nrep * n ) * 1.0d9 )
        call system_clock( c0, rate )
        do r = 1, nrep
          call copy2( a, b2, n, 1 + mod( r, 4 ) )
          s = s + a( 1 + mod( r, n ) )
        enddo
        call system_clock( c1 )
        t2 = min( t2, dble( c1 - c0 ) / dble( rate )
     *    / dble( nrep * n ) * 1.0d9 )
      enddo
      write ( *, '(A,F8.3,A,F8.3,A,F8.3)' ) ' a(i) = b(i) ns', t1,
     *  '   a(i) = b(i, k) ns', t2, '   difference', t2 - t1
      end

      subroutine copy1( a, b, n )
      integer n, i
      doubleprecision a( n ), b( n )
      do i = 1, n
        a( i ) = -b( i )
      enddo
      end

      subroutine copy2( a, b, n, k )
      integer n, i, k
      doubleprecision a( n ), b( n, 4 )
      do i = 1, n
        a( i ) = -b( i, k )
      enddo
      end
