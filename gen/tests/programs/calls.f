C A parallel loop calling a subroutine on one column per iteration and a
C function of the iteration.
      program calls
      integer n, m
      parameter (n = 200, m = 150)
      double precision a(m, n), s(n), f
      integer i, j
      do 10 i = 1, n
        do 10 j = 1, m
          a(j, i) = dble(i + j) / dble(m)
 10   continue
      do 20 i = 1, n
        call column(a(1, i), m, s(i))
        s(i) = s(i) + f(i)
 20   continue
      print '(3f20.8)', s(1), s(n / 2), s(n)
      print '(2f20.8)', a(1, 1), a(m, n)
      end

      subroutine column(c, m, total)
      integer m, j, k
      double precision c(m), total
      total = 0
      do 30 j = 1, m
        do 35 k = 1, 20
          total = total + sqrt(c(j) + dble(k))
 35     continue
        c(j) = c(j) * 2
 30   continue
      end

      double precision function f(i)
      integer i, k
      f = 0
      do 40 k = 1, 100
        f = f + 1d0 / dble(i + k)
 40   continue
      end
