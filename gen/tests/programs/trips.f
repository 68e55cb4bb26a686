C Trip counts 0, 1, a prime and a large one through the same parallel
C loop (bounds held in variables), and loops of step 3 whose count is not
C a multiple of the parts.
      program trips
      integer nmax
      parameter (nmax = 401)
      double precision a(nmax), b(nmax)
      integer sizes(5), i, j, lo, hi
      data sizes /0, 1, 13, 401, -4/
      do 10 i = 1, nmax
        a(i) = -1
        b(i) = dble(i) / 7
 10   continue
      do 20 j = 1, 5
        call fill(a, b, nmax, sizes(j))
        print '(i5, 3f18.8)', sizes(j), a(1), a(13), a(nmax)
 20   continue
      lo = 5
      hi = nmax - 3
      do 30 i = lo, hi, 3
        a(i) = 0
        do 35 j = 1, 250
          a(i) = a(i) + sqrt(b(i) + dble(j))
 35     continue
 30   continue
      print '(3f18.8)', a(5), a(8), a(398)
      print '(3f18.8)', a(4), a(6), a(nmax)
      end

      subroutine fill(a, b, m, n)
      integer m, n, i, k
      double precision a(m), b(m)
      do 40 i = 1, n
        a(i) = 0
        do 45 k = 1, 300
          a(i) = a(i) + cos(b(i) * dble(k)) / dble(k)
 45     continue
 40   continue
      end
