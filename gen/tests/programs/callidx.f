c     Indexes stepped once an iteration and read in the arguments of a
c     call: a row index that moves down each column (read in a subscript
c     and in the length passed), read after its step and before it. Each
c     worker starts the index where the sequential loop had it. Then the
c     loops that must keep their order: a running sum read in the value
c     passed to a routine, and an index that a routine steps.
      program callidx
      integer m, n
      parameter (m = 300, n = 200)
      double precision a(m, n), b(n), c(n), d(n), e(n), t
      integer i, j, l, k
      do 5 j = 1, n
         do 4 i = 1, m
            a(i, j) = dble(i + 2 * j) / 7
  4      continue
  5   continue
      l = m
      do 10 j = 1, n
         l = l - 1
         call colsum(a(l, j), m - l + 1, b(j))
 10   continue
      k = m - 5
      do 20 j = 1, n
         call colsum(a(k, j), m - k + 1, e(j))
         k = k - 1
 20   continue
      t = 0.0d0
      do 30 j = 1, n
         t = t + b(j)
         call scale(c(j), 2 * t)
 30   continue
      k = 1
      do 40 j = 1, n
         call bump(k)
         call colsum(a(k, j), m - k + 1, d(j))
 40   continue
      print '(i6, i6, 2f22.6)', l, k, b(1), b(n)
      print '(3f22.6)', e(n), c(n), d(n)
      end
      subroutine colsum(x, len, s)
      integer len, i, r
      double precision x(len), s
      s = 0.0d0
      do 50 i = 1, len
         do 45 r = 1, 20
            s = s + sqrt(x(i) + dble(r))
 45      continue
 50   continue
      end
      subroutine scale(y, v)
      double precision y, v
      y = v / 3
      end
      subroutine bump(k)
      integer k
      k = k + 1
      end
