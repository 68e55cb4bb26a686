C zarn-sequential: flow 3647 ROWS's loop reads A through an index, which A(M, N) does not bound
c     A dummy read past its leading bound through an index array: ROWS
c     declares A(M, N) and its loop reads A(IDX(K), K) for K from 1 to N,
c     where the caller's IDX(K) is M+1 and its array is A(M, N+1): the
c     element read is A(1, K+1). The analysis cannot say which rows an
c     index array names, so the section it describes is the declared rows
c     of the loop's columns; a part once moved rows 1 to M of its own
c     columns and read the rest from whatever it held. In the FLOW model,
c     where the part receives A, the loop stays sequential with warning
c     47; in the DYNAMIC model every worker holds the caller's A and the
c     loop is split. The caller fills and sums its arrays by recurrences,
c     so that ROWS's loop is the one a model could split.
      program idxlead
      integer m, n, i, j
      parameter (m = 20, n = 300)
      double precision a(m, n+1), b(n), s
      integer idx(n)
      a(m, 1) = 1.0d0
      do 20 j = 1, n + 1
         a(1, j) = dble(mod(int(a(m, max(j-1, 1)))*3 + j*7, 11))
         do 10 i = 2, m
            a(i, j) = dble(mod(int(a(i-1, j))*3 + j*7, 11))
 10      continue
 20   continue
      idx(1) = m + 1
      do 30 j = 2, n
         idx(j) = idx(j-1)
 30   continue
      call rows(a, idx, m, n, b)
      s = 0.0d0
      do 40 j = 1, n
         s = dmod(s*3.0d0 + b(j)*dble(j), 1000003.0d0)
 40   continue
      print '(a, f20.1)', ' SUM ', s
      end

      subroutine rows(a, idx, m, n, b)
      integer m, n, idx(n), k, l, q
      double precision a(m, n), b(n)
      do 30 k = 1, n
         q = k
         do 25 l = 1, 400
            q = mod(q*7 + l, 13)
 25      continue
         b(k) = a(idx(k), k)*2.0d0 + dble(q)
 30   continue
      end
