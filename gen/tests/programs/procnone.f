c     Dummy procedures under IMPLICIT NONE, where SUB has no type and H has
c     one. OUTER calls SUB after its parallel loop: no worker routine may
c     take SUB as data (declared with no type, it would not compile).
c     INNER's loop 20 calls H: that level stays on the master (warning 43),
c     and loop 10 of the same routine still runs on the workers.
c zarn-levels: 2
      program procnone
      implicit none
      integer n
      parameter (n = 3000)
      double precision a(n), b(n), c(n), s
      double precision wave
      external bump, wave
      call outer(bump, c, n, s)
      call inner(wave, a, b, n)
      print '(4f20.8)', a(1), a(n), b(7), b(n)
      print '(2f20.8)', c(n), s
      end

      subroutine outer(sub, c, n, s)
      implicit none
      integer n, i, k
      double precision c(n), s
      external sub
      do 10 i = 1, n
         c(i) = 0
         do 5 k = 1, 300
            c(i) = c(i) + sqrt(dble(i * k))
  5      continue
 10   continue
      s = 0
      do 20 i = 1, 3
         call sub(s, c(i))
 20   continue
      end

      subroutine inner(h, a, b, n)
      implicit none
      integer n, i, k
      double precision a(n), b(n), h
      external h
      do 10 i = 1, n
         a(i) = 0
         do 5 k = 1, 300
            a(i) = a(i) + sin(dble(i + k)) / k
  5      continue
 10   continue
      do 20 i = 1, n
         b(i) = 0
         do 15 k = 1, 300
            b(i) = b(i) + h(a(i) + k)
 15      continue
 20   continue
      end

      subroutine bump(x, y)
      implicit none
      double precision x, y
      x = x + y
      end

      double precision function wave(x)
      implicit none
      double precision x
      wave = cos(x) / (1 + x * x)
      end
