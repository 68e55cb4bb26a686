C     The main loop of a random-number kernel: each iteration finds its
C     seed by an inner loop that a GOTO may leave with T3 assigned or not
C     (under a logical IF), has a routine fill a buffer whole, reads it at
C     2*I-1 and 2*I, assigns T2, T3 and T4 in one branch before reading
C     them, and counts into a histogram and two sums. Nothing reads the
C     temporaries after the loop and the buffer is filled before every
C     read, so the iterations are independent. Beside it, loops that must
C     stay in order: one whose conditional value is printed after it, and
C     one whose buffer is filled all but its last element, which carries
C     over from the iteration before.
      program seedbf
      integer nk, nq, np
      parameter (nk = 1024, nq = 10, np = 48)
      double precision x(2 * nk), q(0:nq - 1), sx, sy, t1, t2, t3, t4
      double precision x1, x2, an, step, last
      integer k, i, l, kk, ik
      common /store/ x, q
      external step
      sx = 0.0d0
      sy = 0.0d0
      an = 0.6180339887d0
      do 110 i = 0, nq - 1
        q(i) = 0.0d0
  110 continue
      do 150 k = 1, np
        kk = k
        t1 = 0.1d0
        t2 = an
        do 120 i = 1, 100
          ik = kk / 2
          if (2 * ik .ne. kk) t3 = step(t1, t2)
          if (ik .eq. 0) goto 130
          t3 = step(t2, t2)
          kk = ik
  120   continue
  130   call fill(2 * nk, t1, x)
        do 140 i = 1, nk
          x1 = 2.0d0 * x(2 * i - 1) - 1.0d0
          x2 = 2.0d0 * x(2 * i) - 1.0d0
          t1 = x1 ** 2 + x2 ** 2
          if (t1 .le. 1.0d0 .and. t1 .gt. 0.0d0) then
            t2 = sqrt(-2.0d0 * log(t1) / t1)
            t3 = x1 * t2
            t4 = x2 * t2
            l = int(max(abs(t3), abs(t4)))
            q(l) = q(l) + 1.0d0
            sx = sx + t3
            sy = sy + t4
          endif
  140   continue
  150 continue
      print '(a, 2f24.12)', ' sums', sx, sy
      print '(5f10.0)', (q(i), i = 0, nq - 1)
C     The value of the last iteration that took the branch is printed.
      last = -1.0d0
      do 250 k = 1, np
        t1 = dble(k) / dble(np + 1)
        call fill(2 * nk, t1, x)
        do 240 i = 1, nk
          if (x(2 * i) .gt. 0.999d0) last = x(2 * i - 1) + dble(k)
  240   continue
  250 continue
      print '(a, f24.12)', ' last', last
C     The last element is never filled: it keeps the previous iteration's.
      x(2 * nk) = 0.5d0
      sx = 0.0d0
      do 350 k = 1, np
        t1 = dble(k) / dble(np + 1)
        call fill(2 * nk - 1, t1, x)
        do 340 i = 1, nk
          sx = sx + x(2 * i - 1) * x(2 * i)
  340   continue
        x(2 * nk) = x(1)
  350 continue
      print '(a, f24.12)', ' carried', sx
      end

      double precision function step(s, a)
      double precision s, a
      s = mod(s * 3.7d0 + a, 1.0d0)
      step = s
      end

      subroutine fill(n, s, y)
      integer n, i
      double precision s, y(n)
      do 10 i = 1, n
        s = mod(s * 3.9d0 + 0.123d0, 1.0d0)
        y(i) = s
   10 continue
      end
