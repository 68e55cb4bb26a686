C zarn-sequential: flow 3525 the loops over lines stay sequential; the rest pays no transfer
C     Line solves as block-tridiagonal codes write them: for every line
C     (J, K) a routine sets the first and the last column of a COMMON
C     work array, a loop fills the columns between from the line's data,
C     and an elimination along the line reads every column. Each line
C     could run on its own, but the ends come from the routine and the
C     middle from the loop, and the elimination's diagonal D is set at
C     column 0 and then column by column from the one before; the loop
C     over lines stays sequential until the analysis can tell that such
C     pieces together cover the array. Beside
C     it the same lines with the middle filled one column short: that
C     column carries over from the line before (each line leaves its own
C     value there), so that loop must keep its order whatever is mended.
      program lineinit
      integer n, nl
      parameter (n = 40, nl = 24)
      double precision r(0:n, nl, nl), s
      double precision w(3, 0:n), d(0:n)
      common /work/ w, d
      integer i, j, k, m
      do 10 k = 1, nl
        do 10 j = 1, nl
          do 10 i = 0, n
            r(i, j, k) = dble(mod(i + 3 * j + 7 * k, 17)) / 8.0d0
   10 continue
      m = n
      call solve(r, m, nl)
      call carry(r, m, nl)
      s = 0.0d0
      do 20 k = 1, nl
        do 20 j = 1, nl
          do 20 i = 0, n
            s = s + r(i, j, k) * dble(mod(i + j + k, 5))
   20 continue
      print '(a, 3f24.10)', ' lines', s, r(1, 2, 3), r(n - 1, nl / 2, 5)
      end

      subroutine ends(w, m)
      integer m
      double precision w(3, 0:m)
      integer l
      do 10 l = 1, 3
        w(l, 0) = 0.0d0
        w(l, m) = 0.0d0
   10 continue
      w(2, 0) = 1.0d0
      w(2, m) = 1.0d0
      end

      subroutine solve(r, m, nl)
      integer m, nl
      double precision r(0:m, nl, nl)
      double precision w(3, 0:40), d(0:40)
      common /work/ w, d
      integer i, j, k
      do 30 k = 1, nl
        do 30 j = 1, nl
          call ends(w, m)
          do 10 i = 1, m - 1
            w(1, i) = -0.25d0
            w(2, i) = 2.0d0 + r(i, j, k) * 0.01d0
            w(3, i) = -0.25d0
   10     continue
          d(0) = w(2, 0)
          do 20 i = 1, m
            d(i) = w(2, i) - w(1, i) * w(3, i - 1) / d(i - 1)
            r(i, j, k) = r(i, j, k)
     &        - w(1, i) * r(i - 1, j, k) / d(i - 1)
   20     continue
          r(m, j, k) = r(m, j, k) / d(m)
          do 25 i = m - 1, 0, -1
            r(i, j, k) = (r(i, j, k) - w(3, i) * r(i + 1, j, k)) / d(i)
   25     continue
   30 continue
      end

      subroutine carry(r, m, nl)
      integer m, nl
      double precision r(0:m, nl, nl)
      double precision w(3, 0:40), d(0:40)
      common /work/ w, d
      integer i, j, k
      do 30 k = 1, nl
        do 30 j = 1, nl
          call ends(w, m)
          do 10 i = 1, m - 2
            w(1, i) = -0.25d0
            w(2, i) = 2.0d0 + r(i, j, k) * 0.01d0
            w(3, i) = -0.25d0
   10     continue
          d(0) = w(2, 0)
          do 20 i = 1, m
            d(i) = w(2, i) - w(1, i) * w(3, i - 1) / d(i - 1)
            r(i, j, k) = r(i, j, k)
     &        - w(1, i) * r(i - 1, j, k) / d(i - 1)
   20     continue
          r(m, j, k) = r(m, j, k) / d(m)
          do 25 i = m - 1, 0, -1
            r(i, j, k) = (r(i, j, k) - w(3, i) * r(i + 1, j, k)) / d(i)
   25     continue
          w(2, m - 1) = 2.0d0 + r(m - 1, j, k) * 0.01d0
   30 continue
      end
