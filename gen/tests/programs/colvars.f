C Loops that hand one column of an array to a routine per iteration, the
C column's extent held in a local set once from a PARAMETER: the call
C passes the same value on every run, so the callee touches one column.
C The same loop over a local that a routine may change must keep the
C whole array.
      program colvars
      integer m, n
      parameter (m = 120, n = 90)
      double precision a(m, n), s(n), v(n)
      integer i, j, len, lenv
      len = m
      lenv = m
      call clamp(lenv)
      do 10 i = 1, n
        do 10 j = 1, m
          a(j, i) = dble(i + 2 * j) / dble(m)
 10   continue
C The extent is a local set once: one column per iteration.
      do 20 i = 1, n
        call scale(a(1, i), len, s(i))
 20   continue
C clamp may change lenv: the whole array.
      do 30 i = 1, n - 1
        call scale(a(1, i), lenv, v(i))
 30   continue
      print '(3f20.8)', s(1), s(n / 2), s(n)
      print '(3f20.8)', v(1), v(n / 2), v(n - 1)
      print '(2f20.8)', a(1, 1), a(m, n)
      end

      subroutine clamp(k)
      integer k
      if (k .gt. 1000) k = 1000
      end

      subroutine scale(c, len, total)
      integer len, j, k
      double precision c(len), total
      total = 0
      do 70 j = 1, len
        do 75 k = 1, 20
          total = total + sqrt(abs(c(j)) + dble(k))
 75     continue
        c(j) = c(j) * 1.5d0
 70   continue
      end
