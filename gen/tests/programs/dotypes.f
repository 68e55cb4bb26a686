C Split loops whose DO variable is not a default INTEGER: INTEGER*2, REAL
C and DOUBLE PRECISION (the last two an extension every compiler here
C takes). Their levels stay on the master with warning 48 and each loop
C leaves the value the sequential loop leaves; a loop over a default
C INTEGER beside them is still split.
      program dotypes
      integer n
      parameter (n = 300)
      integer a(n), b(n), c(n), i, k, s, t
      integer*2 j2
      real x
      double precision d
      do 20 j2 = 1, n
        a(j2) = 0
        do 25 k = 1, 3000
          a(j2) = a(j2) + mod(j2 * k, 7)
 25     continue
 20   continue
      print *, 'integer*2', j2
      t = 0
      do 30 x = 1, n
        do 35 k = 1, 3000
          t = t + mod(int(x) + k, 5)
 35     continue
 30   continue
      print *, 'real', x, t
      i = 0
      do 40 d = n, 1, -1
        i = i + 1
        c(i) = 0
        do 45 k = 1, 3000
          c(i) = c(i) + mod(i * k, 13)
 45     continue
 40   continue
      print *, 'double', d, i
      do 50 i = 1, n
        b(i) = 0
        do 55 k = 1, 3000
          b(i) = b(i) + mod(i + k, 11)
 55     continue
 50   continue
      s = 0
      do 60 k = 1, n
        s = s + a(k) + 2 * b(k) + 3 * c(k)
 60   continue
      print *, 'sum', s
      end
