C zarn-sequential: flow 3647 GATH's loop reads X through an index, which X(N) does not bound
c     A dummy array read through an index array past its declared bound:
c     GATH declares X(N) and its loop reads X(IDX(J)), where the caller's
c     index runs to N+1 and its array goes on. The analysis cannot say
c     which elements an index array names, so the section it describes
c     is the declared X(1:N); the part that read X(N+1) once summed a
c     value it happened to hold. In the FLOW model, where the part
c     receives X, the loop stays sequential with warning 47; in the
c     DYNAMIC model every worker holds the caller's X and it is split.
      program indirect
      integer n, i
      parameter (n = 3000)
      integer x(0:n+1), idx(n), s
c     The caller fills its arrays by recurrences, so that GATH's loop is
c     the one a model could split.
      x(0) = 1
      do 10 i = 1, n + 1
         x(i) = mod(x(i-1)*7 + i, 13) + 1
 10   continue
      idx(1) = 2
      do 20 i = 2, n
         idx(i) = idx(i-1) + 1
 20   continue
      call gath(x(1), idx, n, s)
      print '(a, 2i12)', ' GATH ', s, x(n+1)
      end

      subroutine gath(x, idx, n, s)
      integer n, x(n), idx(n), s, j, k, m
      s = 0
      do 20 j = 1, n
         m = j
         do 15 k = 1, 400
            m = mod(m*7 + k, 13)
 15      continue
         s = s + x(idx(j))*1000 + m
 20   continue
      end
