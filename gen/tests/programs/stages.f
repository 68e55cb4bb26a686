C     Transforms of the columns of a block of planes, stage by stage as a
C     fast Fourier transform runs them: each stage halves one bound and
C     doubles another (LI = LI / 2, LK = LJ, LJ = 2 * LK), and the number
C     of stages comes from a function. Each plane is transformed NREP
C     times, scaled so that two transforms give it back; the planes are
C     independent, the stages of one transform follow each other. Columns
C     are then summed in blocks whose size is a cache constant bounded by a
C     largest block, set for each shape (NB = NCACHE / N, IF (NB .GT. MAXB)
C     NB = MAXB).
      program stages
      integer n, np, nrep, ncache, maxb
      parameter (n = 1024, np = 64, nrep = 15, ncache = 8192, maxb = 4)
      double precision scale
      parameter (scale = 1.0d0 / 32.0d0)
      double precision x(n, np), s, a, b
      integer i, j, k, l, m, r, nb, kl, li, lj, lk, i1, i2, ilog
      external ilog
      do 10 k = 1, np
        do 10 i = 1, n
          x(i, k) = dble(mod(i * 7 + k * 3, 11)) - 5.0d0
 10   continue
      m = ilog(n)
      do 20 k = 1, np
        do 19 r = 1, nrep
          li = n
          lj = 1
          do 18 l = 1, m
            lk = lj
            lj = 2 * lk
            li = li / 2
            do 16 i = 0, li - 1
              do 14 j = 0, lk - 1
                i1 = i * lj + j + 1
                i2 = i1 + lk
                a = x(i1, k)
                b = x(i2, k)
                x(i1, k) = a + b
                x(i2, k) = a - b
 14           continue
 16         continue
 18       continue
          do 17 i = 1, n
            x(i, k) = x(i, k) * scale
 17       continue
 19     continue
 20   continue
      nb = ncache / n
      if (nb .gt. maxb) nb = maxb
      do 30 k = 1, np, nb
        kl = min(k + nb - 1, np)
        s = 0.0d0
        do 25 j = k, kl
          do 25 i = 1, n
            s = s + x(i, j) * dble(i)
 25     continue
        if (mod(k, 16) .eq. 1) print '(i4, f20.6)', k, s
 30   continue
      nb = ncache / np
      if (nb .gt. maxb) nb = maxb
      s = 0.0d0
      do 50 k = 1, np, nb
        do 45 i = 1, n
          s = s + x(i, k) * dble(mod(i, 5))
 45     continue
 50   continue
      print '(f20.6)', s
      print '(4f14.6)', x(1, 1), x(2, 1), x(n, np), x(n / 2, 3)
      end

C     The base 2 logarithm of a power of two.
      integer function ilog(n)
      integer n, nn
      ilog = 0
      nn = 1
 10   if (nn .lt. n) then
        nn = nn * 2
        ilog = ilog + 1
        goto 10
      endif
      end
