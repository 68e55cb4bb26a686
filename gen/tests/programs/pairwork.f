C     Forces between pairs of particles: for two different particles a
C     routine writes their displacement into a work array of the caller,
C     R(1:ND), and their distance into D, inside one branch of an IF, and
C     a loop over K in the same branch reads R(1:ND). ND is a dummy that
C     every call passes as the PARAMETER NDIM, so the routine writes all
C     of R before anything reads it, and nothing reads R after the loops:
C     each iteration of I has its own R and the loop over I may run in
C     parallel. Beside it, loops that must keep their order: the routine
C     fills one element short of what the loop reads, R is read outside
C     the branch that fills it, and R is read before the call fills it.
C     Each of them leaves a value of another iteration in what it prints.
      program pairwork
      integer ndim, n
      parameter (ndim = 3, n = 120)
      double precision p(ndim, n), f(ndim, n), e
      integer i, k
      do 10 i = 1, n
        p(1, i) = dble(mod(7 * i, 31))
        p(2, i) = dble(mod(11 * i, 37))
        p(3, i) = dble(mod(13 * i, 41))
   10 continue
      call forces(ndim, n, p, f, e)
      print '(a, f24.8)', ' energy', e
      print '(a, 3f20.10)', ' first', (f(k, 1), k = 1, 3)
      print '(a, 3f20.10)', ' last ', (f(k, n), k = 1, 3)
      call short(ndim, n, p, f)
      print '(a, 3f20.10)', ' short', (f(k, n), k = 1, 3)
      call outside(ndim, n, p, f)
      print '(a, 3f20.10)', ' out  ', (f(k, n), k = 1, 3)
      call before(ndim, n, p, f)
      print '(a, 3f20.10)', ' befor', (f(k, n), k = 1, 3)
      end

      subroutine disp(nd, a, b, r, d)
      integer nd, k
      double precision a(nd), b(nd), r(nd), d, w
      do 10 k = 1, nd
        r(k) = a(k) - b(k)
   10 continue
      d = 0.0d0
      do 20 k = 1, nd
        d = d + r(k) * r(k)
   20 continue
      d = sqrt(d)
C     A force field's worth of work per pair.
      w = 1.0d0
      do 30 k = 1, 300
        w = w * 0.999d0 + 1.0d-3 / (1.0d0 + d)
   30 continue
      d = d * w
      end

      subroutine forces(nd, n, p, f, e)
      integer nd, n, i, j, k
      double precision p(nd, n), f(nd, n), e, r(3), d
      e = 0.0d0
      do 30 i = 1, n
        do 5 k = 1, nd
          f(k, i) = 0.0d0
    5   continue
        do 20 j = 1, n
          if (i .ne. j) then
            call disp(nd, p(1, i), p(1, j), r, d)
            e = e + 0.5d0 * d
            do 10 k = 1, nd
              f(k, i) = f(k, i) - r(k) / (d * d * d)
   10       continue
          end if
   20   continue
   30 continue
      end

C     R(3) keeps what the caller set before the loop: the routine writes
C     only R(1:2).
      subroutine short(nd, n, p, f)
      integer nd, n, i, j, k
      double precision p(nd, n), f(nd, n), r(3), d
      r(3) = 0.25d0
      do 30 i = 1, n
        do 20 j = 1, n
          if (i .ne. j) then
            call disp(nd - 1, p(1, i), p(1, j), r, d)
            do 10 k = 1, nd
              f(k, i) = f(k, i) + r(k) / (d + 1.0d0)
   10       continue
            r(3) = r(3) + 1.0d0
          end if
   20   continue
   30 continue
      end

C     When I = J the statement after the branch reads the displacement of
C     the pair before, the last pair of the previous I when J = 1.
      subroutine outside(nd, n, p, f)
      integer nd, n, i, j, k
      double precision p(nd, n), f(nd, n), r(3), d
      do 5 k = 1, nd
        r(k) = 0.5d0
    5 continue
      do 30 i = 1, n
        do 20 j = 1, n
          if (i .ne. j) then
            call disp(nd, p(1, i), p(1, j), r, d)
          end if
          do 10 k = 1, nd
            f(k, i) = f(k, i) + r(k) * 1.0d-3
   10     continue
   20   continue
   30 continue
      end

C     The loop reads R before the call fills it: the displacement of the
C     pair before.
      subroutine before(nd, n, p, f)
      integer nd, n, i, j, k
      double precision p(nd, n), f(nd, n), r(3), d
      do 5 k = 1, nd
        r(k) = 0.5d0
    5 continue
      do 30 i = 1, n
        do 20 j = 1, n
          if (i .ne. j) then
            do 10 k = 1, nd
              f(k, i) = f(k, i) + r(k) * 1.0d-3
   10       continue
            call disp(nd, p(1, i), p(1, j), r, d)
          end if
   20   continue
   30 continue
      end
