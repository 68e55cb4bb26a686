c     ODD is called by the MASTER's code first, then inside the loop the
c     workers run: the worker program needs ODD's own callee ISODD too.
      program callees
      integer n, i, k
      parameter (n = 2000)
      double precision a(n), s
      logical odd
      if (odd(n)) print *, 'odd'
      do 10 i = 1, n
         a(i) = 0
         do 5 k = 1, 300
            if (odd(i + k)) a(i) = a(i) + sqrt(dble(i + k))
  5      continue
 10   continue
      s = 0
      do 20 i = 1, n
         s = s + a(i)
 20   continue
      print '(f20.6)', s
      end

      logical function odd(k)
      integer k
      logical isodd
      odd = isodd(k)
      end

      logical function isodd(k)
      integer k
      isodd = mod(k, 2) .eq. 1
      end
