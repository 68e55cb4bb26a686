C The other ways a DO loop ends, each beside a labelled END DO, in nests
C three deep with the loop handed to workers at each depth (* the split
C loop):
C   nest  outer                  middle                 inner
C   1     * DO, labelled END DO  END DO                 DO WHILE
C   2     DO WHILE               * labelled statement   labelled END DO
C   3     labelled DO WHILE      labelled END DO        * DO, labelled END DO
C   4     labelled END DO        * shared label         shared, a statement
C   5     * labelled END DO      shared label           shared CONTINUE
C   6     shared label           shared label           * shared CONTINUE
C A DO without a label may end in an END DO with one, which a jump in the
C loop names (nests 1 and 3). The innermost split loops of nests 3 and 6
C hold a loop of work, ending in a labelled statement and a labelled END DO.
C zarn-levels: 6
      program doends
      integer n, m, nk
      parameter (n = 60, m = 4, nk = 800)
      double precision a(n, m), b(n), c(n, m), d(n), e(n, m), f(n, m)
      double precision s, w
      integer i, j, k, t
      do 2 j = 1, m
        do 2 i = 1, n
          a(i, j) = 0
          c(i, j) = dble(i)
          f(i, j) = dble(j)
 2    continue
      do 3 i = 1, n
        b(i) = 0
        d(i) = 0
 3    continue
      do i = 1, n
        if (mod(i, 9) .eq. 0) goto 12
        do j = 1, m
          a(i, j) = dble(i + j)
          k = 0
          do while (k .lt. nk)
            k = k + 1
            a(i, j) = a(i, j) + sqrt(a(i, j) + dble(k)) / dble(nk)
          end do
        end do
 12   end do
      t = 0
      do while (t .lt. 3)
        t = t + 1
        do 21 i = 1, n
          w = dble(t + i)
          do 20 k = 1, nk
            w = w + sqrt(b(i) + w + dble(k)) / dble(nk)
 20       enddo
 21     b(i) = b(i) * 0.5d0 + w
      end do
      t = 0
      do 35, while (t .lt. 2)
        t = t + 1
        do 34 j = 2, m
          do i = 1, n
            c(i, j) = c(i, j - 1) * 0.5d0 + c(i, j) * 0.25d0
            if (mod(i, 4) .eq. 0) goto 33
            do 32 k = 1, nk
 32         c(i, j) = c(i, j) + cos(c(i, j) + dble(k)) / dble(nk)
 33       end do
 34     enddo
 35   continue
      do 41 t = 1, 2
        do 40 i = 1, n
          d(i) = d(i) / 3 + dble(t * i)
          do 40 k = 1, nk
 40     d(i) = d(i) + sin(d(i) * dble(k)) / dble(nk)
 41   enddo
      do 51 i = 1, n
        do 50 j = 1, m
          e(i, j) = 0
          do 50 k = 1, nk
            if (mod(k, 5) .eq. 0) goto 50
            e(i, j) = e(i, j) + sqrt(dble(i * k + j))
 50     continue
 51   enddo
      do 70 t = 1, 2
        do 70 j = 2, m
          do 70 i = 1, n
            f(i, j) = f(i, j - 1) * 0.5d0 + f(i, j) * 0.25d0
            do 65 k = 1, nk
              f(i, j) = f(i, j) + cos(f(i, j) + dble(k)) / dble(nk)
 65         enddo
 70   continue
      s = 0
      do 80 j = 1, m
        do 80 i = 1, n
          s = s + a(i, j) + c(i, j) + e(i, j) + f(i, j)
 80   continue
      print '(3f24.10)', s, a(1, 1), a(n, m)
      print '(3f24.10)', b(1), b(n), c(n, m)
      print '(3f24.10)', d(1), d(n), e(n, m)
      print '(3f24.10)', f(1, m), f(n / 2, m), f(n, m)
      end
