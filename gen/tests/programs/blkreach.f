C zarn-levels: 2
C     Members of one COMMON block follow one another in storage: a
C     reach past a member's end lands in the next member.
C     PAIR is passed A and C of /B/; its second loop reads X(2001),
C     which is C(1), so at J = 2000 it reads what it wrote at J = 1.
C     NEXTE's second loop reads E(J+1) of /B2/, E(2001) being F(1),
C     which it writes; NEXTW reads W, which EQUIVALENCE puts on G of
C     /B3/, past W's end into H. Each of those loops must stay in order.
C     The first loops of PAIR and NEXTE stay inside their members and are
C     split, as is the loop that sets the arrays.
      program blkrch
      integer n
      parameter (n = 2000)
      integer a(n), c(n), q, e(n), f(n), g(n), h(n), p(n), r(n)
      integer s(n), u(n), idx(n), i, k(8), isum
      common /b/ a, c, q
      common /b2/ e, f
      common /b3/ g, h
      common /b4/ p, r
      common /b5/ s, u
      q = 3
      do 10 i = 1, n
         a(i) = mod(i * 7, 13)
         c(i) = mod(i * 5, 11)
         e(i) = mod(i * 3, 17)
         f(i) = mod(i * 11, 19)
         g(i) = mod(i * 13, 23)
         h(i) = mod(i * 2, 29)
         p(i) = mod(i * 17, 31)
         r(i) = mod(i * 19, 37)
         s(i) = mod(i * 23, 41)
         u(i) = mod(i * 29, 43)
         idx(i) = i + 1
   10 continue
C     Each call takes a value the one before it left, so that the calls
C     run one after another and their loops are the candidates.
      call pair(a, c, q)
      e(1) = c(7)
      call nexte
      g(1) = f(5)
      call nextw
      k(1) = isum(c, n)
      k(2) = isum(a, n)
      k(3) = isum(f, n)
      k(4) = isum(e, n)
      k(5) = isum(r, n)
      k(6) = isum(u, n)
      k(7) = isum(h, n)
      k(8) = isum(g, n)
      print '(a, 4i12)', ' SUMS', k(1), k(2), k(3), k(4)
      print '(a, 4i12)', ' SUMS', k(5), k(6), k(7), k(8)
      end

      integer function isum(x, m)
      integer m, x(m), i
      isum = 0
      do 10 i = 1, m
         isum = mod(isum * 3 + x(i), 1000003)
   10 continue
      end

      integer function heavy(j, v)
      integer j, v, k
      heavy = v
      do 10 k = 1, 300
         heavy = mod(heavy * 7 + k + j, 1009)
   10 continue
      end

      subroutine pair(x, y, q)
      integer x(2000), y(2000), q, j, heavy
      do 10 j = 1, 2000
         x(j) = heavy(j, y(j) + q)
   10 continue
      do 20 j = 1, 2000
         y(j) = heavy(2 * j, x(j + 1) + q)
   20 continue
      end

      subroutine nexte
      integer e(2000), f(2000), j, heavy
      common /b2/ e, f
      do 10 j = 1, 1999
         f(j) = heavy(3 * j, e(j + 1))
   10 continue
      do 20 j = 1, 2000
         f(j) = heavy(4 * j, e(j + 1) + f(j))
   20 continue
      end

      subroutine nextw
      integer g(2000), h(2000), w(2000), j, heavy
      common /b3/ g, h
      equivalence (w(1), g(1))
      do 10 j = 1, 2000
         h(j) = heavy(7 * j, w(j + 1))
   10 continue
      end
