c     An outer loop whose every iteration rewrites a whole array with
c     values that depend on the iteration: only the last iteration's
c     values survive. In the DYNAMIC model the master gets the array from
c     the last part and must then broadcast it whole, or the workers keep
c     the values of their own parts and the split sum after it adds them.
      program lastk
      integer n
      parameter (n = 20000)
      double precision a(n), b(n), s
      integer i, k
      do 5 i = 1, n
         a(i) = dble(i)
    5 continue
      do 20 k = 1, 20
      do 10 i = 1, n
         b(i) = sqrt(a(i)) * k + sin(a(i)) * cos(a(i)) + exp(-a(i))
   10 continue
   20 continue
      s = 0.0d0
      do 30 i = 1, n
         s = s + b(i)
   30 continue
      write (*, '(a, 3e24.15)') ' b', b(1), b(n / 2), b(n)
      write (*, '(a, f16.3)') ' sum', s
      end
