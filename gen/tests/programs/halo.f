C zarn-fflags: -fcheck=bounds
c     A stencil over a local array of the main program whose neighbours
c     are read only inside it (the first and last points are guarded):
c     the section the analysis takes from the loop reaches one element
c     past each end, and no transfer may touch those elements, which are
c     not the array's (built with bounds checks, the run stops if one
c     does). Then the same over a smaller part of a larger array, whose
c     neighbours past the part must arrive.
      program halo
      integer n, m, i, k
      parameter (n = 4000, m = 6000)
      double precision x(n), g(n), y(m), h(m), s, w
      do 10 i = 1, n
         x(i) = dble(mod(i*7, 13))
 10   continue
      do 20 i = 1, n
         w = 0.0d0
         do 15 k = 1, 300
            w = w + sqrt(dble(i + k))
 15      continue
         g(i) = 2.0d0*x(i) + 1.0d-6*w
         if (i .lt. n) g(i) = g(i) - x(i+1)
         if (i .gt. 1) g(i) = g(i) - x(i-1)
 20   continue
      s = 0.0d0
      do 30 i = 1, n
         s = s + g(i)*i
 30   continue
      print '(f24.6)', s
      do 40 i = 1, m
         y(i) = dble(mod(i*5, 11))
 40   continue
      do 50 i = 2, n
         w = 0.0d0
         do 45 k = 1, 300
            w = w + sqrt(dble(i + k))
 45      continue
         h(i) = 2.0d0*y(i) - y(i+1) - y(i-1) + 1.0d-6*w
 50   continue
      s = 0.0d0
      do 60 i = 2, n
         s = s + h(i)*i
 60   continue
      print '(f24.6)', s
      end
