c     A split loop whose upper bound calls an intrinsic that its routine
c     names in no INTRINSIC statement: the routine that evaluates the
c     bounds must call MIN itself, not take it as one of its arguments
c     (the generated program did not compile).
      program minbnd
      integer n, j
      parameter (n = 6000)
      double precision a(n), s
      call fill(a, n, n - 1000)
      s = 0
      do 10 j = 1, n
         s = s + a(j)
   10 continue
      print '(f24.6)', s
      end

      subroutine fill(a, n, m)
      integer n, m, j, k
      double precision a(n), t
      do 10 j = 1, n
         a(j) = 1.0d0
   10 continue
      do 30 j = 1, min(m + 3, n)
         t = 0
         do 20 k = 1, 200
            t = t + sqrt(dble(j + k)) * exp(-dble(k) / dble(n))
   20    continue
         a(j) = t
   30 continue
      end
