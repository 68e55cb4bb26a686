C Parallel loops nested in sequential ones: an inner loop whose bounds
C follow the outer index (a triangle), inner and outer loops sharing one
C terminal label, two heavy loops side by side in one level, and a
C parallel loop under a FUNCTION called from a PRINT statement (the
C DYNAMIC model keeps it sequential: only the master prints).
      program nests
      integer n
      parameter (n = 120)
      double precision a(n, n), c(n), d(n), total
      integer i, j, k
      do 10 j = 1, n
        do 10 i = 1, n
          a(i, j) = 0
 10   continue
      do 20 j = 2, n
        do 20 i = j, n
          do 20 k = 1, 40
            a(i, j) = a(i, j) + sqrt(a(i, j - 1) + dble(i + k))
 20   continue
      do 30 j = 1, 3
        do 40 i = 1, n
          c(i) = 0
          do 45 k = 1, 300
            c(i) = c(i) + sin(dble(i * j + k)) / dble(k)
 45       continue
 40     continue
        do 50 i = 1, n
          d(i) = 0
          do 55 k = 1, 300
            d(i) = d(i) + cos(dble(i + j * k)) / dble(k)
 55       continue
 50     continue
 30   continue
      print '(3f20.8)', a(2, 2), a(n, n), a(n, 2)
      print '(3f20.8)', c(1), d(n), total(c, d, n)
      end

      double precision function total(x, y, n)
      integer n, i
      double precision x(n), y(n), w(200)
      call fill(x, y, w, n)
      total = 0
      do 70 i = 1, n
        total = total + w(i)
 70   continue
      end

      subroutine fill(x, y, w, n)
      integer n, i, k
      double precision x(n), y(n), w(n)
      do 60 i = 1, n
        w(i) = 0
        do 65 k = 1, 300
          w(i) = w(i) + sqrt(abs(x(i) * y(i)) + dble(k))
 65     continue
 60   continue
      end
