C Columns of a COMPLEX matrix handed one by one to a routine that sees
C each as a REAL vector of twice the length.
      program cplxreal
      integer n, m, i, j
      parameter (n = 500, m = 40)
      complex z(n, m)
      double precision s
      do 10 j = 1, m
        do 10 i = 1, n
          z(i, j) = cmplx(real(i + j), real(n - i))
 10   continue
      do 20 j = 1, m
        call smooth(z(1, j), 2 * n)
 20   continue
      s = 0
      do 30 j = 1, m
        do 30 i = 1, n
          s = s + dble(real(z(i, j))) - dble(aimag(z(i, j)))
 30   continue
      print '(f20.4)', s
      print '(2f14.4)', z(1, 1), z(n, m)
      end

      subroutine smooth(x, k)
      integer k, i, l
      real x(k)
      do 10 i = 1, k
        do 5 l = 1, 200
          x(i) = x(i) * 0.999 + sqrt(real(l)) * 1.0e-4
  5     continue
 10   continue
      end
