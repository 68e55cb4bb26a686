C Stencils: parallel loops reading the neighbours of each element (input
C sections wider than the part, by one and by two), in one and two
C dimensions, forwards and with step -1.
      program stencil
      integer n, m
      parameter (n = 400, m = 60)
      double precision a(0:n + 1), b(n), g(m, m), h(m, m)
      integer i, j, k, sweep
      do 10 i = 0, n + 1
        a(i) = dble(mod(i * 13, 29)) / 29
 10   continue
      do 20 sweep = 1, 3
        do 30 i = 1, n
          b(i) = 0
          do 35 k = 1, 100
            b(i) = b(i) + (a(i - 1) + 2 * a(i) + a(i + 1)) / dble(k + 3)
 35       continue
 30     continue
        do 40 i = n, 1, -1
          a(i) = 0.5d0 * b(i) + 0.25d0 * b(max(i - 2, 1))
 40     continue
 20   continue
      do 50 j = 1, m
        do 50 i = 1, m
          g(i, j) = dble(i + 2 * j) / m
 50   continue
      do 60 j = 2, m - 1
        do 60 i = 2, m - 1
          h(i, j) = 0
          do 65 k = 1, 50
            h(i, j) = h(i, j) + sqrt(g(i - 1, j) + g(i + 1, j) +
     &        g(i, j - 1) + g(i, j + 1) + dble(k))
 65       continue
 60   continue
      print '(3f20.8)', a(1), a(n / 2), a(n)
      print '(3f20.8)', b(1), b(n), h(2, 2)
      print '(2f20.8)', h(m - 1, m - 1), h(m / 2, 7)
      end
