c     Functions whose result a split loop sums: the workers' copy of each
c     function is a subroutine, so the result must be declared there with
c     the type the function gives it, whether the FUNCTION line, a later
c     type statement or an IMPLICIT statement gives it.
c zarn-sequential: dynamic 3525 each function is referenced in a PRINT
c     statement, and the dynamic model runs I/O and what it calls on the
c     master alone.
      program results
      integer n, i, tally
      parameter (n = 1500)
      double precision a(n), total, wsum, xsum
      character*6 label
      do 10 i = 1, n
         a(i) = sqrt(dble(i))
 10   continue
      print '(f20.6)', total(n, a)
      print '(i12)', tally(n)
      print '(f20.6)', wsum(n, a)
      print '(f20.6)', xsum(n, a)
      print '(a)', label(n, a)
      end

      double precision function total(n, a)
      integer n, i, k
      double precision a(n)
      total = 0
      do 10 i = 1, n
         do 5 k = 1, 300
            total = total + a(i) / dble(k)
  5      continue
 10   continue
      end

      integer function tally(n)
      integer n, i, k
      tally = 0
      do 10 i = 1, n
         do 5 k = 1, 300
            tally = tally + mod(i * k, 7)
  5      continue
 10   continue
      end

      function wsum(n, a)
      integer n, i, k
      double precision a(n), wsum
      wsum = 0
      do 10 i = 1, n
         do 5 k = 1, 300
            wsum = wsum + a(i) * sqrt(dble(k))
  5      continue
 10   continue
      end

      function xsum(n, a)
      implicit double precision (a-h, o-z)
      integer n, i, k
      dimension a(n)
      xsum = 0
      do 10 i = 1, n
         do 5 k = 1, 300
            xsum = xsum + sqrt(a(i) + dble(k))
  5      continue
 10   continue
      end

      character*6 function label(n, a)
      integer n, i, k
      double precision a(n), b(1500)
      do 10 i = 1, n
         b(i) = 0
         do 5 k = 1, 300
            b(i) = b(i) + sqrt(a(i) * dble(k))
  5      continue
 10   continue
      label = 'small '
      if (b(n) .gt. 1000) label = 'large '
      end
