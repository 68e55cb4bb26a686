C     Forces between pairs of points: a routine measures each pair of two
C     different points and returns the distance and a weight in scalars,
C     so in each iteration of J they are assigned by a call inside one
C     branch of an IF, and the loop over K that uses them is there too.
C     The routine assigns both before it reads them and nothing reads
C     them after the loops, so each iteration of I has its own D, W and
C     K, and the loop over I may run in parallel.
      program callout
      integer n
      parameter (n = 120)
      double precision p(3, n), f(3, n), e, d, w
      integer i, j, k
      do 10 i = 1, n
        p(1, i) = dble(mod(7 * i, 31))
        p(2, i) = dble(mod(11 * i, 37))
        p(3, i) = dble(mod(13 * i, 41))
   10 continue
      e = 0.0d0
      do 40 i = 1, n
        do 20 k = 1, 3
          f(k, i) = 0.0d0
   20   continue
        do 30 j = 1, n
          if (i .ne. j) then
            call pair(p(1, i), p(1, j), d, w)
            e = e + 1.0d0 / (1.0d0 + d)
            do 25 k = 1, 3
              f(k, i) = f(k, i) + (p(k, i) - p(k, j)) * w
   25       continue
          end if
   30   continue
   40 continue
      print '(a, f24.8)', ' energy', e
      print '(a, 3f20.10)', ' first', f(1, 1), f(2, 1), f(3, 1)
      print '(a, 3f20.10)', ' last ', f(1, n), f(2, n), f(3, n)
      end

      subroutine pair(a, b, d, w)
      double precision a(3), b(3), d, w
      integer k
      d = 0.0d0
      do 10 k = 1, 3
        d = d + (a(k) - b(k)) ** 2
   10 continue
      d = sqrt(d)
      w = 1.0d0
C     A force field's worth of work per pair.
      do 20 k = 1, 300
        w = w * 0.999d0 + 1.0d-3 / (1.0d0 + d * d)
   20 continue
      end
