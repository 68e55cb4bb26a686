C Independent heavy calls side by side: each subroutine works on its
C own array, so the group of calls may run as parallel blocks.
      program blocks
      integer n
      parameter (n = 200)
      double precision a(n), b(n), c(n), sa, sb, sc
      integer i
      call first(a, n)
      call middle(b, n)
      call third(c, n)
      sa = 0
      sb = 0
      sc = 0
      do 10 i = 1, n
        sa = sa + a(i)
        sb = sb + b(i)
        sc = sc + c(i)
 10   continue
      print '(3f22.8)', sa, sb, sc
      end

      subroutine first(x, n)
      integer n, i, k
      double precision x(n)
      do 20 i = 1, n
        x(i) = 0
        do 20 k = 1, 600
          x(i) = x(i) + sqrt(dble(i * k))
 20   continue
      end

      subroutine middle(x, n)
      integer n, i, k
      double precision x(n)
      do 30 i = 1, n
        x(i) = 0
        do 30 k = 1, 600
          x(i) = x(i) + sin(dble(i + k))
 30   continue
      end

      subroutine third(x, n)
      integer n, i, k
      double precision x(n)
      do 40 i = 1, n
        x(i) = 0
        do 40 k = 1, 600
          x(i) = x(i) + cos(dble(i - k))
 40   continue
      end
