C zarn-sequential: flow 3525 a step's loop of 512 iterations pays no round trip per part
C zarn-sequential: dynamic 3525 a step's loop of 512 iterations pays no round trip per part
C A recurrence in time around an inner loop of 512 iterations of heavy
C arithmetic: split on 8 nodes for each of the 20,000 steps, each part
C costs a round trip to a worker that the step's work does not pay for.
      program heavy
      integer n, nt
      parameter (n = 512, nt = 20000)
      double precision u(n), v(n), s
      integer i, it
      do 10 i = 1, n
        u(i) = dble(i) / dble(n)
 10   continue
      do 40 it = 1, nt
        do 20 i = 1, n
          v(i) = sin(u(i)) * cos(u(i) + 0.5d0) + exp(-u(i) * u(i))
 20     continue
        do 30 i = 1, n
          u(i) = 0.5d0 * (u(i) + v(i) / 3.0d0)
 30     continue
 40   continue
      s = 0
      do 50 i = 1, n
        s = s + u(i)
 50   continue
      write (*, '(a, f20.10)') ' sum = ', s
      end
