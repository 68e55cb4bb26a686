C Reading until the end of a file (READ with END= and a GO TO loop), the
C count read becomes the bound of a parallel loop; the DYNAMIC model has
C every node follow the master out of the READ.
      program readend
      integer nmax
      parameter (nmax = 500)
      double precision x(nmax), y(nmax)
      integer i, k, n
      open (unit = 12, file = 'values.dat', status = 'unknown')
      do 10 i = 1, 333
        write (12, '(f12.6)') dble(i) / 9
 10   continue
      rewind (12)
      n = 0
 20   read (12, '(f12.6)', end = 30) x(n + 1)
      n = n + 1
      if (n .lt. nmax) goto 20
 30   close (12, status = 'delete')
      do 40 i = 1, n
        y(i) = 0
        do 45 k = 1, 300
          y(i) = y(i) + sqrt(x(i) + dble(k))
 45     continue
 40   continue
      print '(i6, 3f20.8)', n, y(1), y(n / 2), y(n)
      end
