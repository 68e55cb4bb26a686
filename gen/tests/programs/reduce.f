C Reductions over a parallel loop: a DOUBLE PRECISION sum, a product, an
C INTEGER sum. Maximum and minimum are taken after it by a loop of their
C own (the analysis does not take them as reductions; that loop stays
C sequential).
      program reduce
      integer n
      parameter (n = 397)
      double precision x(n), tt(n), s, p, big, small, bmax, bmin, t
      integer i, k, cnt
      do 10 i = 1, n
        x(i) = dble(mod(i * 37, 101)) / 100
 10   continue
      s = 0
      p = 1
      cnt = 0
      do 20 i = 1, n
        t = 0
        do 25 k = 1, 300
          t = t + sin(x(i) + dble(k) / 300)
 25     continue
        tt(i) = t
        s = s + t
        p = p * (1 + t / 1d5)
        cnt = cnt + int(t) / 10
 20   continue
      big = -1d30
      small = 1d30
      bmax = -1d30
      bmin = 1d30
      do 30 i = 1, n
        if (tt(i) .gt. big) big = tt(i)
        if (tt(i) .lt. small) small = tt(i)
        bmax = max(bmax, tt(i) * 2)
        bmin = min(bmin, tt(i) * 2)
 30   continue
      print '(a, e24.14)', ' sum ', s
      print '(a, e24.14)', ' prod', p
      print '(a, 2e24.14)', ' if  ', big, small
      print '(a, 2e24.14)', ' mm  ', bmax, bmin
      print '(a, i8)', ' cnt ', cnt
      end
