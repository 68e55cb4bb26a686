C zarn-levels: 2
C     Sums whose running value is read where the statement's text does
C     not show it: loop 30 adds what F returns, and F reads the sum
C     through /ACC/; loop 50 takes 4999 off the sum once it passes 5000;
C     loop 60 counts K up to 10. A part that starts from nothing would
C     see other values and take other branches, so those loops stay in
C     order. Their neighbours are sums the parts combine (loop 20, where
C     G reads /PAR/ and not the sum, and loop 40, whose logical IF tests
C     the data only): both are split.
      program sumrd
      integer n
      parameter (n = 3000)
      integer a(n), i, s, q, k, heavy, f, g, t(6)
      common /acc/ s
      common /par/ q
      q = 4
      do 10 i = 1, n
         a(i) = mod(i * 7, 13)
   10 continue
      s = 0
      do 20 i = 1, n
         s = s + g(i, a(i))
   20 continue
      t(1) = s
      s = 0
      do 30 i = 1, n
         s = s + f(i, a(i))
   30 continue
      t(2) = s
      s = 0
      do 40 i = 1, n
         if (a(i) .gt. 3) s = s + heavy(i, a(i))
   40 continue
      t(3) = s
      s = 0
      do 50 i = 1, n
         s = s + heavy(i, a(i))
         if (s .gt. 5000) s = s - 4999
   50 continue
      t(4) = s
      s = 0
      k = 0
      do 60 i = 1, n
         s = s + heavy(2 * i, a(i))
         if (k .lt. 10) k = k + 1
   60 continue
      t(5) = s
      t(6) = k
      print '(a, 6i10)', ' SUMS', t
      end

      integer function f(i, v)
      integer i, v, s, heavy
      common /acc/ s
      f = heavy(i, v + mod(s, 5))
      end

      integer function g(i, v)
      integer i, v, q, heavy
      common /par/ q
      g = heavy(i, v + q)
      end

      integer function heavy(j, v)
      integer j, v, k
      heavy = v
      do 10 k = 1, 300
         heavy = mod(heavy * 7 + k + j, 1009)
   10 continue
      end
