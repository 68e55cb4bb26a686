C Dummy arrays declared with a last bound of 1, the old way of saying
C "any size" (Y(1), A(LDA,1)): the loops over them run in parallel and
C move the elements the caller's arrays really have.
      subroutine smooth(m, n, a, lda, y)
      integer m, n, lda, i, j, k
      double precision a(lda,1), y(1), t
      do 20 j = 1, n
        t = 0
        do 10 i = 1, m
          do 5 k = 1, 40
            t = t + sqrt(a(i,j) + dble(k))
 5        continue
 10     continue
        y(j) = t
 20   continue
      end

      program anysz
      integer lda, m, n, i, j
      parameter (lda = 60, m = 50, n = 300)
      double precision a(lda,n), y(n), s
      do 40 j = 1, n
        do 30 i = 1, lda
          a(i,j) = dble(i + 2 * j) / 7
 30     continue
 40   continue
      call smooth(m, n, a, lda, y)
      s = 0
      do 50 j = 1, n
        s = s + y(j)
 50   continue
      print '(3f20.6)', y(1), y(n), s
      end
