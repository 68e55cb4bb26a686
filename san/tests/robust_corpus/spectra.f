* SPECTRA.F -- COMPLEX ARITHMETIC, EQUIVALENCE, DATA WITH IMPLIED DO,
*              PROCEDURE DUMMIES AND A LONG CONTINUATION CHAIN.
      program spectra
      implicit double precision (a-h, o-z)
      parameter (n = 8, nh = n/2, pi = 3.14159265358979d0)
      parameter (twopi = 2.0d0*pi)
      complex*16 c(n), w
      complex z(4)
      double precision re(n), tab(3,3)
      real buf(16)
      integer ibuf(16)
      logical flags(4)
      character*6 names(3)
      equivalence (buf(1), ibuf(1)), (re(1), tab(1,1))
      common /cfft/ nfft, scale
      common /names/ names
      intrinsic dsin, dcos
      external square
      data ((tab(i,j), i = 1, 3), j = 1, 3) / 9*0.0d0 /
      data flags / .true., 3*.false. /
      data names / 'ALPHA ', 'BETA  ', 'GAMMA ' /
      data z / (1.0, 0.0), (0.0, 1.0), 2*(0.5, -0.5) /
      nfft = n
      scale = 1.0d0/dble(n)
      do 10 k = 1, n
   10 c(k) = dcmplx(dsin(twopi*dble(k-1)/dble(n)), 0.0d0)
      call dft(c, n)
      do 20 k = 1, nh
         re(k) = cdabs(c(k))*scale
   20 if (re(k) .lt. 1.0d-12) re(k) = 0.0d0
      total = qsum(dsin, 0.0d0, pi, 16) +
     1        qsum(dcos, 0.0d0, pi, 16) +
     2        qsum(square, 0.0d0, 1.0d0, 16) +
     3        dble(real(z(1))) + dble(aimag(z(2))) +
     4        dble(cabs(z(3))) -
     5        dmax1(0.0d0, -1.0d0) +
     6        dmin1(1.0d0, 2.0d0, 3.0d0) +
     7        dsign(1.0d0, -2.0d0) +
     8        dmod(7.0d0, 4.0d0) +
     9        dble(iabs(-3) + max0(1, 2) + min0(4, 5))
      w = dconjg(c(2))
      write (6, 100) (k, re(k), k = 1, nh)
      write (6, 110) total, dreal(w)
      write (6, 120) names(2)(1:4), flags
  100 format (4(1x, 'K=', i2, 1x, f8.4 : /))
  110 format (' TOTAL ', f10.4, ' W ', e12.4)
  120 format (1x, a4, 2x, 4l2, 2(/, 1x, 5hDONE.))
      end

      subroutine dft(c, n)
      complex*16 c(n), s(64), t
      integer n, k, j
      double precision ang
      do 20 k = 1, n
         t = (0.0d0, 0.0d0)
         do 10 j = 1, n
            ang = -2.0d0*3.14159265358979d0*dble((j-1)*(k-1))/dble(n)
            t = t + c(j)*dcmplx(dcos(ang), dsin(ang))
   10    continue
   20 s(k) = t
      do 30 k = 1, n
   30 c(k) = s(k)
      return
      end

      double precision function qsum(f, a, b, m)
      double precision f, a, b, h, x
      external f
      integer m, i
      h = (b - a)/dble(m)
      qsum = 0.5d0*(f(a) + f(b))
      do 10 i = 1, m - 1
         x = a + dble(i)*h
         qsum = qsum + f(x)        ! interior points
   10 continue
      qsum = qsum*h
      end

      double precision function square(x)
      double precision x
      square = x*x
      end
