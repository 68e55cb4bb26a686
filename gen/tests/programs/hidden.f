C Locals named like intrinsics that the generated code calls (sign for
C loop splitting, max for the number of parts): the routine that holds
C them stays sequential; the other one runs in parallel.
      program hidden
      integer n
      parameter (n = 300)
      double precision a(n), b(n)
      integer i
      do 10 i = 1, n
        a(i) = dble(i) / 11
 10   continue
      call plain(a, b, n)
      print '(3f20.8)', b(1), b(n / 2), b(n)
      call hides(a, b, n)
      print '(3f20.8)', b(1), b(n / 2), b(n)
      end

      subroutine plain(a, b, n)
      integer n, i, k
      double precision a(n), b(n)
      do 20 i = 1, n
        b(i) = 0
        do 25 k = 1, 300
          b(i) = b(i) + sqrt(a(i) + dble(k))
 25     continue
 20   continue
      end

      subroutine hides(a, b, n)
      integer n, i, k
      double precision a(n), b(n), max, sign
      max = 2
      sign = -1
      do 30 i = 1, n
        b(i) = 0
        do 35 k = 1, 300
          b(i) = b(i) + sign * max * cos(a(i) + dble(k))
 35     continue
 30   continue
      end
