C Split loops whose DO variable lives outside the routine's own locals:
C in COMMON (read after the loop by the program and by a routine it
C calls), in an EQUIVALENCE group, and as a dummy argument (read by the
C caller). After each loop the variable holds what the sequential loop
C leaves in it, wherever the program reads it.
C zarn-levels: 3
      program dovarhome
      integer n
      parameter (n = 300)
      integer a(n), b(n), c(n), j, k, m, mm, jv, s
      common /ix/ j
      equivalence (m, mm)
      do 30 j = 1, n
        a(j) = 0
        do 35 k = 1, 3000
          a(j) = a(j) + mod(j * k, 7)
 35     continue
 30   continue
      print *, 'common', j
      call show
      do 10 k = 1, n
        b(k) = 0
 10   continue
      do 40 m = 2, n, 2
        do 45 k = 1, 3000
          b(m) = b(m) + mod(m + k, 5)
 45     continue
 40   continue
      print *, 'equivalence', mm
      do 20 k = 1, n
        c(k) = 0
 20   continue
      jv = -1
      call fill(c, n, jv)
      print *, 'argument', jv
      s = 0
      do 50 k = 1, n
        s = s + a(k) + 2 * b(k) + 3 * c(k)
 50   continue
      print *, 'sum', s
      end

      subroutine show
      integer j
      common /ix/ j
      print *, 'show', j
      end

      subroutine fill(c, n, jv)
      integer n, c(n), jv, k
      do 60 jv = n, 1, -3
        do 65 k = 1, 3000
          c(jv) = c(jv) + mod(jv * k, 13)
 65     continue
 60   continue
      end
