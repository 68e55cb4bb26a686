C zarn-sequential: flow 3525 a step's loops are too short to pay a round trip per part
C zarn-sequential: dynamic 3525 a step's loops are too short to pay a round trip per part
C A time-stepping recurrence: each step reads the last, so the outer loop
C stays sequential, and its two inner loops, parallel but of 64 cheap
C iterations, would cost a round trip to the workers on every step.
      program grain
      integer n, nt
      parameter (n = 64, nt = 2000)
      double precision u(n), v(n), s
      integer i, it
      do 10 i = 1, n
        u(i) = dble(i) / dble(n)
 10   continue
      do 40 it = 1, nt
        do 20 i = 1, n
          v(i) = 0.5d0 * u(i) + 1.0d-6 * dble(it)
 20     continue
        do 30 i = 2, n
          u(i) = v(i) + 0.25d0 * v(i - 1)
 30     continue
        u(1) = v(1)
 40   continue
      s = 0
      do 50 i = 1, n
        s = s + u(i)
 50   continue
      write (*, '(a, f20.10)') ' sum = ', s
      write (*, '(a, 3f16.10)') ' u = ', u(1), u(n / 2), u(n)
      end
