c     Routines reached only as EXTERNAL actual arguments: the program that
c     calls through the dummy procedure must hold them (F and SHOW for the
c     MASTER, G for the workers, whose split loop passes it); each EXTERNAL
c     name once in every generated routine, before its first executable
c     line (REPORT prints, so its MASTER copy sets the node number first).
c     DRIVE's loop calls its dummy procedure: what the routine passed for
c     it does is unknown to the analysis, so that level stays on the master
c     (warning 43), as do REPORT's calls of OUT (SHOW prints).
      program passed
      integer n, i
      parameter (n = 3000)
      double precision a(n), b(n), s, g, eval
      external f, g, show
      do 10 i = 1, n
         a(i) = dble(i)
 10   continue
      call apply(f, a, n)
      do 20 i = 1, n
         b(i) = eval(g, a(i))
 20   continue
      call drive(g, a, n)
      s = 0
      do 30 i = 1, n
         s = s + b(i) + a(i)
 30   continue
      call report(show, a, n, s)
      end

      subroutine apply(h, x, n)
      integer n
      double precision x(n)
      external h
      call h(x, n)
      end

      double precision function eval(h, x)
      double precision h, x
      integer k
      external h
      eval = 0
      do 10 k = 1, 1000
         eval = eval + h(x + dble(k))
 10   continue
      end

      subroutine f(x, n)
      integer n, i
      double precision x(n)
      do 10 i = 1, n
         x(i) = sqrt(x(i))
 10   continue
      end

      double precision function g(x)
      double precision x
      g = sin(x) * cos(x / 3)
      end

      subroutine show(what, v)
      character*(*) what
      double precision v
      print '(a, f20.6)', what, v
      end

      subroutine report(out, a, n, s)
      integer n, i
      double precision a(n), s, t
      external out
      t = 0
      do 10 i = 1, n
         t = t + a(i) * a(i)
 10   continue
      print '(a, i8)', 'points', n
      call out('sum  ', s)
      call out('squares', t)
      end

      subroutine drive(h, a, n)
      integer n, i, k
      double precision a(n), h
      external h
      do 10 i = 1, n
         a(i) = 0
         do 5 k = 1, 300
            a(i) = a(i) + h(dble(i + k))
  5      continue
 10   continue
      end
