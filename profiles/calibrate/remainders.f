c     The remainders and the median that operands.f and chains.f share,
c     compiled beside either of them (profiles/README.md): a file of
c     their own, so that the timed loops are not inlined into the
c     programs that time them.

      subroutine rem8( x, y, z, n )
      integer n, i
      doubleprecision x( n ), y( n ), z( n )
      do i = 1, n
        z( i ) = mod( x( i ), y( i ) )
      enddo
      end

      subroutine rem4( x, y, z, n )
      integer n, i
      real x( n ), y( n ), z( n )
      do i = 1, n
        z( i ) = mod( x( i ), y( i ) )
      enddo
      end

c     Sorts v (n is small) so that v( n / 2 ) is a median.
      subroutine median( v, n )
      integer n, i, j
      doubleprecision v( n ), w
      do i = 2, n
        w = v( i )
        j = i - 1
   10   if ( j .ge. 1 ) then
          if ( v( j ) .gt. w ) then
            v( j + 1 ) = v( j )
            j = j - 1
            goto 10
          endif
        endif
        v( j + 1 ) = w
      enddo
      end
