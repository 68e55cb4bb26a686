C A parallel loop in a subroutine over dummy arrays of a declared size
C and a scalar dummy passed as a constant.
      program dummies
      integer n
      parameter (n = 500)
      double precision x(n), y(n), s
      integer i
      do 10 i = 1, n
        x(i) = dble(i) / n
 10   continue
      call smooth(x, y, n, 2.5d0)
      s = 0
      do 20 i = 1, n
        s = s + y(i)
 20   continue
      print '(f22.8)', s
      end

      subroutine smooth(x, y, n, w)
      integer n, i, k
      double precision x(n), y(n), w, acc
      do 30 i = 1, n
        acc = 0
        do 40 k = 1, 400
          acc = acc + w * sin(x(i) * dble(k))
 40     continue
        y(i) = acc
 30   continue
      end
