C     A parallel loop over an array whose parts are each far above
C     32 KiB on every node count, built so that local arrays of any size
C     live on the stack (as -frecursive and -fopenmp do): the worker
C     holds its part in the frame of its level routine, which the
C     compiler may free before the routine's last call sends it back.
C zarn-fflags: -frecursive
C zarn-levels: 1
      program loopsg
      integer n
      parameter (n = 40000)
      double precision x(n), s
      integer i, k
      do 10 i = 1, n
        s = 0
        do 9 k = 1, 20
          s = 0.5d0 * s + sqrt(dble(i + k))
 9      continue
        x(i) = dble(mod(i * 13, 101)) + s * 0
 10   continue
      s = 0
      do 20 i = 1, n
        s = s + x(i) * mod(i, 7)
 20   continue
      print '(a, f20.1, 2f8.1)', ' loop', s, x(1), x(n)
      end
