C zarn-options: -tms -cb
C SAVE and DATA: a table and a weight set by DATA and read by a parallel
C loop, a SAVEd counter of calls, DATA in a subroutine.
      program savedata
      integer n
      parameter (n = 256)
      double precision tab(4), wt, r(n)
      integer i, k, calls
      data tab /1.5d0, 2.5d0, 3.5d0, 4.5d0/, wt /0.25d0/
      do 20 i = 1, n
        r(i) = 0
        do 25 k = 1, 300
          r(i) = r(i) + wt * sqrt(tab(mod(i + k, 4) + 1) * dble(k))
 25     continue
 20   continue
      do 30 i = 1, 3
        call count(calls)
 30   continue
      print '(3f20.8)', r(1), r(n / 2), r(n)
      print '(i6)', calls
      end

      subroutine count(calls)
      integer calls, seen
      double precision acc(50)
      integer i, k
      save seen, acc
      data seen /0/
      seen = seen + 1
      do 40 i = 1, 50
        if (seen .eq. 1) acc(i) = 0
        do 45 k = 1, 2000
          acc(i) = acc(i) + 1d0 / dble(i + k + seen)
 45     continue
 40   continue
      calls = seen
      print '(i4, f20.10)', seen, acc(50)
      end
