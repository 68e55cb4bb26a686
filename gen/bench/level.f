C     One small parallel level in a time-step loop: each of 400 points
C     gathers 40 neighbours' values through a table of indices, then the
C     master program scales the field by its largest value, NSTEP times.
C     The gather computes for about 300 microseconds an execution, so the
C     time of a step run in parallel shows what one execution of a level
C     costs beyond its work.  The program prints its result and, on
C     standard error, the number of steps and the time of its step loop.
      program level
      integer npt, nnb, nstep
      parameter (npt = 400, nnb = 40, nstep = 2000)
      double precision wgt(nnb, npt), u(npt), v(npt), big
      integer nb(nnb, npt)
      common /field/ wgt, u, v, nb
      integer i, m, it
      integer*8 c0, c1, cr
      do 20 i = 1, npt
        do 10 m = 1, nnb
          nb(m, i) = mod(i * 7 + m * 13, npt) + 1
          wgt(m, i) = dble(mod(i + 3 * m, 11)) / 10.0d0
   10   continue
        u(i) = dble(mod(5 * i, 17)) / 8.0d0
   20 continue
      call system_clock(c0, cr)
      do 50 it = 1, nstep
        call gather(wgt, nb, u, v, npt, nnb)
        big = 0.0d0
        do 30 i = 1, npt
          big = max(big, abs(v(i)))
   30   continue
        do 40 i = 1, npt
          u(i) = v(i) / big + 0.5d0
   40   continue
   50 continue
      call system_clock(c1)
      print '(a, 3f24.10)', ' field', u(1), u(npt / 2), u(npt)
      write (0, '(a, i6, f12.6)') ' steps', nstep,
     *  dble(c1 - c0) / dble(cr)
      end

      subroutine gather(wgt, nb, u, v, npt, nnb)
      integer npt, nnb, nb(nnb, npt), i, m
      double precision wgt(nnb, npt), u(npt), v(npt), s
      do 20 i = 1, npt
        s = 0.0d0
        do 10 m = 1, nnb
          s = s + wgt(m, i) * cos(u(nb(m, i)) * 0.75d0 + dble(m))
     *      * sin(u(i) + dble(m) * 0.5d0)
   10   continue
        v(i) = s
   20 continue
      end
