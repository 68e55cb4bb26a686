C EQUIVALENCE: a two-dimensional array seen as a vector, a scalar
C overlaying an array element, both used around a parallel loop.
      program equiv
      integer n, m
      parameter (n = 20, m = 15)
      double precision grid(n, m), flat(n * m), first, out(n * m)
      equivalence (grid, flat), (first, flat(1))
      integer i, j, k
      do 10 j = 1, m
        do 10 i = 1, n
          grid(i, j) = dble(i * j) / 10
 10   continue
      do 20 i = 1, n * m
        out(i) = 0
        do 25 k = 1, 300
          out(i) = out(i) + sqrt(flat(i) + dble(k))
 25     continue
 20   continue
      first = -1
      print '(3f20.8)', out(1), out(n * m), grid(1, 1)
      print '(2f20.8)', flat(1), out(n + 1)
      end
