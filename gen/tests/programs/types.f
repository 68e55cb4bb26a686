C Arrays of several types written by one parallel loop: REAL, INTEGER,
C LOGICAL, COMPLEX, INTEGER*2 and DOUBLE PRECISION.
      program types
      integer n
      parameter (n = 250)
      real r(n)
      integer iv(n)
      logical odd(n)
      complex z(n)
      integer*2 short(n)
      double precision d(n), acc
      integer i, k, nodd
      do 10 i = 1, n
        acc = 0
        do 15 k = 1, 300
          acc = acc + sqrt(dble(i) + dble(k) / 7)
 15     continue
        d(i) = acc
        r(i) = real(acc) / 3
        iv(i) = int(acc)
        odd(i) = mod(iv(i), 2) .eq. 1
        z(i) = cmplx(r(i), -r(i) / 2)
        short(i) = int(mod(iv(i), 1000), 2)
 10   continue
      nodd = 0
      do 20 i = 1, n
        if (odd(i)) nodd = nodd + 1
 20   continue
      print '(f20.8, f14.4, i8, l3, i6)', d(n), r(n), iv(n), odd(n),
     &  short(n)
      print '(2f14.4, i6, i6)', z(7), nodd, short(1)
      end
