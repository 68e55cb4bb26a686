C     Dummies bound to different members of one COMMON block: a
C     matrix-vector product and a vector update (heavy enough per element
C     to pay for the job) whose arrays all lie in one block. Beside them a
C     real overlap, two sections of one array passed to one routine, whose
C     loop must keep its order.
      program comarg
      integer n
      parameter (n = 300)
      double precision a(n, n), x(n), y(n), z(n), w(n)
      common /vecs/ a, x, y, z, w
      integer i, j
      do 10 j = 1, n
        x(j) = dble(mod(3 * j, 17)) / 5.0d0
        w(j) = dble(mod(j, 7))
        do 10 i = 1, n
          a(i, j) = dble(mod(i + 2 * j, 11)) / 9.0d0
   10 continue
      do 20 i = 1, 5
        call matvec(a, x, y, n)
        call update(x, y, z, n)
   20 continue
      call prefix(w, w(2), n - 1)
      print '(a, 3f20.8)', ' result', x(1), y(n), z(n / 2)
      print '(a, 3f20.8)', ' prefix', w(1), w(n / 2), w(n)
      end

      subroutine matvec(a, x, y, n)
      integer n, i, j
      double precision a(n, n), x(n), y(n), s
      do 20 i = 1, n
        s = 0.0d0
        do 10 j = 1, n
          s = s + a(i, j) * x(j)
   10   continue
        y(i) = s
   20 continue
      end

      subroutine update(x, y, z, n)
      integer n, i, k
      double precision x(n), y(n), z(n), t
      do 10 i = 1, n
        t = x(i)
        do 5 k = 1, 4000
          t = t * 0.999d0 + sin(y(i) + dble(k) / 4000.0d0) / 4000.0d0
    5   continue
        z(i) = t
        x(i) = z(i) / (1.0d0 + abs(y(i)))
   10 continue
      end

      subroutine prefix(x, y, m)
      integer m, i
      double precision x(m), y(m)
      do 10 i = 1, m
        y(i) = 0.5d0 * x(i) + 1.0d0
   10 continue
      end
