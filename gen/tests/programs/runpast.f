c     Routines that read a dummy and write it under a condition, in a
c     loop that runs to a length its declared bound does not bound: Y(LY)
c     run to M from a COMMON block (UPDC), to an expression of another
c     argument (UPDE), to a named constant (UPDP) and to a local computed
c     from an argument (UPDL). Each
c     caller passes an array of LY elements, the condition holds only
c     there, and the array is followed in its COMMON block by another (B)
c     that the routine never names: the elements past LY are never touched
c     by the sequential program. Moved whole, the section of Y a part
c     sends back lands on B (in the FLOW model the worker's slot for Y
c     holds LY elements, and the rest of what it received lands on its
c     other arrays), so those loops stay sequential with warning 47 naming
c     Y. Z, which the loop writes whole, is the caller's own array: were it
c     B, the two dummies would share a block and the loops be kept in
c     order for that alone.
c     The neighbours keep their parallel loops: INSIDE runs Y(LY) to
c     LY - 1, an end that compares with the bound, READS only reads Y(LY)
c     to M, and WHOLE writes every element of Y(LY) to M.
      program runpast
      integer m, i
      double precision a(10), b(200), c(300), f(200)
      double precision g(150), h(150), s, z(200)
      common /blk/ a, b
      common /sz/ m
      m = 150
      c(1) = 3.0d0
      do 10 i = 2, 300
         c(i) = dble(mod(int(c(i-1))*5 + i, 9))
 10   continue
      do 12 i = 1, 200
         z(i) = 0.0d0
 12   continue
      call fill(a, b)
      call updc(a, 10, c, 300, z, 200)
      call sums(a, b, z)
      call fill(a, b)
      call upde(a, 10, c, 300, z, 200, 75)
      call sums(a, b, z)
      call fill(a, b)
      call updp(a, 10, c, 300, z, 200)
      call sums(a, b, z)
      call fill(a, b)
      call updl(a, 10, c, 300, z, 200)
      call sums(a, b, z)
      call fill(a, b)
      call inside(a, 10, c, 300, z, 200)
      call sums(a, b, z)
      f(1) = 1.0d0
      g(1) = 2.0d0
      do 20 i = 2, 150
         f(i) = dble(mod(int(f(i-1))*7 + i, 11))
         g(i) = dble(mod(int(g(i-1))*3 + i, 5))
 20   continue
      call reads(f, 1, c, 300, h, 150)
      call whole(g, 1, h, 150)
      s = 0.0d0
      do 30 i = 1, 150
         s = dmod(s*3.0d0 + h(i)*dble(i) + g(i)*dble(2*i), 1000003.0d0)
 30   continue
      print '(a, f20.1)', ' READS WHOLE ', s
      end

c     The caller's arrays, filled by recurrences so that its own loops are
c     not the ones a model splits.
      subroutine fill(a, b)
      double precision a(10), b(200)
      integer i
      a(1) = 1.0d0
      b(1) = 2.0d0
      do 10 i = 2, 10
         a(i) = dble(mod(int(a(i-1))*7 + i, 11))
 10   continue
      do 12 i = 2, 200
         b(i) = dble(mod(int(b(i-1))*3 + i, 5))
 12   continue
      end

      subroutine sums(a, b, z)
      double precision a(10), b(200), z(200), s
      integer i
      s = 0.0d0
      do 20 i = 1, 10
         s = dmod(s*3.0d0 + a(i)*dble(i), 1000003.0d0)
 20   continue
      do 22 i = 1, 200
         s = dmod(s*3.0d0 + b(i)*dble(2*i) + z(i), 1000003.0d0)
 22   continue
      print '(a, f20.1)', ' SUM ', s
      end

      subroutine updc(y, ly, w, lw, z, lz)
      integer ly, lw, lz, m, j, k, q
      double precision y(ly), w(lw), z(lz)
      common /sz/ m
      do 30 j = 1, m
         q = j
         do 25 k = 1, 400
            q = mod(q*7 + k, 13)
 25      continue
         if (j .le. ly) y(j) = y(j)*3.0d0 + w(j) + dble(q)
         z(j) = w(j+1) + dble(q)
 30   continue
      end

      subroutine upde(y, ly, w, lw, z, lz, n)
      integer ly, lw, lz, n, j, k, q
      double precision y(ly), w(lw), z(lz)
      do 30 j = 1, 2*n
         q = j
         do 25 k = 1, 400
            q = mod(q*5 + k, 11)
 25      continue
         if (j .le. ly) y(j) = y(j)*3.0d0 + w(j) + dble(q)
         z(j) = w(j+1) + dble(q)
 30   continue
      end

      subroutine updp(y, ly, w, lw, z, lz)
      integer ly, lw, lz, np, j, k, q
      parameter (np = 150)
      double precision y(ly), w(lw), z(lz)
      do 30 j = 1, np
         q = j
         do 25 k = 1, 400
            q = mod(q*3 + k, 7)
 25      continue
         if (j .le. ly) y(j) = y(j)*3.0d0 + w(j) + dble(q)
         z(j) = w(j+1) + dble(q)
 30   continue
      end

      subroutine updl(y, ly, w, lw, z, lz)
      integer ly, lw, lz, mm, j, k, q
      double precision y(ly), w(lw), z(lz)
      mm = lw/2
      do 30 j = 1, mm
         q = j
         do 25 k = 1, 400
            q = mod(q*7 + k, 17)
 25      continue
         if (j .le. ly) y(j) = y(j)*3.0d0 + w(j) + dble(q)
         z(j) = w(j+1) + dble(q)
 30   continue
      end

      subroutine inside(y, ly, w, lw, z, lz)
      integer ly, lw, lz, j, k, q
      double precision y(ly), w(lw), z(lz)
      do 30 j = 1, ly - 1
         q = j
         do 25 k = 1, 4000
            q = mod(q*7 + k, 13)
 25      continue
         if (mod(j, 3) .ne. 0) y(j) = y(j)*3.0d0 + w(j) + dble(q)
         z(j) = w(j+1) + dble(q)
 30   continue
      end

      subroutine reads(y, ly, w, lw, h, lh)
      integer ly, lw, lh, m, j, k, q
      double precision y(ly), w(lw), h(lh)
      common /sz/ m
      do 30 j = 1, m
         q = j
         do 25 k = 1, 400
            q = mod(q*3 + k, 11)
 25      continue
         h(j) = y(j)*3.0d0 + w(j) + dble(q)
 30   continue
      end

      subroutine whole(y, ly, w, lw)
      integer ly, lw, m, j, k, q
      double precision y(ly), w(lw)
      common /sz/ m
      do 30 j = 1, m
         q = j
         do 25 k = 1, 400
            q = mod(q*7 + k, 19)
 25      continue
         y(j) = w(j)*2.0d0 + dble(q)
 30   continue
      end
