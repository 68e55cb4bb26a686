C     One small parallel level in a time-step loop: a sparse matrix of
C     400 rows of 40 elements times a vector, then a short sequential
C     update of the vector, NSTEP times.  The level computes for about
C     150 microseconds an execution, so the time of a step run in
C     parallel shows what one execution of a level costs beyond its work.
C     The program prints its result and, on standard error, the time of
C     its step loop.
      program level
      integer n, nz, per, nstep
      parameter (n = 400, per = 40, nz = n * per, nstep = 2000)
      double precision a(nz), x(n + 2), y(n + 2)
      integer colidx(nz), rowstr(n + 1)
      common /mat/ a, x, y, colidx, rowstr
      integer j, k, it
      integer*8 c0, c1, cr
      do 20 j = 1, n
        rowstr(j) = (j - 1) * per + 1
        do 10 k = 1, per
          colidx((j - 1) * per + k) = mod(j * 7 + k * 13, n) + 1
          a((j - 1) * per + k) = dble(mod(j + 3 * k, 11)) / 10.0d0
   10   continue
        x(j) = dble(mod(5 * j, 17)) / 8.0d0
   20 continue
      rowstr(n + 1) = nz + 1
      call system_clock(c0, cr)
      do 30 it = 1, nstep
        call matvec(a, colidx, rowstr, x, y, n)
        call scale(x, y, n)
   30 continue
      call system_clock(c1)
      print '(a, 3f24.10)', ' csr', y(1), y(n / 2), y(n)
      write (0, '(a, i6, f12.6)') ' steps', nstep,
     *  dble(c1 - c0) / dble(cr)
      end

      subroutine matvec(a, colidx, rowstr, p, q, n)
      integer n, colidx(*), rowstr(*), j, k
      double precision a(*), p(*), q(*), sum
      do 20 j = 1, n
        sum = 0.0d0
        do 10 k = rowstr(j), rowstr(j + 1) - 1
          sum = sum + a(k) * sin(p(colidx(k)) + dble(k) * 1.0d-4)
   10   continue
        q(j) = sum
   20 continue
      end

      subroutine scale(x, y, n)
      integer n, j
      double precision x(*), y(*), t
      t = 0.0d0
      do 10 j = 1, n
        t = t + abs(y(j))
   10 continue
      do 20 j = 1, n
        x(j) = y(j) / t + 1.0d0
   20 continue
      end
