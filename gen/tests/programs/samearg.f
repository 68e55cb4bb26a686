C     One actual argument passed to two dummies: a residual r = v - A u
C     over a grid, called once with three different arrays and once
C     with one section of an array for both v and r, as multigrid codes
C     update a residual in place. The two dummies start at one address
C     and are declared alike, so each element of r is written after the
C     same element of v is read, and the loops may run in parallel.
      program samarg
      integer n, m, nn, mm
      parameter (n = 20, m = 10, nn = n * n * n, mm = m * m * m)
      double precision u(nn + mm), v(nn), r(nn + mm)
      common /grid/ u, v, r
      integer i, ir
      double precision s1, s2
      ir = nn + 1
      do 10 i = 1, nn + mm
        u(i) = dble(mod(7 * i, 23)) / 11.0d0
        r(i) = dble(mod(3 * i, 19)) / 7.0d0
   10 continue
      do 20 i = 1, nn
        v(i) = dble(mod(5 * i, 13)) / 3.0d0
   20 continue
      call resid(u, v, r, n)
      call resid(u(ir), r(ir), r(ir), m)
      s1 = 0.0d0
      s2 = 0.0d0
      do 40 i = 1, nn
        s1 = s1 + r(i) * dble(mod(i, 7) + 1)
   40 continue
      do 50 i = ir, nn + mm
        s2 = s2 + r(i) * dble(mod(i, 5) + 1)
   50 continue
      print '(a, 2f24.8)', ' resid', s1, s2
      print '(a, 2f20.8)', ' cells', r(n * n + n + 2), r(nn - n * n - 1)
      print '(a, 2f20.8)', ' cells', r(ir + m * m + m + 1),
     &  r(nn + mm - m * m - m - 2)
      end

      subroutine resid(u, v, r, n)
      integer n, i1, i2, i3, k
      double precision u(n, n, n), v(n, n, n), r(n, n, n), t
      do 30 i3 = 2, n - 1
        do 20 i2 = 2, n - 1
          do 10 i1 = 2, n - 1
            t = 0.125d0 * (u(i1 - 1, i2, i3) + u(i1 + 1, i2, i3)
     &        + u(i1, i2 - 1, i3) + u(i1, i2 + 1, i3)
     &        + u(i1, i2, i3 - 1) + u(i1, i2, i3 + 1))
C           A smoother's worth of work per cell.
            do 5 k = 1, 1500
              t = t * 0.999d0 + 1.0d-3 * u(i1, i2, i3)
    5       continue
            r(i1, i2, i3) = v(i1, i2, i3) - t
   10     continue
   20   continue
   30 continue
      end
