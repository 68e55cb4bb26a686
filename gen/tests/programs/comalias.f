C zarn-levels: 1
C     A COMMON array passed to a routine that also reaches it through
C     the block: the dummy and the COMMON name are one storage, so
C     X(J+1) = C(J) + Q carries a value from each iteration to the next.
C     CP writes the dummy and reads the block, CQ writes the block and
C     reads the dummy, CR is passed C(2) and CS reaches the block only
C     through the function it calls. Each loop must stay in order; the
C     sums after each call show the order was kept. NEXT is passed a
C     local array and reaches nothing else: its loop is split, as is the
C     loop that sets the arrays.
      program comal
      integer n
      parameter (n = 2000)
      integer c(n + 1), q, d(n + 1), i, k(4), isum
      common /blk/ c, q
      q = 3
      do 10 i = 1, n + 1
         c(i) = mod(i * 7, 13)
         d(i) = mod(i * 5, 11)
   10 continue
      call next(d)
      c(1) = d(5)
      call cp(c)
      k(1) = isum(c, n + 1)
      call cq(c)
      k(2) = isum(c, n + 1)
      call cr(c(2))
      k(3) = isum(c, n + 1)
      call cs(c)
      k(4) = isum(c, n + 1)
      print '(a, 5i12)', ' SUMS', k, isum(d, n + 1)
      end

      integer function isum(x, m)
      integer m, x(m), i
      isum = 0
      do 10 i = 1, m
         isum = mod(isum * 3 + x(i), 1000003)
   10 continue
      end

      integer function heavy(j, v)
      integer j, v, k
      heavy = v
      do 10 k = 1, 300
         heavy = mod(heavy * 7 + k + j, 1009)
   10 continue
      end

      subroutine cp(x)
      integer x(2001), c(2001), q, j, heavy
      common /blk/ c, q
      do 10 j = 1, 2000
         x(j + 1) = heavy(j, c(j) + q)
   10 continue
      end

      subroutine cq(x)
      integer x(2001), c(2001), q, j, heavy
      common /blk/ c, q
      do 10 j = 1, 2000
         c(j + 1) = heavy(2 * j, x(j) + q)
   10 continue
      end

      subroutine cr(x)
      integer x(2000), c(2001), q, j, heavy
      common /blk/ c, q
      do 10 j = 1, 2000
         x(j) = heavy(3 * j, c(j) + q)
   10 continue
      end

      subroutine cs(x)
      integer x(2001), j, heavy, getc
      do 10 j = 1, 2000
         x(j + 1) = heavy(4 * j, getc(j))
   10 continue
      end

      integer function getc(j)
      integer j, c(2001), q
      common /blk/ c, q
      getc = c(j) + q
      end

      subroutine next(x)
      integer x(2001), j, heavy
      do 10 j = 1, 2000
         x(j) = heavy(5 * j, x(j))
   10 continue
      end
