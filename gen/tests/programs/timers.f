C     Timing routines of the kind benchmarks carry: a clock read through
C     SYSTEM_CLOCK, start and stop routines that keep what they read in a
C     COMMON block only they declare, and calls of them behind a flag in
C     the main loop. Nothing the program computes reads that block, so the
C     loop runs in parallel, and the calls outside it stay on the master,
C     whose clock the program reports (a time taken from a worker's block
C     made it report thousands of seconds). Beside them a second family
C     whose block the main program also reads (it counts the starts): that
C     one is data, and its loop keeps its order.
      program timers
      integer n, m
      parameter (n = 3000, m = 48)
      double precision a(n), s(m), total, tm, tread
      logical timing
      integer j, i, starts
      common /uclock/ starts
      external tread
      timing = .true.
      starts = 0
      call tclear(1)
      call tclear(2)
      call tstart(1)
      do 20 j = 1, m
        if (timing) call tstart(2)
        s(j) = 0.0d0
        do 10 i = 1, n
          a(i) = sin(dble(i * j) * 1.0d-3) + cos(dble(i + j) * 1.0d-2)
          s(j) = s(j) + a(i) ** 2 / (1.0d0 + a(i) ** 2)
   10   continue
        if (timing) call tstop(2)
   20 continue
      call tstop(1)
      tm = tread(1)
      total = 0.0d0
      do 30 j = 1, m
        total = total + s(j) * dble(j)
   30 continue
      do 50 j = 1, m
        call ustart
        s(j) = 0.0d0
        do 40 i = 1, n
          s(j) = s(j) + sqrt(dble(i + j * starts))
   40   continue
   50 continue
      print '(a, f24.10)', ' total', total
      print '(a, f24.10, i8)', ' counted', s(m), starts
      if (tm .ge. 0.0d0 .and. tm .lt. 1000.0d0 .and.
     &    tread(2) .ge. 0.0d0 .and. tread(2) .le. tm) then
        print '(a)', ' timer ok'
      else
        print '(a, 2f16.3)', ' timer WRONG', tm, tread(2)
      endif
      end

      double precision function wall()
      integer*8 count, rate
      call system_clock(count, rate)
      wall = dble(count) / dble(rate)
      end

      subroutine tclear(k)
      integer k
      double precision start(4), spent(4)
      common /tclock/ start, spent
      spent(k) = 0.0d0
      end

      subroutine tstart(k)
      integer k
      double precision start(4), spent(4), wall
      common /tclock/ start, spent
      external wall
      start(k) = wall()
      end

      subroutine tstop(k)
      integer k
      double precision start(4), spent(4), wall
      common /tclock/ start, spent
      external wall
      spent(k) = spent(k) + (wall() - start(k))
      end

      double precision function tread(k)
      integer k
      double precision start(4), spent(4)
      common /tclock/ start, spent
      tread = spent(k)
      end

      subroutine ustart
      integer starts
      double precision since, wall
      common /uclock/ starts
      external wall
      since = wall()
      starts = starts + 1
      end
