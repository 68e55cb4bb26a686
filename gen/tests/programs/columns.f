c     Whole columns travel as one block per part when the rows are the
c     array's whole extent, and column by column when they are not (the
c     rows of B below 600 stay as they were); the dummy X is checked
c     against its declared bounds at both ends of the block.
      program columns
      integer m, n, i, j, k
      parameter (m = 600, n = 24)
      double precision a(m, n), b(700, n), s, t
      do 20 j = 1, n
         do 10 i = 1, m
            t = dble(i) / dble(j)
            do 5 k = 1, 30
               t = 0.5d0 * t + sqrt(t + dble(k))
  5         continue
            a(i, j) = t
 10      continue
 20   continue
      call scale(a, m, m, n)
      do 50 j = 1, n
         do 40 i = 1, 700
            if (i .le. m) then
               t = a(i, j)
               do 35 k = 1, 30
                  t = 0.25d0 * t + sqrt(t + dble(j))
 35            continue
               b(i, j) = t
            else
               b(i, j) = -dble(i)
            end if
 40      continue
 50   continue
      call scale(b, 700, m, n)
      s = 0
      do 70 j = 1, n
         do 60 i = 1, m
            s = s + a(i, j) + 0.5d0 * b(i, j)
 60      continue
         s = s + b(650, j)
 70   continue
      print '(f24.6)', s
      end

      subroutine scale(x, ldx, m, n)
      integer ldx, m, n, i, j, k
      double precision x(ldx, n), t
      do 20 j = 1, n
         do 10 i = 1, m
            t = x(i, j)
            do 5 k = 1, 30
               t = 0.5d0 * t + sqrt(abs(t) + dble(k))
  5         continue
            x(i, j) = t
 10      continue
 20   continue
      end
