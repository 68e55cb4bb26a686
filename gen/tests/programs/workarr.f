C     Work arrays of a stencil: line buffers filled for I1 = 1, N1 and read
C     for I1 = 2, N1 - 1 at I1 - 1 and I1 + 1 in every plane, so each plane
C     may run on its own. Beside it a buffer filled from 2 only, whose first
C     element carries over from the plane before and keeps its loop in order.
      program workar
      integer n
      parameter (n = 64)
      double precision u(n, n, n), r(n, n, n), s
      integer i1, i2, i3
      do 10 i3 = 1, n
        do 10 i2 = 1, n
          do 10 i1 = 1, n
            r(i1, i2, i3) = dble(mod(i1 + 3 * i2 + 7 * i3, 23)) / 11.0d0
            u(i1, i2, i3) = 0.0d0
   10 continue
      do 20 i1 = 1, 4
        call smooth(r, u, n, n, n)
   20 continue
      call carry(u, n, n, n)
      s = 0.0d0
      do 30 i3 = 1, n
        do 30 i2 = 1, n
          do 30 i1 = 1, n
            s = s + u(i1, i2, i3) * dble(mod(i1 + i2 + i3, 5))
   30 continue
      print '(a, 3f24.10)', ' stencil', s, u(2, 3, 4),
     &  u(n - 1, n / 2, 3)
      end

      subroutine smooth(r, u, n1, n2, n3)
      integer n1, n2, n3, i1, i2, i3, m
      parameter (m = 200)
      double precision r(n1, n2, n3), u(n1, n2, n3), r1(m), r2(m)
      do 30 i3 = 2, n3 - 1
        do 20 i2 = 2, n2 - 1
          do 5 i1 = 1, n1
            r1(i1) = sin(r(i1, i2 - 1, i3) + r(i1, i2 + 1, i3))
     &             + cos(r(i1, i2, i3 - 1) + r(i1, i2, i3 + 1))
            r2(i1) = exp(-abs(r(i1, i2 - 1, i3 - 1)
     &             + r(i1, i2 + 1, i3 - 1)))
     &             + sqrt(abs(r(i1, i2 - 1, i3 + 1)
     &             + r(i1, i2 + 1, i3 + 1)))
    5     continue
          do 10 i1 = 2, n1 - 1
            u(i1, i2, i3) = u(i1, i2, i3) + 0.5d0 * r(i1, i2, i3)
     &        + 0.125d0 * (r(i1 - 1, i2, i3) + r(i1 + 1, i2, i3)
     &        + r1(i1)) + 0.0625d0 * (r2(i1) + r1(i1 - 1) + r1(i1 + 1))
   10     continue
   20   continue
   30 continue
      end

      subroutine carry(u, n1, n2, n3)
      integer n1, n2, n3, i1, i2, i3, m
      parameter (m = 200)
      double precision u(n1, n2, n3), w(m)
      w(1) = 1.0d0
      do 30 i3 = 2, n3 - 1
        do 20 i2 = 2, n2 - 1
          do 5 i1 = 2, n1
            w(i1) = u(i1, i2, i3) * 0.5d0 + w(1) * 1.0d-3
    5     continue
          do 10 i1 = 2, n1 - 1
            u(i1, i2, i3) = w(i1 - 1) + w(i1 + 1)
   10     continue
          w(1) = u(2, i2, i3) * 1.0d-2
   20   continue
   30 continue
      end
