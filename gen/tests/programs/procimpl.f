c     Dummy procedures typed by the implicit rules and named in no
c     EXTERNAL statement: OUTER calls SUB (a REAL by its name) after its
c     parallel loop, and no worker routine may take it as data (the master
c     sent 4 bytes of the routine's code); INNER's loop 20 calls H, typed
c     DOUBLE PRECISION only: that level stays on the master (warning 43)
c     while loop 10 runs on the workers.
c zarn-levels: 2
      program procimpl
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
      integer n, i, k
      double precision c(n), s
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
      integer n, i, k
      double precision a(n), b(n), h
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
      double precision x, y
      x = x + y
      end

      double precision function wave(x)
      double precision x
      wave = cos(x) / (1 + x * x)
      end
