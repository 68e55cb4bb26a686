C Written sections that overlap from one iteration to the next. In BANDS
C each iteration clears two rows of its own column (H(J+2,J), H(J+3,J)):
C the rows of neighbouring iterations overlap, but their columns keep the
C parts apart, so every part's rows come back whole. In SHIFT each
C iteration writes A(I) and A(I+1): A(I+1) is written again by the next
C iteration, so a part's last element is the next part's, and the last
C part's A(N+1) is the loop's own.
      program bandrows
      integer n, ldh
      parameter (n = 40, ldh = 45)
      double precision h(ldh, n), a(n + 1), b(n), c(n)
      integer i, j
      do 20 j = 1, n
        do 10 i = 1, ldh
          h(i, j) = dble(100 * i + j)
 10     continue
        b(j) = dble(j)
        c(j) = -dble(j)
 20   continue
      call bands(h, ldh, 1, n)
      call shift(a, b, c, n)
      print '(10f8.0)', ((h(i, j), j = 1, n), i = 1, n)
      print '(10f10.3)', a
      end

      subroutine bands(h, ldh, ilo, ihi)
      integer ldh, ilo, ihi, j, k
      double precision h(ldh, *), s
      do 10 j = ilo, ihi - 3
        s = 0
        do 5 k = 1, 200
          s = s + sqrt(dble(k + j))
  5     continue
        h(j + 2, j) = s * 0
        h(j + 3, j) = s * 0
 10   continue
      end

      subroutine shift(a, b, c, n)
      integer n, i, k
      double precision a(n + 1), b(n), c(n), s
      do 10 i = 1, n
        s = 0
        do 5 k = 1, 200
          s = s + sqrt(dble(k + i))
  5     continue
        a(i) = b(i) + s
        a(i + 1) = c(i) + s
 10   continue
      end
