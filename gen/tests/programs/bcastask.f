C     A loop fills a large array, whose parts every node gets (in the
C     DYNAMIC model each part is broadcast), then a level of three
C     independent calls reads it and sends back arrays of the same size.
C zarn-levels: 2
      program bcasta
      integer n
      parameter (n = 8192)
      double precision b(n), x(n), y(n), z(n), s
      integer i, k
      do 10 i = 1, n
        s = 0
        do 9 k = 1, 20
          s = 0.5d0 * s + sqrt(dble(i + k))
 9      continue
        b(i) = dble(mod(i * 11, 29)) - 7 + s * 0
 10   continue
      call spread(b, x, n, 1)
      call spread(b, y, n, 2)
      call spread(b, z, n, 3)
      s = 0
      do 20 i = 1, n
        s = s + (x(i) + 2 * y(i) + 3 * z(i)) * mod(i, 7)
 20   continue
      print '(a, f24.1)', ' sum', s
      print '(a, 3f12.1)', ' ends', x(n), y(1), z(n / 2)
      end

      subroutine spread(b, x, n, m)
      integer n, m, i, k
      double precision b(n), x(n), t
      t = 0
      do 30 i = 1, n
        do 29 k = 1, 20
          t = 0.5d0 * t + sqrt(abs(b(i)) + dble(k + m))
 29     continue
        x(i) = b(i) * m + mod(i, m + 1) + t * 0
 30   continue
      end
