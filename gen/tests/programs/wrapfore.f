C zarn-levels: 2
c     A dummy read one element before its first where the caller passes
c     an element past its array's first, from a loop whose start nothing
c     compares with the declared bound: SMOOTH declares X(IHI), runs J
c     from ILO (1 in one call, 2 in the other) and reads X(J-1), and the
c     main program passes XA(2), so X(0) is XA(1). A FLOW worker holds a
c     dummy from its first element on: the receive of X(0) once landed on
c     the slot before it, W's last element, which the same part reads. The
c     callers' arguments tell that one element may precede X, and its slot
c     holds it. SHIFTED reads the same way dummies that ACROSS passes on
c     from its own first element: where that lies in the main program's
c     array nothing in the call tells, so its loop stays on the master in
c     the FLOW model. BEFORE reads one element back from a start that
c     does not compare either, of arrays every caller passes whole: no
c     element of the callers' arrays lies before its dummies, and its loop
c     is split. The values are small integers, so every sum is exact and
c     any difference is wrong.
      program wrapfore
      integer n, nw, i, ilo
      parameter (n = 2000, nw = 7)
      double precision xa(0:n+1), w(nw), z(n+1), u(n+1), s
      xa(0) = 1.0d0
      do 10 i = 1, n + 1
         xa(i) = dble(mod(int(xa(i-1))*7 + i, 13))
 10   continue
      w(1) = 3.0d0
      do 15 i = 2, nw
         w(i) = w(i-1) + dble(i)
 15   continue
      u(1) = 2.0d0
      z(1) = 0.0d0
      do 20 i = 2, n + 1
         u(i) = dble(mod(int(u(i-1))*5 + i, 11))
         z(i) = z(i-1)
 20   continue
      s = 0.0d0
      do 30 ilo = 1, 2
         call smooth(w, xa(2), z, ilo, n, nw)
         call fold(z, n + 1, s)
         call across(w, xa(2), z, ilo, n, nw)
         call fold(z, n + 1, s)
         call before(w, u, z, ilo + 1, n, nw)
         call fold(z, n + 1, s)
 30   continue
      print '(a, f16.1)', ' SUMS', s
      end

      subroutine fold(z, m, s)
      integer m, i
      double precision z(m), s
      do 10 i = 1, m
         s = dmod(s*3.0d0 + z(i)*dble(i), 1000003.0d0)
 10   continue
      end

      subroutine smooth(w, x, z, ilo, ihi, nw)
      integer ilo, ihi, nw, j, k, m
      double precision w(nw), x(ihi), z(ihi)
      do 20 j = ilo, ihi
         m = j
         do 15 k = 1, 400
            m = mod(m*7 + k, 13)
 15      continue
         z(j) = x(j-1) + 2.0d0*x(j) + w(nw)*dble(m)
 20   continue
      end

      subroutine across(w, x, z, ilo, ihi, nw)
      integer ilo, ihi, nw
      double precision w(nw), x(ihi), z(ihi)
      call shifted(w, x(1), z, ilo, ihi, nw)
      end

      subroutine shifted(w, x, z, ilo, ihi, nw)
      integer ilo, ihi, nw, j, k, m
      double precision w(nw), x(ihi), z(ihi)
      do 20 j = ilo, ihi
         m = j
         do 15 k = 1, 400
            m = mod(m*3 + k, 7)
 15      continue
         z(j) = 3.0d0*x(j-1) + x(j) + w(nw)*dble(m)
 20   continue
      end

      subroutine before(w, u, z, ilo, ihi, nw)
      integer ilo, ihi, nw, j, k, m
      double precision w(nw), u(ihi), z(ihi)
      do 20 j = ilo, ihi
         m = j
         do 15 k = 1, 400
            m = mod(m*5 + k, 11)
 15      continue
         z(j) = u(j-1) + w(nw)*dble(m)
 20   continue
      end
