C DO WHILE around parallel loops: an iteration to a fixed point whose
C body holds a heavy loop, and a DO WHILE inside a parallel loop.
      program dowhile
      integer n
      parameter (n = 300)
      double precision x(n), y(n), diff
      integer i, k, sweeps, steps(n)
      do 10 i = 1, n
        x(i) = dble(i)
 10   continue
      sweeps = 0
      diff = 1
      do while (diff .gt. 1d-3 .and. sweeps .lt. 20)
        sweeps = sweeps + 1
        do 20 i = 1, n
          y(i) = 0
          do 25 k = 1, 200
            y(i) = y(i) + sqrt(x(i) + dble(k)) / 200
 25       continue
 20     continue
        diff = 0
        do 30 i = 1, n
          diff = diff + abs(y(i) - x(i))
          x(i) = y(i)
 30     continue
      end do
      do 40 i = 1, n
        steps(i) = 0
        y(i) = dble(i) * 1000
        do while (y(i) .gt. 1)
          y(i) = sqrt(y(i)) - 0.01d0
          steps(i) = steps(i) + 1
        end do
        do 45 k = 1, 300
          y(i) = y(i) + cos(dble(k + i)) / 300
 45     continue
 40   continue
      print '(i4, 3f20.10)', sweeps, x(1), x(n), diff
      print '(3i5, 2f20.10)', steps(1), steps(n / 2), steps(n), y(1),
     &   y(n)
      end
