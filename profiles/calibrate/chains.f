c     The remainder and the functions of DOUBLE PRECISION as programs
c     use them, which the kernels of calibrate.f90 and operands.f do
c     not:
c     - MOD of operands that do not repeat.  The kernels run over the
c       same 512 pairs again and again, and the library's remainder,
c       which works through the quotient's bits one branch at a time,
c       then finds every branch predicted; a program draws new operands
c       each time (a random number generator, a phase reduced to a
c       period).  For each quotient 2**k (k = 0, 2, ..., 30) MOD runs
c       over 262144 pairs of that size drawn at random, best of 5, and
c       the median over k is printed, as operands.f prints its own;
c     - MOD, EXP, LOG, SQRT and SIN in chains, each result the operand
c       of the next, against the same over independent operands: a
c       chain waits for each result, a loop over independent elements
c       overlaps them;
c     - the loop of gen/bench/montecarlo.f itself, two generator steps
c       and an exponential and a square root per iteration.
c     Compile with -O2 (as calibrate.f90, vectorisation off), with
c     remainders.f.  Run by hand (profiles/README.md); the build never
c     runs it.  Processor nanoseconds (what a loaded machine disturbs
c     least).
      program chains
      implicit none
      integer n, nk, nbest
      parameter ( n = 262144, nk = 16, nbest = 5 )
      doubleprecision x( n ), y( n ), z( n ), seed, q, t, best, s
      doubleprecision d8( nk ), d4( nk )
      real x4( n ), y4( n ), z4( n )
      integer i, k, b
      doubleprecision c0, c1
      s = 0.0d0
      seed = 4711.0d0
      do i = 1, n
        z( i ) = 0.0d0
        z4( i ) = 0.0
      enddo
      do k = 1, nk
        q = 2.0d0 ** ( 2 * ( k - 1 ) )
        do i = 1, n
          seed = mod( seed * 16807.0d0, 2147483647.0d0 )
          y( i ) = 1.0d0 + seed / 2147483647.0d0
          seed = mod( seed * 16807.0d0, 2147483647.0d0 )
          x( i ) = y( i ) * q * ( 1.0d0 + seed / 2147483647.0d0 )
          y4( i ) = real( y( i ) )
          x4( i ) = real( x( i ) )
        enddo
        best = 1.0d30
        do b = 1, nbest
          call cpu_time( c0 )
          call rem8( x, y, z, n )
          call cpu_time( c1 )
          best = min( best, ( c1 - c0 ) / n * 1d9 )
          s = s + z( 1 + mod( b, n ) )
        enddo
        d8( k ) = best
        best = 1.0d30
        do b = 1, nbest
          call cpu_time( c0 )
          call rem4( x4, y4, z4, n )
          call cpu_time( c1 )
          best = min( best, ( c1 - c0 ) / n * 1d9 )
          s = s + z4( 1 + mod( b, n ) )
        enddo
        d4( k ) = best
        write ( *, '(A,I3,A,F9.3,A,F9.3)' ) ' quotient 2**',
     *    2 * ( k - 1 ), '   mod r8', d8( k ), '   mod r4', d4( k )
      enddo
      call median( d8, nk )
      call median( d4, nk )
      write ( *, '(A,F9.3,A,F9.3)' )
     *  ' median over 2**0..2**30, new operands: mod r8', d8( nk / 2 ),
     *  '   mod r4', d4( nk / 2 )
c     Independent operands of each function, and chains.
      do i = 1, n
        x( i ) = 0.1d0 + dble( mod( i * 7919, 1000 ) ) / 1000.0d0
      enddo
      call funcs( x, z, n, s )
      call chain( n, s )
      call mcloop( n, s )
      write ( *, '(A,G12.4)' ) ' (checksum', s
      end

c     Each function over n independent operands, best of 5.
      subroutine funcs( x, z, n, s )
      integer n, i, f, b
      doubleprecision x( n ), z( n ), s, best
      doubleprecision c0, c1
      character*4 names( 4 )
      data names / 'exp ', 'log ', 'sqrt', 'sin ' /
      do f = 1, 4
        best = 1.0d30
        do b = 1, 5
          call cpu_time( c0 )
          if ( f .eq. 1 ) then
            do i = 1, n
              z( i ) = exp( -x( i ) )
            enddo
          else if ( f .eq. 2 ) then
            do i = 1, n
              z( i ) = log( x( i ) + 2.0d0 )
            enddo
          else if ( f .eq. 3 ) then
            do i = 1, n
              z( i ) = sqrt( x( i ) + 0.25d0 )
            enddo
          else
            do i = 1, n
              z( i ) = sin( x( i ) + 1.0d0 )
            enddo
          endif
          call cpu_time( c1 )
          best = min( best, ( c1 - c0 ) / n * 1d9 )
          s = s + z( 1 + mod( b * 37, n ) )
        enddo
        write ( *, '(A,A,A,F9.3)' ) ' independent ', names( f ), ' r8',
     *    best
      enddo
      end

c     Each function in a chain of n, best of 5; MOD as the generator's
c     step of gen/bench/montecarlo.f.
      subroutine chain( n, s )
      integer n, i, f, b
      doubleprecision s, v, best
      doubleprecision c0, c1
      character*4 names( 5 )
      data names / 'exp ', 'log ', 'sqrt', 'sin ', 'mod ' /
      do f = 1, 5
        best = 1.0d30
        do b = 1, 5
          v = 0.5d0 + 0.01d0 * b
          if ( f .eq. 5 ) v = 4711.0d0 + b
          call cpu_time( c0 )
          if ( f .eq. 1 ) then
            do i = 1, n
              v = exp( -v )
            enddo
          else if ( f .eq. 2 ) then
            do i = 1, n
              v = log( v + 2.0d0 )
            enddo
          else if ( f .eq. 3 ) then
            do i = 1, n
              v = sqrt( v + 0.25d0 )
            enddo
          else if ( f .eq. 4 ) then
            do i = 1, n
              v = sin( v + 1.0d0 )
            enddo
          else
            do i = 1, n
              v = mod( v * 16807.0d0, 2147483647.0d0 )
            enddo
          endif
          call cpu_time( c1 )
          best = min( best, ( c1 - c0 ) / n * 1d9 )
          s = s + v
        enddo
        write ( *, '(A,A,A,F9.3)' ) ' chain of   ', names( f ), ' r8',
     *    best
      enddo
      end

c     The inner loop of gen/bench/montecarlo.f, per iteration.
      subroutine mcloop( n, s )
      integer n, ip, b
      doubleprecision s, seed, x, y, acc, best
      doubleprecision c0, c1
      best = 1.0d30
      do b = 1, 5
        seed = dble( mod( b * 7919, 2147483646 ) + 1 )
        acc = 0.0d0
        call cpu_time( c0 )
        do ip = 1, n
          seed = mod( seed * 16807.0d0, 2147483647.0d0 )
          x = seed / 2147483647.0d0
          seed = mod( seed * 16807.0d0, 2147483647.0d0 )
          y = seed / 2147483647.0d0
          acc = acc + exp( -x * y ) * sqrt( x + y )
        enddo
        call cpu_time( c1 )
        best = min( best, ( c1 - c0 ) / n * 1d9 )
        s = s + acc
      enddo
      write ( *, '(A,F9.3)' ) ' montecarlo.f inner iteration', best
      end
