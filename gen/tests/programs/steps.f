C DO loops whose step is not 1: a loop running downwards, a stride of 3
C from the first element and from the second (in another unit, writing
C the same COMMON array), all split into parts.
      program steps
      integer n
      parameter (n = 301)
      double precision a(n), b(n), c(n), s
      common /blk/ c
      integer i, k
      do 10 i = 1, n
        b(i) = dble(i)
 10   continue
      do 20 i = n, 1, -1
        a(i) = 0
        do 25 k = 1, 300
          a(i) = a(i) + sqrt(b(i) + dble(k))
 25     continue
 20   continue
      do 30 i = 1, n, 3
C       every third element from the first; work takes those from the second
        c(i) = 0
        do 35 k = 1, 300
          c(i) = c(i) + cos(a(i) * dble(k))
 35     continue
 30   continue
C     the elements from the second, in another unit
      call work(n)
      s = 0
      do 40 i = 1, n
        s = s + a(i) + c(i)
 40   continue
      print '(f20.6)', s
      print '(3f16.6)', a(1), a(n), c(n)
      end

      subroutine work(n)
      integer n, i, k
      double precision c(301)
      common /blk/ c
      do 50 i = 2, n, 3
        c(i) = 0
        do 55 k = 1, 200
          c(i) = c(i) + sin(dble(i + k))
 55     continue
 50   continue
      end
