C Induction variables and last values: an index stepped by 2 inside a
C parallel loop, a scalar whose last value is read after the loop, the
C loop variable after the loop.
      program induct
      integer n
      parameter (n = 300)
      double precision a(2 * n + 2), b(n), last
      integer i, k, j
      do 10 i = 1, 2 * n + 2
        a(i) = dble(i) / 17
 10   continue
      j = 0
      do 20 i = 1, n
        j = j + 2
        b(i) = 0
        do 25 k = 1, 300
          b(i) = b(i) + sqrt(a(j) + a(j + 1) + dble(k))
 25     continue
        last = b(i) * 2
 20   continue
      print '(i6, i6, 3f20.8)', i, j, b(1), b(n), last
      end
