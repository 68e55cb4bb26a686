C Statement functions used inside loops that run on the workers, one of
C them reading a variable set before the loop and another calling it:
C the worker code evaluates them where they stand, not as external
C functions.
      program stfunc
      integer n, i, k
      parameter (n = 400)
      double precision g, x, a(n), s, h
      g(x) = 1d0 / (1d0 + (5d0 * x)**2)
      h = 2d0 / dble(n - 1)
      do 10 i = 1, n
        a(i) = 0
        do 5 k = 1, 300
          a(i) = a(i) + g(-1d0 + h * dble(i - 1) + 1d-4 * dble(k))
  5     continue
 10   continue
      call spread(a, n)
      s = 0
      do 20 i = 1, n
        s = s + a(i)
 20   continue
      print '(f24.10)', s
      print '(2f20.10)', a(1), a(n)
      end

      subroutine spread(a, n)
      integer n, i, k
      double precision a(n), f, e, y, t, c
      f(y) = sqrt(abs(y)) + c * y
      e(y) = 0.5d0 * f(y)
      c = 0.5d0
      do 10 i = 1, n
        t = a(i)
        do 5 k = 1, 200
          t = e(t) + 1d-3 * dble(k)
  5     continue
        a(i) = t
 10   continue
      end
