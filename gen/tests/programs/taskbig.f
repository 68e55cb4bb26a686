C     Levels of independent calls as in tasksegs, on arrays of
C     100,000 and 1,000,000 elements of every type: each task sends back
C     an array far above the size from which an item travels as a
C     message of its own, several workers at once. In the FLOW model
C     the loop that fills the arrays is a level too, its parts each
C     returning more than 32 KiB of each array. The program is built so
C     that local arrays of any size live on the stack (as -frecursive
C     and -fopenmp do): the worker's level routine holds those of
C     100,000 elements in its frame, which the compiler may free before
C     the routine's last call sends them back; those of 1,000,000 stay
C     in a COMMON block.
C zarn-fflags: -frecursive
C zarn-levels: 3
      program taskbg
      integer n5, n6
      parameter (n5 = 100000, n6 = 1000000)
      real r5(n5), r6(n6)
      integer i5(n5), i6(n6)
      double precision d5(n5), d6(n6), chkr, chki, chkd, chkc, chks
      complex c5(n5), c6(n6)
      character*4 s5(n5), s6(n6)
      common /big/ r6, i6, d6, c6
      common /bigs/ s6
      integer i
      do 10 i = 1, n6
        r6(i) = real(mod(i, 13))
        i6(i) = mod(i * 7, 31)
        d6(i) = dble(mod(i * 3, 17))
        c6(i) = cmplx(real(mod(i, 5)), real(mod(i, 3)))
        s6(i) = 'a' // char(48 + mod(i, 10)) // 'z' //
     &    char(65 + mod(i, 26))
 10   continue
      do 12 i = 1, n5
        r5(i) = r6(i) + 1
        i5(i) = i6(i) - 2
        d5(i) = d6(i) * 2
        c5(i) = c6(i) + (1.0, 2.0)
        s5(i) = s6(n6 + 1 - i)
 12   continue
C     Two tasks.
      call workr(r6, n6)
      call workd(d5, n5)
      print '(a, 2f20.1)', ' two  ', chkr(r6, n6), chkd(d5, n5)
C     Three tasks.
      call worki(i6, n6)
      call workc(c5, n5)
      call works(s6, n6)
      print '(a, 3f20.1)', ' three', chki(i6, n6), chkc(c5, n5),
     &  chks(s6, n6)
C     Five tasks.
      call workd(d6, n6)
      call workc(c6, n6)
      call workr(r5, n5)
      call worki(i5, n5)
      call works(s5, n5)
      print '(a, 2f20.1)', ' five ', chkd(d6, n6), chkc(c6, n6)
      print '(a, 3f20.1)', ' five ', chkr(r5, n5), chki(i5, n5),
     &  chks(s5, n5)
      print '(8(1x, a))', s5(1), s5(n5), s6(1), s6(n6)
      end

      subroutine workr(x, n)
      integer n, i, k
      real x(n), t
      t = 0
      do 20 i = 1, n
        do 19 k = 1, 4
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
        do 19 k = 1, 4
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
        do 19 k = 1, 4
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
        do 19 k = 1, 4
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
        do 19 k = 1, 4
          t = 0.5 * t + sqrt(real(ichar(x(i)(2:2)) + k))
 19     continue
        c = x(i)
        x(i) = c(4:4) // c(3:3) // c(2:2) // char(ichar(c(1:1)) + 1)
 20   continue
      end

C     Checksums, exact in every order of summation.
      double precision function chkr(x, n)
      integer n, i
      real x(n)
      chkr = 0
      do 30 i = 1, n
        chkr = chkr + x(i) * mod(i, 7)
 30   continue
      end

      double precision function chki(x, n)
      integer n, i, x(n)
      chki = 0
      do 30 i = 1, n
        chki = chki + x(i) * mod(i, 7)
 30   continue
      end

      double precision function chkd(x, n)
      integer n, i
      double precision x(n)
      chkd = 0
      do 30 i = 1, n
        chkd = chkd + x(i) * mod(i, 7)
 30   continue
      end

      double precision function chkc(x, n)
      integer n, i
      complex x(n)
      chkc = 0
      do 30 i = 1, n
        chkc = chkc + real(x(i)) * mod(i, 7) + aimag(x(i)) * mod(i, 5)
 30   continue
      end

      double precision function chks(x, n)
      integer n, i
      character*4 x(n)
      chks = 0
      do 30 i = 1, n
        chks = chks + ichar(x(i)(1:1)) * mod(i, 7) + ichar(x(i)(4:4))
 30   continue
      end
