C FORMAT statements inside the bodies of loops handed to workers, named by
C WRITE statements before the loop, around it in a time loop, after it,
C and through ASSIGN. The part's body goes to the workers' code with its
C FORMAT; the unit that prints keeps a copy of its own. One FORMAT carries
C 99000, the first label the generator would take for its own.
C zarn-levels: 2
      program fmtloop
      integer n, nk
      parameter (n = 60, nk = 3000)
      integer a(n), b(n), i, k, s, t, ifmt
      write (*, 99000) 0, 0
      do 112 i = 1, n
        a(i) = 0
99000   format (' row ', i6, ' sum ', i12)
        do 110 k = 1, nk
          a(i) = a(i) + mod(i * k, 17)
 110    continue
 112  continue
      do 25 i = 1, n
        b(i) = i
 25   continue
      do 30 t = 1, 3
        do 20 i = 1, n
          b(i) = b(i) / 2 + t
          do 15 k = 1, nk
            b(i) = b(i) + mod(b(i) + i * k, 13)
 15       continue
 133      format (' step ', i3, ' b ', 3i12)
 20     continue
        write (*, 133) t, b(1), b(n / 2), b(n)
 30   continue
      s = 0
      do 120 i = 1, n
        s = s + a(i)
 120  continue
      write (*, 99000) n, s
      write (*, 99000) 1, a(1)
      assign 133 to ifmt
      write (*, ifmt) 4, s, a(n), b(n)
      end
