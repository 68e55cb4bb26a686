C A DO loop whose step is known only at run time and that keeps a
C counter of its own (M1 counts the elements taken): with a local step
C set in the routine, and with a step in COMMON inside a routine that
C handles many sequences one after the other, column by column.
      program stride
      integer lj, jump, n, i, j, k, inc
      parameter (n = 40)
      double precision x(900, n), w(900, n), s
      common /steps/ inc
      lj = 900
      inc = 3
      do 20 j = 1, n
        do 10 i = 1, lj
          x(i, j) = dble(i) + 0.01d0 * dble(j)
 10     continue
 20   continue
      call pick(x(1, 1), w(1, 1), lj)
      call many(x, w, lj, n)
      s = 0
      do 40 j = 1, n
        do 30 k = 1, lj / inc
          s = s + w(k, j) * dble(k + j)
 30     continue
 40   continue
      print '(f24.6)', s
      print '(3f18.6)', w(1, 1), w(lj / inc, 2), w(2, n)
      end

      subroutine pick(x, w, lj)
      integer lj, jump, m, m1, inc, k
      double precision x(*), w(*), t
      common /steps/ inc
      jump = inc
      m1 = 0
      do 10 m = 1, lj, jump
        m1 = m1 + 1
        t = x(m)
        do 5 k = 1, 200
          t = 0.5d0 * t + sqrt(abs(t) + dble(k))
  5     continue
        w(m1) = t * 2.0d0
 10   continue
      end

      subroutine many(x, w, lj, n)
      integer lj, n, m, m1, j, inc, k
      double precision x(900, n), w(900, n), t
      common /steps/ inc
      do 20 j = 2, n
        m1 = 0
        do 10 m = 1, lj, inc
          m1 = m1 + 1
          t = x(m, j)
          do 5 k = 1, 100
            t = 0.5d0 * t + sqrt(abs(t) + dble(k))
  5       continue
          w(m1, j) = t * 2.0d0 + w(m1, j - 1)
 10     continue
 20   continue
      end
