c     Dummies named whole in blocks and passed to a routine that runs
c     them past their declared bound: FILL runs its dummy to M = 150 from
c     a COMMON block. HOLD and HOLDU declare X(10) and Z(10) and pass them
c     whole to PAIR and PAIRU, whose Y(*) and W(*) each take only those
c     dummies. What X holds is what HOLD's callers pass, not its note of
c     10: the one call of HOLD passes arrays of 200, so PAIR's blocks move
c     200 elements and run on the workers. HOLDU is called with arrays of
c     200 and with their last 150 elements, so nothing tells how far
c     PAIRU's dummies go, and its blocks stay sequential. HOLDC names its
c     X(10) whole in blocks of its own: the section stands on the declared
c     bounds, and the level stays on the master with warning 47 naming X
c     and the line. NEAR takes the main program's arrays of 200 and its
c     blocks run on the workers. The blocks of PAIR and PAIRU once moved
c     Y(1) to Y(10), and the elements FILL set past them were lost.
C zarn-levels: 2
      program wholedum
      integer n, i, m
      parameter (n = 200)
      double precision a(n), b(n), c(n), d(n), e(n), f(n), s
      common /sz/ m
      m = 150
      a(1) = 1.0d0
      b(1) = 2.0d0
      f(1) = 4.0d0
      do 10 i = 2, n
         a(i) = dble(mod(int(a(i-1))*7 + i, 11))
         b(i) = dble(mod(int(b(i-1))*3 + i, 5))
         f(i) = dble(mod(int(f(i-1))*11 + i, 7))
 10   continue
      call hold(a, b)
      c(1) = dmod(a(m), 17.0d0)
      d(1) = dmod(b(m), 19.0d0)
      do 12 i = 2, n
         c(i) = dble(mod(int(c(i-1))*13 + i, 17))
         d(i) = dble(mod(int(d(i-1))*2 + i, 19))
 12   continue
      call holdu(c, d)
      call holdu(c(51), d(51))
      call holdc(c, d)
      e(1) = dmod(c(m) + d(m), 9.0d0)
      do 15 i = 2, n
         e(i) = dble(mod(int(e(i-1))*5 + i, 9))
 15   continue
      call near(e, f)
      s = 0.0d0
      do 20 i = 1, n
         s = dmod(s*3.0d0 + a(i)*dble(i) + b(i)*dble(2*i),
     &            1000003.0d0)
         s = dmod(s*3.0d0 + c(i)*dble(3*i) + d(i)*dble(5*i),
     &            1000003.0d0)
         s = dmod(s*3.0d0 + e(i)*dble(7*i) + f(i)*dble(11*i),
     &            1000003.0d0)
 20   continue
      print '(a, f20.1)', ' SUM ', s
      end

      subroutine hold(x, z)
      double precision x(10), z(10)
      call pair(x, z)
      end

      subroutine holdu(x, z)
      double precision x(10), z(10)
      call pairu(x, z)
      end

      subroutine holdc(x, z)
      double precision x(10), z(10)
      call fill(x, 13)
      call fill(z, 2)
      end

      subroutine pair(y, w)
      double precision y(*), w(*)
      call fill(y, 3)
      call fill(w, 5)
      end

      subroutine pairu(y, w)
      double precision y(*), w(*)
      call fill(y, 7)
      call fill(w, 9)
      end

      subroutine near(y, w)
      double precision y(*), w(*)
      call fill(y, 11)
      call fill(w, 3)
      end

c     A recurrence over its dummy, so that the callers' blocks are the
c     levels a model could hand out.
      subroutine fill(v, k)
      integer k, j, q, r, m
      double precision v(*)
      common /sz/ m
      do 30 j = 2, m
         q = j
         do 25 r = 1, 400
            q = mod(q*k + r, 13)
 25      continue
         v(j) = dmod(v(j-1)*3.0d0 + v(j) + dble(q), 1009.0d0)
 30   continue
      end
