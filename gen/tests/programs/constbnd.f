c     A dummy with a constant declared bound whose loop runs to a name:
c     SCALE declares X(10) and Y(200) and runs J from 1 to M, where M is
c     150 from a COMMON block (SCALE) or an argument (SCALEA), and the
c     callers pass arrays of 200. Nothing tells that M stays within 10:
c     a FLOW worker holds X in 10 elements (the receive of X(J) once
c     landed on Y), so those loops stay sequential there with warning 47
c     naming X and its line. The DYNAMIC workers hold the callers' arrays
c     and split them. INSIDE declares constant bounds its loop provably
c     stays within, and its loop is split in both models. The caller
c     fills and sums its arrays by recurrences, so that the routines'
c     loops are the ones a model could split.
      program constbnd
      integer n, i, m
      parameter (n = 200)
      double precision a(n), b(n), c(n), e(300), f(300), s
      common /sz/ m
      m = 150
      a(1) = 1.0d0
      b(1) = 2.0d0
      c(1) = 3.0d0
      do 10 i = 2, n
         a(i) = dble(mod(int(a(i-1))*7 + i, 11))
         b(i) = dble(mod(int(b(i-1))*3 + i, 5))
         c(i) = dble(mod(int(c(i-1))*5 + i, 9))
 10   continue
      e(1) = 4.0d0
      f(1) = 5.0d0
      do 15 i = 2, 300
         e(i) = dble(mod(int(e(i-1))*11 + i, 7))
         f(i) = dble(mod(int(f(i-1))*13 + i, 3))
 15   continue
      call scale(a, b)
      call scalea(c, a, m)
      call inside(e, f)
      s = 0.0d0
      do 20 i = 1, n
         s = dmod(s*3.0d0 + a(i)*dble(i) + c(i)*dble(2*i), 1000003.0d0)
 20   continue
      do 25 i = 1, 300
         s = dmod(s*3.0d0 + e(i)*dble(3*i), 1000003.0d0)
 25   continue
      print '(a, f20.1)', ' SUM ', s
      end

      subroutine scale(x, y)
      integer m, j, k, q
      double precision x(10), y(200)
      common /sz/ m
      do 30 j = 1, m
         q = j
         do 25 k = 1, 400
            q = mod(q*7 + k, 13)
 25      continue
         x(j) = x(j)*3.0d0 + y(j) + dble(q)
 30   continue
      end

      subroutine scalea(x, y, m)
      integer m, j, k, q
      double precision x(10), y(200)
      do 30 j = 1, m
         q = j
         do 25 k = 1, 400
            q = mod(q*5 + k, 11)
 25      continue
         x(j) = x(j)*3.0d0 + y(j) + dble(q)
 30   continue
      end

      subroutine inside(x, y)
      integer j, k, q
      double precision x(300), y(300)
      do 30 j = 2, 299
         q = j
         do 25 k = 1, 400
            q = mod(q*3 + k, 7)
 25      continue
         x(j) = x(j)*3.0d0 + y(j-1) + y(j+1) + dble(q)
 30   continue
      end
