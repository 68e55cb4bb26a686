C Labelled DO loops closed by labelled END DO statements, three deep,
C with the loop handed to workers at each depth: the outermost; the middle
C one under a time loop; the innermost under a time loop and a recurrence
C over columns; the middle one under a labelled DO WHILE; and two calls
C run side by side in a time loop. Jumps to a labelled END DO end an
C iteration, inside the split loop and around it.
C zarn-levels: 5
      program enddo
      integer n, m, nk
      parameter (n = 60, m = 4, nk = 800)
      double precision a(n, m), b(n), c(n, m), d(n), s, x(n), y(n)
      integer i, j, k, t
      do 2 j = 1, m
        do 2 i = 1, n
          c(i, j) = 0
 2    continue
      do 3 i = 1, n
        b(i) = 0
        d(i) = 0
 3    continue
      do 12 i = 1, n
        do 11 j = 1, m
          a(i, j) = 0
          do 10 k = 1, nk
            if (mod(k, 7) .eq. 0) goto 10
            a(i, j) = a(i, j) + sqrt(dble(i * j + k))
 10       enddo
 11     enddo
 12   enddo
      do 22 t = 1, 3
        if (t .eq. 2) goto 22
        do 21 i = 1, n
          b(i) = b(i) * 0.5d0 + dble(t + i)
          do 20 k = 1, nk
            b(i) = b(i) + sqrt(b(i) + dble(k)) / dble(nk)
 20       enddo
 21     enddo
 22   enddo
      do 31 i = 1, n
        c(i, 1) = dble(i)
 31   enddo
      do 35 t = 1, 2
        do 34 j = 2, m
          do 33 i = 1, n
            c(i, j) = c(i, j - 1) * 0.5d0 + c(i, j) * 0.25d0
            do 32 k = 1, nk
              c(i, j) = c(i, j) + cos(c(i, j) + dble(k)) / dble(nk)
 32         enddo
 33       enddo
 34     enddo
 35   enddo
      t = 0
      do 42 while (t .lt. 3)
        t = t + 1
        do 41 i = 1, n
          d(i) = d(i) / 3 + dble(t * i)
          do 40 k = 1, nk
            d(i) = d(i) + sin(d(i) * dble(k)) / dble(nk)
 40       enddo
 41     enddo
 42   enddo
      do 45 t = 1, 3
        call first(x, n, t)
        call other(y, n, t)
 45   enddo
      s = 0
      do 50 j = 1, m
        do 50 i = 1, n
          s = s + a(i, j) + c(i, j)
 50   continue
      print '(3f24.10)', s, a(1, 1), a(n, m)
      print '(3f24.10)', b(1), b(n), c(n, m)
      print '(3f24.10)', d(1), d(n / 2), d(n)
      print '(3f24.10)', x(1), x(n), y(n)
      end

C Recurrences: the two calls are the only work that can run side by side.
      subroutine first(x, n, t)
      integer n, t, i, k
      double precision x(n)
      x(1) = t
      do 20 i = 2, n
        x(i) = x(i - 1) / 2
        do 10 k = 1, 9000
          x(i) = sqrt(x(i) + dble(i * k))
 10     enddo
 20   enddo
      end

      subroutine other(x, n, t)
      integer n, t, i, k
      double precision x(n)
      x(1) = t
      do 20 i = 2, n
        x(i) = x(i - 1) / 3
        do 10 k = 1, 9000
          x(i) = sin(x(i) + dble(i + k))
 10     enddo
 20   enddo
      end
