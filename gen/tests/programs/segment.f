c     Two independent calls run side by side: the arguments they move
c     are array sections of a call, not of a loop.
      program segment
      integer n, i, j
      parameter (n = 200)
      double precision a(n,n), b(n), s
      do 20 j = 1, n
         b(j) = dble(j)
         do 10 i = 1, n
            a(i,j) = dble(i + j)
 10      continue
 20   continue
      call work(n, n, a, n)
      call work(1, n, b, 1)
      s = 0
      do 40 j = 1, n
         s = s + b(j)
         do 30 i = 1, n
            s = s + a(i,j)
 30      continue
 40   continue
      print '(f20.6)', s
      end

      subroutine work(m, n, a, lda)
      integer m, n, lda, i, j, k
      double precision a(lda,*), t
      t = 0
      do 20 j = 1, n
         do 10 i = 1, m
            do 5 k = 1, 50
               t = 0.5d0*t + sqrt(a(i,j) + dble(k))
  5         continue
            a(i,j) = t
 10      continue
 20   continue
      end
