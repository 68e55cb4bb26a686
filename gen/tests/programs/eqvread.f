C zarn-levels: 2
C     A routine that reaches COMMON storage through a local it
C     EQUIVALENCEs into the block: F reads S as T, so loop 20, which
C     sets S, carries it from one iteration to the next, and loop 30's
C     sum is read by F as it runs; both keep their order. G reads /PAR/
C     through such a local and never the sum: loops 40 and 50 are split.
      program eqvrd
      integer n
      parameter (n = 3000)
      integer a(n), b(n), i, s, w, q, f, g, t(4)
      common /acc/ s, w
      common /par/ q
      q = 4
      do 10 i = 1, n
         a(i) = mod(i * 7, 13)
   10 continue
      s = 0
      do 20 i = 1, n
         b(i) = f(i, a(i))
         s = a(i)
   20 continue
      w = 0
      do 25 i = 1, n
         w = mod(w * 3 + b(i), 1000003)
   25 continue
      t(1) = w
      s = 0
      do 30 i = 1, n
         s = s + f(i, a(i))
   30 continue
      t(2) = s
      do 40 i = 1, n
         b(i) = g(i, a(i))
   40 continue
      w = 0
      do 45 i = 1, n
         w = mod(w * 3 + b(i), 1000003)
   45 continue
      t(3) = w
      s = 0
      do 50 i = 1, n
         s = s + g(2 * i, a(i))
   50 continue
      t(4) = s
      print '(a, 4i10)', ' EQVS', t
      end

      integer function f(i, v)
      integer i, v, t, heavy, u(2)
      common /acc/ u
      equivalence (t, u(1))
      f = heavy(i, v + mod(t, 5))
      end

      integer function g(i, v)
      integer i, v, p, heavy, r(1)
      common /par/ r
      equivalence (p, r(1))
      g = heavy(i, v + p)
      end

      integer function heavy(j, v)
      integer j, v, k
      heavy = v
      do 10 k = 1, 300
         heavy = mod(heavy * 7 + k + j, 1009)
   10 continue
      end
