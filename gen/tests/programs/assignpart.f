C A loop the user marks parallel whose body gives a variable a label by
C ASSIGN, the format printed after the loop: the label stands in the
C routine that ran the ASSIGN, so a worker's copy can neither name it nor
C send the value back. That level stays on the master with warning 48;
C the heavy loop beside it runs on the workers.
C zarn-levels: 1
      program asgprt
      integer n, nk
      parameter (n = 60, nk = 3000)
      integer a(n), b(n), i, k, s, ifmt
      do 10 i = 1, n
*$ZARN PARDO (3)
        a(i) = 0
        if (mod(i, 2) .eq. 0) assign 133 to ifmt
        do 5 k = 1, nk
          a(i) = a(i) + mod(i * k, 17)
 5      continue
 10   continue
      do 20 i = 1, n
        b(i) = 0
        do 15 k = 1, nk
          b(i) = b(i) + mod(i + k, 11)
 15     continue
 20   continue
      s = 0
      do 30 i = 1, n
        s = s + a(i) + b(i)
 30   continue
      write (*, ifmt) n, s, a(n), b(n)
 133  format (' n ', i4, ' sum ', i12, 2i10)
      end
