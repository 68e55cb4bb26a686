c     A sum into an element of an array, A(I,J), over a split loop: each
c     worker's part comes back as one element, not as the whole array.
c     The outer loops carry values from one element to the next, so only
c     the inner loop is parallel; the sums are whole numbers, exact in
c     any order. The first element starts from the last one, the only
c     element set before the loops: every value read is defined, so the
c     answers never depend on what the memory held.
      program reduction
      integer n, p, i, j, k, l
      parameter (n = 20000, p = 3)
      double precision x(n,p), a(p,p)
      do 20 j = 1, p
         do 10 l = 1, n
            x(l,j) = dble(mod(l + j, 97))
 10      continue
 20   continue
      a(p,p) = 1.0d0
      do 80 j = 1, p
         do 70 i = 1, p
            if (i .eq. 1) then
               a(i,j) = a(p,mod(j+p-2,p)+1) - 1.0d0
            else
               a(i,j) = a(i-1,j) - 1.0d0
            end if
            do 60 l = 1, n
               do 55 k = 1, 200
                  a(i,j) = a(i,j)
     &                   + aint(sqrt(x(l,i)*x(l,j) + dble(l + k)))
 55            continue
 60         continue
 70      continue
 80   continue
      print '(3f22.6)', a
      end
