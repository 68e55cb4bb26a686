C The end and the step of a split loop are given by a function that counts
C its calls in COMMON: as in the sequential program, each bound expression
C is evaluated once, when the loop begins, and the count after the loops
C (read by the program and by a later loop) is the sequential one. The
C second loop carries an induction, whose value in each part comes from
C the loop's start and step.
      program dofunc
      integer n
      parameter (n = 300)
      integer a(n), j, k, s, nf, ncall, nm
      common /cnt/ ncall
      external nf
      ncall = 0
      do 10 j = 1, n
        a(j) = 0
 10   continue
      do 30 j = 1, nf(n), nf(1)
        do 35 k = 1, 3000
          a(j) = a(j) + mod(j * k, 11)
 35     continue
 30   continue
      print *, 'calls', ncall, j
      nm = 0
      do 40 j = nf(2), n, nf(2)
        nm = nm + 3
        do 45 k = 1, 3000
          a(j) = a(j) + mod(j + k + ncall + nm, 7)
 45     continue
 40   continue
      print *, 'calls', ncall, j, nm
      s = 0
      do 50 j = 1, n
        s = s + j * a(j)
 50   continue
      print *, 'sum', s
      end

      integer function nf(i)
      integer i, ncall
      common /cnt/ ncall
      ncall = ncall + 1
      nf = i
      end
