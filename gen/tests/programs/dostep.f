C A split loop that steps by a variable its body assigns: Fortran takes
C the start, the end, the step and the trip count once, when the loop
C begins, so the body's new step changes nothing of the loop's iterations.
C The step must also be what moves the written elements back. A step held
C in an array element is evaluated by the master alone, in both models.
      program dostep
      integer n
      parameter (n = 300)
      integer a(n), j, k, ks, s, is(3)
      do 10 j = 1, n
        a(j) = 0
 10   continue
      ks = 3
      do 30 j = 1, n, ks
        do 35 k = 1, 3000
          a(j) = a(j) + mod(j * k, 11)
 35     continue
        ks = 7
 30   continue
      print *, 'after', j, ks
      s = 0
      do 40 j = 1, n
        s = s + j * a(j)
 40   continue
      print *, 'sum', s
      print *, a(1), a(4), a(298), a(299), a(300)
C     a step held in an array element, which only the master evaluates
      is(2) = 2
      do 50 j = 2, n, is(2)
        do 55 k = 1, 3000
          a(j) = a(j) + mod(j + k, 7)
 55     continue
 50   continue
      print *, 'element', j, a(2), a(300)
      end
