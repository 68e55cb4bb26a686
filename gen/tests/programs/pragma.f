C A loop the user marks parallel by a pragma, with the number of parts
C given, beside a heavy loop the scheduler finds by itself.
      program pragma
      integer n
      parameter (n = 360)
      double precision a(n), b(n)
      integer i, k
      do 10 i = 1, n
*$ZARN PARDO (3)
        a(i) = 0
        do 15 k = 1, 300
          a(i) = a(i) + sqrt(dble(i + k))
 15     continue
 10   continue
      do 20 i = 1, n
        b(i) = a(i) * 2 + a(n + 1 - i)
 20   continue
      print '(3f20.8)', a(1), a(n), b(n / 2)
      end
