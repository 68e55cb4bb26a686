C     Timers that keep their first reading to report seconds since the
C     start, the usual way to write one in Fortran 77: in SAVE data (with
C     a DATA flag), in a COMMON block of the timer's own (set by a BLOCK
C     DATA), and one called through another routine. Each is called in
C     every iteration of a loop of its own; what it keeps says how long
C     the program ran, never what it computes, so the three loops run in
C     parallel. A fourth loop calls a routine whose SAVE data counts its
C     calls, which the loop then uses: that is data, and the loop keeps
C     its order.
C zarn-levels: 3
      program savetime
      integer n, m
      parameter (n = 3000, m = 48)
      double precision a(n), s(m), r(m), q(m), total, t0, t1, t2, t3
      integer j, i, k
      call wtime(t0)
      call cwall(t0)
      do 20 j = 1, m
        call wtime(t1)
        s(j) = 0.0d0
        do 10 i = 1, n
          a(i) = sin(dble(i * j) * 1.0d-3) + cos(dble(i + j) * 1.0d-2)
          s(j) = s(j) + a(i) ** 2 / (1.0d0 + a(i) ** 2)
   10   continue
   20 continue
      do 40 j = 1, m
        call cwall(t2)
        r(j) = 0.0d0
        do 30 i = 1, n
          r(j) = r(j) + sqrt(dble(i + j)) / dble(i)
   30   continue
   40 continue
      do 60 j = 1, m
        call lap(t3)
        q(j) = 0.0d0
        do 50 i = 1, n
          q(j) = q(j) + s(j) * dble(i) / (dble(i) + r(j))
   50   continue
   60 continue
      do 80 j = 1, m
        call bump(k)
        do 70 i = 1, n
          q(j) = q(j) + dble(k) * 1.0d-6 / dble(i)
   70   continue
   80 continue
      call wtime(t1)
      call cwall(t2)
      total = 0.0d0
      do 90 j = 1, m
        total = total + s(j) * dble(j) + r(j) + q(j)
   90 continue
      print '(a, f24.10)', ' total', total
      print '(a, 2f24.10, i8)', ' last', s(m) + r(m), q(m), k
      if (t1 .ge. 0.0d0 .and. t1 .lt. 1000.0d0 .and.
     &    t2 .ge. 0.0d0 .and. t2 .lt. 1000.0d0 .and.
     &    t3 .ge. 0.0d0 .and. t3 .lt. 1000.0d0) then
        print '(a)', ' timer ok'
      else
        print '(a, 3f16.3)', ' timer WRONG', t1, t2, t3
      endif
      end

      subroutine wtime(t)
      double precision t
      integer*8 count, rate, start
      logical first
      save start, first
      data first /.true./
      call system_clock(count, rate)
      if (first) then
         start = count
         first = .false.
      end if
      t = dble(count - start) / dble(rate)
      end

      subroutine cwall(t)
      double precision t
      integer*8 count, rate, start
      logical first
      common /cclock/ start, first
      call system_clock(count, rate)
      if (first) then
         start = count
         first = .false.
      end if
      t = dble(count - start) / dble(rate)
      end

      block data cclkbd
      integer*8 start
      logical first
      common /cclock/ start, first
      data start /0/, first /.true./
      end

      subroutine lap(t)
      double precision t
      call wtime(t)
      end

      subroutine bump(k)
      integer k, calls
      save calls
      data calls /0/
      calls = calls + 1
      k = calls
      end
