C     Private temporaries of the kind random-number kernels use: scalars
C     assigned and read inside one IF branch and never read after the
C     loop, sums and a count under a logical IF, and a GOTO that leaves an
C     inner loop for a statement of the outer one.
      program brtmp
      integer n, m
      parameter (n = 3000, m = 40)
      double precision x(n), sx, sy, s, t1, t2, t3, t4
      integer i, k, kk, ik, cnt, halves
      do 10 i = 1, n
        x(i) = dble(mod(37 * i, 101)) / 101.0d0
   10 continue
      sx = 0.0d0
      sy = 0.0d0
      s = 0.0d0
      cnt = 0
      halves = 0
      do 50 k = 1, m
        kk = k
        do 20 i = 1, 100
          ik = kk / 2
          if (ik .eq. 0) goto 30
          kk = ik
   20   continue
   30   halves = halves + i
        do 40 i = 1, n
          t1 = x(i) * dble(k) / dble(m)
          if (t1 .le. 0.5d0) then
            t2 = sqrt(t1 + 1.0d0)
            t3 = t1 * t2
            t4 = t2 - t1
            sx = sx + t3
            sy = sy + t4
          endif
          if (t1 .gt. 0.25d0) s = s + t1
          if (t1 .gt. 0.75d0) cnt = cnt + 1
   40   continue
   50 continue
      print '(a, 3f22.10, 2i8)', ' sums', sx, sy, s, cnt, halves
      end
