C Labelled DO loops: nests sharing one terminal label, a terminal
C statement that is an assignment, a jump to the terminal label.
      program labels
      integer n, m
      parameter (n = 120, m = 90)
      double precision a(n, m), b(n, m), c(n), s
      integer i, j, k
      do 10 j = 1, m
      do 10 i = 1, n
 10   a(i, j) = dble(i - j) / 50
      do 20 j = 1, m
        do 20 i = 1, n
          b(i, j) = 0
          do 20 k = 1, 40
            b(i, j) = b(i, j) + sin(a(i, j) * dble(k))
 20   continue
      do 30 i = 1, n
        c(i) = 0
        do 30 j = 1, m
          if (b(i, j) .lt. 0) goto 30
          do 35 k = 1, 30
            c(i) = c(i) + sqrt(b(i, j) + dble(k))
 35       continue
 30   continue
      s = 0
      do 40 i = 1, n
 40   s = s + c(i)
      print '(3f20.8)', b(1, 1), b(n, m), b(7, 33)
      print '(3f20.8)', c(1), c(n), s
      end
