c     An outer loop whose every iteration rewrites a whole array: the
c     array leaves the loop from its last part only, and must arrive
c     whole (its section's overlap is its whole extent, which must not
c     cut the last part's transfer down to nothing).
      program rewrite
      integer n
      parameter (n = 200000)
      double precision a(n), b(n), s
      integer i, k
      do 5 i = 1, n
         a(i) = dble(i)
    5 continue
      do 20 k = 1, 20
      do 10 i = 1, n
         b(i) = sqrt(a(i)) * 2.0d0 + sin(a(i)) * cos(a(i)) + exp(-a(i))
   10 continue
   20 continue
      s = 0.0d0
      do 30 i = 1, n
         s = s + b(i)
   30 continue
      write (*, '(a, 3e24.15)') ' b', b(1), b(n / 2), b(n)
      write (*, '(a, f16.3)') ' sum', s
      end
