c     Arrays written only under a condition inside parallel loops: the
c     elements a worker leaves alone must keep the values they had before
c     the loop. Each array gets meaningful values first (some of them from
c     an earlier parallel loop), then a loop writes only some elements: a
c     logical IF, one branch of a block IF, a jump over the assignment,
c     a subroutine that may write its argument, a 2-D section. Last, a
c     scalar assigned in one branch: its value after the loop comes from
c     an early iteration, so that loop must stay sequential.
      program unwritten
      integer n, m, i, j, k, t
      parameter (n = 3000, m = 7)
      double precision a(n), b(n), c(n), e(n), d(m,n), f(n), w
      integer ib(n)
      do 10 i = 1, n
         w = 0.0d0
         do 5 k = 1, 100
            w = w + aint(sqrt(dble(i*k)))
  5      continue
         a(i) = w
         b(i) = dble(i)
         c(i) = dble(2*i)
         e(i) = dble(3*i)
         ib(i) = -i
         do 8 j = 1, m
            d(j,i) = dble(i+j)
  8      continue
 10   continue
      do 20 i = 1, n
         w = 0.0d0
         do 15 k = 1, 100
            w = w + aint(sqrt(dble(i+k)))
 15      continue
         if (mod(i, 3) .eq. 0) b(i) = w
         if (mod(i, 5) .eq. 1) then
            c(i) = w + 1.0d0
         else
            e(i) = w - 1.0d0
         end if
         if (mod(i, 4) .ne. 2) goto 20
         ib(i) = i
 20   continue
      do 40 i = 1, n
         call setd(d, m, i, a(i))
 40   continue
      w = 0.0d0
      do 50 i = 1, n
         w = w + dble(mod(i,13))*(b(i) + 3*c(i) + 5*e(i) + 7*ib(i))
         do 45 j = 1, m
            w = w + dble(j)*d(j,i)
 45      continue
 50   continue
      print '(f24.1)', w
      print '(4f16.1)', b(n-3), c(n-3), e(n-3), dble(ib(n-3))
      t = -1
      do 70 i = 1, n
         w = 0.0d0
         do 65 k = 1, 100
            w = w + aint(sqrt(dble(i*k + 1)))
 65      continue
         f(i) = w
         if (i .lt. 100) then
            t = i
         end if
 70   continue
      print '(i6, f16.1)', t, f(n)
      end
      subroutine setd(d, m, i, x)
      integer m, i, j, k
      double precision d(m,*), x, w
      do 30 j = 1, m
         w = 0.0d0
         do 25 k = 1, 20
            w = w + aint(sqrt(x + dble(j*k)))
 25      continue
         if (mod(i + j, 4) .eq. 0) d(j,i) = w
 30   continue
      end
