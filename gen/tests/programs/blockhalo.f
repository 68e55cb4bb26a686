C zarn-fflags: -fcheck=bounds
c     A stencil over the first array of a COMMON block, reading the point
c     before each one only inside the array (the first point is guarded):
c     the section the analysis takes from the loop starts one element
c     before the array, and so before the block, on every node; no
c     transfer may touch that element (built with bounds checks, the run
c     stops if one does). A two-dimensional array starts the second
c     block, its stencil running down the columns.
      program blkhal
      integer n, m, i, j, k
      parameter (n = 4000, m = 60)
      double precision x(n), g(n), a(m, m), b(m, m), s, w
      common /arrs/ x, g
      common /mats/ a, b
      do 10 i = 1, n
         x(i) = dble(mod(i*7, 13))
 10   continue
      do 20 i = 1, n
         w = 0.0d0
         do 15 k = 1, 300
            w = w + sqrt(dble(i + k))
 15      continue
         g(i) = 2.0d0*x(i) + 1.0d-6*w
         if (i .gt. 1) g(i) = g(i) - x(i-1)
 20   continue
      s = 0.0d0
      do 30 i = 1, n
         s = s + g(i)*i
 30   continue
      print '(f24.6)', s
      do 40 j = 1, m
         do 40 i = 1, m
            a(i, j) = dble(mod(i*5 + j*3, 11))
 40   continue
      do 50 j = 1, m
         w = 0.0d0
         do 45 k = 1, 20000
            w = w + sqrt(dble(j + k))
 45      continue
         do 50 i = 1, m
            b(i, j) = 2.0d0*a(i, j) + 1.0d-6*w
            if (j .gt. 1) b(i, j) = b(i, j) - a(i, j-1)
 50   continue
      s = 0.0d0
      do 60 j = 1, m
         do 60 i = 1, m
            s = s + b(i, j)*(i + j)
 60   continue
      print '(f24.6)', s
      end
