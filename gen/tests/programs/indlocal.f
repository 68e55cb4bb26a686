C zarn-levels: 1
c     (With messages that cost nothing both loops are split; at the
c     harness's message costs one of them is worth it.)
c     A local array and a COMMON array read through an index array: the
c     analysis cannot say which elements the index names, so their
c     sections are their declared bounds, which are their storage; the
c     loops are split and the parts move those bounds whole. The index is
c     a permutation that reaches the first and the last element.
      program indlocal
      integer n, i, j, k, m, s, t
      parameter (n = 3000)
      integer x(n), idx(n), y
      common /tab/ y(n)
      do 10 i = 1, n
         x(i) = mod(i*7, 13) + 1
         y(i) = mod(i*5, 11) + 1
         idx(i) = mod(i*17, n) + 1
 10   continue
      s = 0
      do 20 j = 1, n
         m = j
         do 15 k = 1, 400
            m = mod(m*7 + k, 13)
 15      continue
         s = s + x(idx(j))*1000 + m
 20   continue
      call tsum(idx, n, t)
      print '(a, 2i12)', ' SUMS ', s, t
      end

      subroutine tsum(idx, n, t)
      integer n, idx(n), t, j, k, m, y
      common /tab/ y(3000)
      t = 0
      do 20 j = 1, n
         m = j
         do 15 k = 1, 400
            m = mod(m*5 + k, 11)
 15      continue
         t = t + y(idx(j))*1000 + m
 20   continue
      end
