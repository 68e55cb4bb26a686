C Writes through an induction variable in a loop split into parts. STEP2
C stores X(IX) with IX = IX + 2: every part starts IX at its own first
C value and brings back only the elements it wrote. STRIDE stores
C Y(IY) with IY = IY + INCY, INCY known only at run time (1, 2 and -1,
C starting from the far end as the BLAS do): a part's elements cannot be
C named in advance, so the loop runs as it stands. BEFORE steps IX before
C the store and writes one element past it, Z(IZ+1); DOWN steps IY
C downwards by 1 after the store.
      program indwrite
      integer n
      parameter (n = 24)
      double precision v(n), x(2 * n + 1), y(2 * n + 1), z(2 * n + 3)
      integer i, incy
      do 10 i = 1, n
        v(i) = dble(mod(7 * i, 11)) - 5
 10   continue
      call step2(v, x, n)
      print '(7f9.3)', x
      do 20 incy = -1, 2
        if (incy .ne. 0) then
          call stride(v, y, n, incy)
          print '(i3 / (7f9.3))', incy, y
        end if
 20   continue
      call before(v, z, n)
      print '(7f9.3)', z
      call down(v, y, n)
      print '(7f9.3)', y
      end

      subroutine step2(v, x, n)
      integer n, i, ix, k
      double precision v(n), x(2 * n + 1), s
      do 5 i = 1, 2 * n + 1
        x(i) = 0
  5   continue
      ix = 1
      do 10 i = 1, n
        s = 0
        do 8 k = 1, 200
          s = s + sqrt(dble(k + i))
  8     continue
        x(ix) = v(i) + s
        ix = ix + 2
 10   continue
      x(2 * n + 1) = ix
      end

      subroutine stride(v, y, n, incy)
      integer n, incy, i, iy, k
      double precision v(n), y(2 * n + 1), s
      do 5 i = 1, 2 * n + 1
        y(i) = 0
  5   continue
      iy = 1
      if (incy .lt. 0) iy = 1 - (n - 1) * incy
      do 10 i = 1, n
        s = 0
        do 8 k = 1, 200
          s = s + sqrt(dble(k + i))
  8     continue
        y(iy) = v(i) + s
        iy = iy + incy
 10   continue
      end

      subroutine before(v, z, n)
      integer n, i, iz, k
      double precision v(n), z(2 * n + 3), s
      do 5 i = 1, 2 * n + 3
        z(i) = -1
  5   continue
      iz = 1
      do 10 i = 1, n
        s = 0
        do 8 k = 1, 200
          s = s + sqrt(dble(k + i))
  8     continue
        iz = iz + 2
        z(iz + 1) = v(i) + s
 10   continue
      end

      subroutine down(v, y, n)
      integer n, i, iy, k
      double precision v(n), y(2 * n + 1), s
      do 5 i = 1, 2 * n + 1
        y(i) = -1
  5   continue
      iy = n + 1
      do 10 i = 1, n
        s = 0
        do 8 k = 1, 200
          s = s + sqrt(dble(k + i))
  8     continue
        y(iy) = v(i) - s
        iy = iy - 1
 10   continue
      end
