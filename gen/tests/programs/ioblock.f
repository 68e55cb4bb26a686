C     Draws printed by a routine whose generator keeps its state in COMMON
C     blocks the routine itself does not declare. In the DYNAMIC model
C     the master alone prints, so the draws run there only and the master
C     then sends the blocks to the other nodes; the routine has to declare
C     them to name what it sends, in the form of a block declared alike
C     everywhere (GEN) and of one declared otherwise in the main program
C     (TALLY). The loops after it read that state on every node.
      program ioblock
      integer n
      parameter (n = 3000)
      double precision a(n), s, state
      integer i, k, iseed, counts(2)
      common /gen/ state, iseed
      common /tally/ counts
      call start(12345)
      call show(5)
      do 20 i = 1, n
        a(i) = dble(mod(i * 7, 13)) * state + dble(counts(2))
C       A smoother's worth of work per point.
        do 10 k = 1, 400
          a(i) = a(i) * 0.999d0 + 1.0d-3 * state
   10   continue
   20 continue
      s = 0.0d0
      do 30 i = 1, n
        s = s + sqrt(a(i)) * dble(i)
   30 continue
      print '(a, f20.6)', ' sum', s
      print '(a, 2i6)', ' tally', counts(1), counts(2)
      call show(3)
      print '(a, 2i6)', ' tally', counts(1), counts(2)
      end

      subroutine show(m)
      integer m, i
      double precision rnext
      do 10 i = 1, m
        print '(a, i3, f12.8)', ' draw', i, rnext()
   10 continue
      end

      subroutine start(k)
      integer k, iseed, ndraw, nbig
      double precision state
      common /gen/ state, iseed
      common /tally/ ndraw, nbig
      iseed = k
      state = dble(k) / 65536.0d0
      ndraw = 0
      nbig = 0
      end

      double precision function rnext()
      integer iseed, ndraw, nbig
      double precision state
      common /gen/ state, iseed
      common /tally/ ndraw, nbig
      iseed = mod(iseed * 1103 + 12345, 65536)
      state = dble(iseed) / 65536.0d0
      ndraw = ndraw + 1
      if (state .gt. 0.5d0) nbig = nbig + 1
      rnext = state
      end
