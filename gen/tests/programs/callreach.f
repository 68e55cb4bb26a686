C zarn-levels: 2
c     A caller's loop around calls of routines that read their dummy
c     one element before its first declared element and one past its
c     last, where the caller's array goes on: ROWS declares C(100) and
c     reads C(J-1) and C(J+1) for J from 1 to its argument N, FIXED
c     does the same for J from 1 to 100. The routines' own loops carry
c     a running sum and stay sequential; the caller's loops over K are
c     split, and their parts must move C(0) to C(101), as the calls
c     reach it: the callee's summary once gave the section as the
c     declared C(1) to C(100), and the workers summed values they never
c     received. All values are small integers, so any difference is
c     wrong.
      program callreach
      integer n, m
      parameter (n = 100, m = 24)
      integer c(0:n+1), r(n, m), i, k, s
      do 10 i = 0, n + 1
         c(i) = mod(i*7, 13) + 1
 10   continue
      do 20 k = 1, m
         call rows(c(1), r(1, k), k, n)
 20   continue
      s = 0
      do 30 k = 1, m
         do 30 i = 1, n
            s = s + r(i, k)*mod(i + k, 5)
 30   continue
      print '(a, i12)', ' ROWS  ', s
      do 40 k = 1, m
         call fixed(c(1), r(1, k), k)
 40   continue
      s = 0
      do 50 k = 1, m
         do 50 i = 1, n
            s = s + r(i, k)*mod(i + 2*k, 7)
 50   continue
      print '(a, i12)', ' FIXED ', s
      end

      subroutine rows(c, r, k, n)
      integer n, k, j, q, i, t
      integer c(100), r(n)
      t = 0
      do 20 j = 1, n
         q = j + k
         do 15 i = 1, 200
            q = mod(q*7 + i, 13)
 15      continue
         t = t + c(j+1) - c(j-1) + q
         r(j) = t
 20   continue
      end

      subroutine fixed(c, r, k)
      integer k, j, q, i, t
      integer c(100), r(100)
      t = 0
      do 20 j = 1, 100
         q = j*k
         do 15 i = 1, 200
            q = mod(q*5 + i, 11)
 15      continue
         t = t + c(j+1)*k - c(j-1) + q
         r(j) = t
 20   continue
      end
