C Induction variables whose steps and start values the loop does not set:
C a REAL variable stepped by a value set by DATA (the log-gamma series of
C old codes: X = X + ONE), by a COMMON variable, by a dummy argument, by a
C PARAMETER constant, by a literal and by a local set by an assignment;
C stepped downwards after its use; an INTEGER induction stepped by a DATA
C value; a loop whose own start and step are DATA values, which the
C formulas of each part's start name; and an induction a PARDO pragma
C describes, stepped by a DATA value.
C Every loop is heavy enough to be split, and each prints its induction's
C last value and a sum over its values.
C zarn-levels: 11
      program incr
      double precision x, s, one, h, half, work, dx
      integer j, m, inc, j0, js
      parameter (half = 0.5d0)
      common /stp/ h
      data one /1.0d0/, inc /3/, j0 /4/, js /2/
      h = 0.125d0
C     by DATA
      x = 5.5d0
      s = 0
      do 10 j = 1, 600
        x = x + one
        s = s + work(x)
 10   continue
      print '(a, 2f22.10)', ' data     ', x, s
C     by COMMON
      x = 1
      s = 0
      do 20 j = 1, 600
        x = x + h
        s = s + work(x)
 20   continue
      print '(a, 2f22.10)', ' common   ', x, s
C     by PARAMETER
      x = 1
      s = 0
      do 30 j = 1, 600
        x = x + half
        s = s + work(x)
 30   continue
      print '(a, 2f22.10)', ' parameter', x, s
C     by a literal
      x = 1
      s = 0
      do 40 j = 1, 600
        x = x + 0.25d0
        s = s + work(x)
 40   continue
      print '(a, 2f22.10)', ' literal  ', x, s
C     downwards by DATA, the value used before the step
      x = 2000
      s = 0
      do 50 j = 1, 600
        s = s + work(x)
        x = x - one
 50   continue
      print '(a, 2f22.10)', ' down     ', x, s
C     an INTEGER stepped by DATA
      m = 7
      s = 0
      do 60 j = 1, 600
        m = m + inc
        s = s + work(dble(m))
 60   continue
      print '(a, i10, f22.10)', ' integer  ', m, s
C     the loop's own start and step set by DATA
      x = 3
      s = 0
      do 70 j = j0, 1200, js
        x = x + one
        s = s + work(x)
 70   continue
      print '(a, 2f22.10)', ' bounds   ', x, s
C     by a local set by an assignment (the mesh of a PDE solver)
      dx = 1d0 / (m + 1)
      x = 0
      s = 0
      do 75 j = 1, 600
        x = x + dx
        s = s + work(x)
 75   continue
      print '(a, 2f22.10)', ' assigned ', x, s
C     the user's own description of the induction, by DATA
      x = 2
      s = 0
      do 80 j = 1, 600
*$ZARN PARDO INDUC={(X, ONE)}
        x = x + one
        s = s + work(x)
 80   continue
      print '(a, 2f22.10)', ' pragma   ', x, s
      call byarg(0.75d0)
      call byarg2(one)
      end

C By a dummy argument.
      subroutine byarg(d)
      double precision d, x, s, work
      integer j
      x = 1
      s = 0
      do 10 j = 1, 600
        x = x + d
        s = s + work(x)
 10   continue
      print '(a, 2f22.10)', ' argument ', x, s
      end

C By a dummy argument that the caller's DATA statement set.
      subroutine byarg2(d)
      double precision d, x, s, work
      integer j
      x = 1
      s = 0
      do 10 j = 1, 600
        x = x + d
        s = s + work(x)
 10   continue
      print '(a, 2f22.10)', ' argument2', x, s
      end

      double precision function work(x)
      double precision x, t
      integer k
      t = 0
      do 10 k = 1, 400
        t = t + sqrt(x + dble(k))
 10   continue
      work = t * 1d-6 + 1 / x
      end
