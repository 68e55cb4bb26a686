C A parallel loop in a subroutine whose dummy arrays have unknown size
C (declared with *), with scalar dummies beside them.
      subroutine scale(x, y, n, w)
      integer n, i, k
      double precision x(*), y(*), w
      do 10 i = 1, n
        y(i) = 0
        do 15 k = 1, 300
          y(i) = y(i) + w * cos(x(i) + dble(k) / 100)
 15     continue
 10   continue
      end

      program assumed
      integer n
      parameter (n = 350)
      double precision a(n), b(n)
      integer i
      do 20 i = 1, n
        a(i) = dble(i) / 13
 20   continue
      call scale(a, b, n, 1.5d0)
      call scale(b, a, n - 7, 0.5d0)
      print '(3f20.8)', b(1), b(n), a(n - 7)
      print '(f20.8)', a(n)
      end
