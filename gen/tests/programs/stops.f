C STOP: in a subroutine, after parallel work, with lines printed before
C it and none after it.
      program stops
      integer n
      parameter (n = 300)
      double precision a(n)
      integer i, k
      do 10 i = 1, n
        a(i) = 0
        do 15 k = 1, 300
          a(i) = a(i) + sqrt(dble(i * k))
 15     continue
 10   continue
      print '(2f20.6)', a(1), a(n)
      call check(a, n)
      print *, 'not reached'
      end

      subroutine check(a, n)
      integer n, i, k
      double precision a(n), b(300)
      do 20 i = 1, 300
        b(i) = 0
        do 25 k = 1, 300
          b(i) = b(i) + a(i) / dble(k)
 25     continue
 20   continue
      print '(f20.6)', b(300)
      if (b(1) .gt. 0) stop
      print *, 'not reached either'
      end
