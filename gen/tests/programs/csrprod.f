C     A sparse matrix times a vector, rows stored one after another
C     (row j holds elements rowstr(j) to rowstr(j + 1) - 1), in a routine
C     whose vectors are declared with an asterisk. Every call passes the
C     same whole arrays of a COMMON block, so the vectors end where those
C     arrays end and the rows may be shared out. A gather called with a
C     vector from a varying element keeps the asterisk: where that vector
C     ends is not known, and its loop stays sequential.
      program csrpro
      integer n, nz, per
      parameter (n = 400, per = 40, nz = n * per)
      double precision a(nz), x(n + 2), y(n + 2), w(2 * n)
      integer colidx(nz), rowstr(n + 1)
      common /mat/ a, x, y, w, colidx, rowstr
      integer i, j, k, it, m
      do 20 j = 1, n
        rowstr(j) = (j - 1) * per + 1
        do 10 k = 1, per
          colidx((j - 1) * per + k) = mod(j * 7 + k * 13, n) + 1
          a((j - 1) * per + k) = dble(mod(j + 3 * k, 11)) / 10.0d0
   10   continue
        x(j) = dble(mod(5 * j, 17)) / 8.0d0
   20 continue
      rowstr(n + 1) = nz + 1
      do 30 it = 1, 3
        call matvec(a, colidx, rowstr, x, y, n)
        call scale(x, y, n)
   30 continue
      print '(a, 3f24.10)', ' csr', y(1), y(n / 2), y(n)
      print '(a, 3f24.10)', ' vec', x(1), x(n / 2), x(n)
      m = n / 2
      do 40 i = 1, 2 * n
        w(i) = dble(i) / dble(n)
   40 continue
      call gather(w(m), colidx, y, n)
      print '(a, 3f24.10)', ' off', y(1), y(n / 2), y(n)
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

      subroutine gather(v, idx, g, n)
      integer n, idx(*), j
      double precision v(*), g(*)
      do 10 j = 1, n
        g(j) = v(idx(j)) * 2.0d0 + sin(dble(j))
   10 continue
      end
