C COMMON blocks: a named block of several members written by a parallel
C loop in a subroutine, blank COMMON read there, and a block declared as
C one array in one unit and as two members in another.
      program common
      integer n
      parameter (n = 300)
      double precision u(n), v(n), w(2*n), scale
      integer iters
      common /state/ u, v, iters
      common scale
      common /pair/ w
      integer i
      iters = 200
      scale = 0.5d0
      do 10 i = 1, n
        u(i) = dble(i)
        w(i) = dble(i) / 3
        w(n + i) = dble(n - i)
 10   continue
      call relax
      call mix
      print '(4f18.8)', v(1), v(n / 2), v(n), w(n + 7)
      print '(2f18.8)', u(17), w(5)
      end

      subroutine relax
      integer n
      parameter (n = 300)
      double precision u(n), v(n), scale
      integer iters, i, k
      common /state/ u, v, iters
      common scale
      do 20 i = 1, n
        v(i) = 0
        do 25 k = 1, iters
          v(i) = v(i) + scale * sqrt(u(i) + dble(k))
 25     continue
 20   continue
      end

      subroutine mix
      integer n
      parameter (n = 300)
      double precision p(n), q(n)
      common /pair/ p, q
      integer i, k
      do 30 i = 1, n
        q(i) = 0
        do 35 k = 1, 250
          q(i) = q(i) + sin(p(i) * dble(k)) / dble(k)
 35     continue
 30   continue
      end
