C Loops that hand one column or plane of an array to a routine per
C iteration: a dummy dimensioned by the extent the caller passes, an
C assumed-size dummy whose loop the caller bounds, and a plane of a 3-D
C array as a 2-D dummy c(lda, *). One call must keep the whole array:
C the callee's extent runs past the column. (A callee that changes its
C dimension argument is refused by the analysis; dan's golden project
C "columns" shows that it keeps the whole array too.)
      program colcalls
      integer m, n, np
      parameter (m = 120, n = 90, np = 6)
      double precision a(m, n), b(m, n, np), s(n), t(np), u(n), v(n)
      integer i, j, k
      do 10 i = 1, n
        do 10 j = 1, m
          a(j, i) = dble(i + 2 * j) / dble(m)
 10   continue
      do 11 k = 1, np
        do 11 i = 1, n
          do 11 j = 1, m
            b(j, i, k) = dble(i - j + k) / dble(n)
 11   continue
C The extent of the dummy is the PARAMETER the call passes.
      do 20 i = 1, n
        call scale(a(1, i), m, s(i))
 20   continue
C An assumed-size dummy: the loop's bound is the argument.
      do 30 i = 1, n
        call shift(a(1, i), m - 1, u(i))
 30   continue
C One plane of b per iteration, dimensioned (lda, *).
      do 40 k = 1, np
        call plane(b(1, 1, k), m, n, t(k))
 40   continue
C The callee's extent (m + 1) runs past the column: the whole array.
      do 50 i = 1, n - 1
        call scale(a(1, i), m + 1, v(i))
 50   continue
      print '(3f20.8)', s(1), s(n / 2), s(n)
      print '(3f20.8)', u(1), u(n / 2), u(n)
      print '(3f20.8)', t(1), t(np / 2), t(np)
      print '(3f20.8)', v(1), v(n / 2), v(n - 1)
      print '(2f20.8)', a(1, 1), a(m, n)
      end

      subroutine scale(c, len, total)
      integer len, j, k
      double precision c(len), total
      total = 0
      do 70 j = 1, len
        do 75 k = 1, 20
          total = total + sqrt(abs(c(j)) + dble(k))
 75     continue
        c(j) = c(j) * 1.5d0
 70   continue
      end

      subroutine shift(c, last, total)
      integer last, j, k
      double precision c(*), total
      total = 0
      do 80 j = 1, last
        do 85 k = 1, 20
          total = total + sqrt(abs(c(j + 1)) + dble(k))
 85     continue
        c(j) = c(j + 1) - c(j)
 80   continue
      end

      subroutine plane(c, lda, cols, total)
      integer lda, cols, i, j, k
      double precision c(lda, *), total
      total = 0
      do 90 i = 1, cols
        do 90 j = 1, lda
          do 95 k = 1, 10
            total = total + sqrt(abs(c(j, i)) + dble(k))
 95       continue
          c(j, i) = c(j, i) + 1
 90   continue
      end
