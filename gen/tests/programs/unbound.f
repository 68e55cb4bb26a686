C zarn-sequential: flow 3647 SCALE's loop reaches Y(M), which Y(LY) does not bound
C zarn-sequential: dynamic 3647 SCALE's loop reaches Y(M), which Y(LY) does not bound
c     A dummy whose declared bound says nothing of what the loop reaches:
c     SCALE declares Y(LY) and is passed LY = 1, the old way of writing
c     an array of any size, while its loop runs Y(1) to Y(M). The parts
c     cannot tell which elements they must move (the section was once cut
c     at the declared bound, so the results past Y(1) never came back):
c     the loop stays sequential, with warning 47 naming Y and its line.
      program unbound
      integer n, i
      parameter (n = 3000)
      double precision y(n), s
      do 10 i = 1, n
         y(i) = dble(mod(i*3, 7))
 10   continue
      call scale(y, 1, n)
      s = 0.0d0
      do 20 i = 1, n
         s = s + y(i)*dble(i)
 20   continue
      print '(a, f20.1)', ' SUM ', s
      end

      subroutine scale(y, ly, m)
      integer ly, m, j, k, q
      double precision y(ly)
      do 20 j = 1, m
         q = j
         do 15 k = 1, 400
            q = mod(q*7 + k, 13)
 15      continue
         y(j) = 2.0d0*y(j) + dble(q)
 20   continue
      end
