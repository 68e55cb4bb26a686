C zarn-levels: 1
C     Values drawn from the compiler's own generator (SRAND seeds it,
C     IRAND draws), which keeps its state where no argument and no
C     COMMON block shows it. A sum of drawn values and a loop filling an
C     array with them must draw in the sequential order: workers that
C     each start their own generator draw other numbers. Both loops stay
C     in order; the loops after them, which only compute from what was
C     drawn, are split.
      program rndst
      integer n, i, k, s, t
      parameter (n = 3000)
      integer a(n), b(n)
      call srand(12345)
      s = 0
      do 10 i = 1, n
         t = mod(irand(), 1000)
         do 5 k = 1, 400
            t = mod(t * 7 + k, 1009)
    5    continue
         s = s + t
   10 continue
      do 20 i = 1, n
         a(i) = mod(irand(), 97)
   20 continue
      do 30 i = 1, n
         t = a(i)
         do 25 k = 1, 400
            t = mod(t * 5 + k, 1013)
   25    continue
         b(i) = t
   30 continue
      t = 0
      do 40 i = 1, n
         t = t + b(i) * mod(i, 7)
   40 continue
      print '(a, 3i12)', ' SUMS', s, t, a(n)
      end
