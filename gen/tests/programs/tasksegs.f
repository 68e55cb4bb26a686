C     Levels of independent calls, each call on a worker that sends its
C     array back: two, three and five tasks returning arrays of every
C     type just below, at and above the size from which an item travels
C     as a message of its own (32 KiB: 8191 and 8192 REAL elements).
C     The worker holds such arrays in the frame of its level routine,
C     which the compiler may free before the routine's last call sends
C     them; every value the master gets back must be the worker's own.
C zarn-levels: 3
      program tasksg
      integer n1, n2, n4
      parameter (n1 = 8191, n2 = 8192, n4 = 4096)
      real r1(n1), r2(n2)
      integer i1(n2)
      double precision d1(n4), d2(n2)
      complex c1(n4), c2(n1)
      character*4 s1(n2)
      integer i
      do 10 i = 1, n2
        r2(i) = real(mod(i, 13))
        i1(i) = mod(i * 7, 31)
        d2(i) = dble(mod(i * 3, 17))
        s1(i) = 'a' // char(48 + mod(i, 10)) // 'z' //
     &    char(65 + mod(i, 26))
 10   continue
      do 12 i = 1, n1
        r1(i) = r2(i) + 1
        c2(i) = cmplx(real(mod(i, 5)), real(mod(i, 3)))
 12   continue
      do 14 i = 1, n4
        d1(i) = d2(i) * 2
        c1(i) = cmplx(r2(i), r1(i))
 14   continue
C     Two tasks.
      call workr(r1, n1)
      call workr(r2, n2)
      call report(r1, n1, r2, n2, i1, n2, d1, n4, d2, n2, c1, n4,
     &  c2, n1, s1, n2)
C     Three tasks.
      call worki(i1, n2)
      call workd(d2, n2)
      call workc(c2, n1)
      call report(r1, n1, r2, n2, i1, n2, d1, n4, d2, n2, c1, n4,
     &  c2, n1, s1, n2)
C     Five tasks.
      call works(s1, n2)
      call workd(d1, n4)
      call workc(c1, n4)
      call workr(r1, n1)
      call worki(i1, n2)
      call report(r1, n1, r2, n2, i1, n2, d1, n4, d2, n2, c1, n4,
     &  c2, n1, s1, n2)
      end

      subroutine workr(x, n)
      integer n, i, k
      real x(n), t
      t = 0
      do 20 i = 1, n
        do 19 k = 1, 20
          t = 0.5 * t + sqrt(abs(x(i)) + real(k))
 19     continue
        x(i) = 2 * x(i) + 1 + t * 0
 20   continue
      end

      subroutine worki(x, n)
      integer n, i, k, x(n)
      real t
      t = 0
      do 20 i = 1, n
        do 19 k = 1, 20
          t = 0.5 * t + sqrt(real(abs(x(i)) + k))
 19     continue
        x(i) = 3 * x(i) - 5 + int(t * 0)
 20   continue
      end

      subroutine workd(x, n)
      integer n, i, k
      double precision x(n), t
      t = 0
      do 20 i = 1, n
        do 19 k = 1, 20
          t = 0.5d0 * t + sqrt(abs(x(i)) + dble(k))
 19     continue
        x(i) = 2 * x(i) - 3 + t * 0
 20   continue
      end

      subroutine workc(x, n)
      integer n, i, k
      complex x(n)
      real t
      t = 0
      do 20 i = 1, n
        do 19 k = 1, 20
          t = 0.5 * t + sqrt(abs(x(i)) + real(k))
 19     continue
        x(i) = x(i) * (0.0, 1.0) + (2.0, -1.0) + t * 0
 20   continue
      end

      subroutine works(x, n)
      integer n, i, k
      character*4 x(n), c
      real t
      t = 0
      do 20 i = 1, n
        do 19 k = 1, 20
          t = 0.5 * t + sqrt(real(ichar(x(i)(2:2)) + k))
 19     continue
        c = x(i)
        x(i) = c(4:4) // c(3:3) // c(2:2) // char(ichar(c(1:1)) + 1)
 20   continue
      end

C     Checksums of every array, exact in every order of summation.
      subroutine report(r1, n1, r2, n2, i1, m1, d1, k1, d2, k2, c1, l1,
     &  c2, l2, s1, j1)
      integer n1, n2, m1, k1, k2, l1, l2, j1, i, is
      real r1(n1), r2(n2)
      integer i1(m1)
      double precision d1(k1), d2(k2), s
      complex c1(l1), c2(l2)
      character*4 s1(j1)
      s = 0
      do 30 i = 1, n1
        s = s + r1(i) * mod(i, 7)
 30   continue
      print '(a, f20.1)', ' r1', s
      s = 0
      do 31 i = 1, n2
        s = s + r2(i) * mod(i, 7)
 31   continue
      print '(a, f20.1)', ' r2', s
      is = 0
      do 32 i = 1, m1
        is = is + i1(i) * mod(i, 7)
 32   continue
      print '(a, i20)', ' i1', is
      s = 0
      do 33 i = 1, k1
        s = s + d1(i) * mod(i, 7)
 33   continue
      print '(a, f20.1)', ' d1', s
      s = 0
      do 34 i = 1, k2
        s = s + d2(i) * mod(i, 7)
 34   continue
      print '(a, f20.1)', ' d2', s
      s = 0
      do 35 i = 1, l1
        s = s + real(c1(i)) * mod(i, 7) + aimag(c1(i)) * mod(i, 5)
 35   continue
      print '(a, f20.1)', ' c1', s
      s = 0
      do 36 i = 1, l2
        s = s + real(c2(i)) * mod(i, 7) + aimag(c2(i)) * mod(i, 5)
 36   continue
      print '(a, f20.1)', ' c2', s
      is = 0
      do 37 i = 1, j1
        is = is + ichar(s1(i)(1:1)) * mod(i, 7) + ichar(s1(i)(4:4))
 37   continue
      print '(a, i20, 1x, a, 1x, a)', ' s1', is, s1(1), s1(j1)
      end
