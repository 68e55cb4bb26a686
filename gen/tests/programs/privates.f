C     Split loops whose scalars are private to each iteration: their
C     last values, the DO variables' final values, a temporary in COMMON
C     that a called routine reads, a dummy used as a temporary, a
C     CHARACTER temporary, steps 1 and -2, a loop of fewer iterations
C     than nodes (parts of one iteration), and loops sharing a label.
      program privs
      integer n
      parameter (n = 200)
      double precision a(n, n), e(n, n), b(n), c(n), d(n), s, t, w
      character*4 ch
      integer i, j, k, m
      common /cw/ w
      do 5 j = 1, n
        b(j) = dble(mod(7 * j, 11)) / 3.0d0
        do 5 i = 1, n
          a(i, j) = dble(mod(i + 3 * j, 13)) / 7.0d0
    5 continue
      do 30 j = 1, n
        s = 0.0d0
        t = b(j)
        do 20 i = 1, n
          m = i + j
          s = s + a(i, j) * t + dble(m)
          t = t * 0.5d0 + 1.0d0
   20   continue
        c(j) = s
   30 continue
      print '(a, 3f18.6, 3i6)', ' last', s, t, c(n), i, j, m
      do 40 j = n, 1, -2
        w = b(j) * 2.0d0
        d(j) = 0.0d0
        do 35 k = 1, n
          d(j) = d(j) + a(k, j) * w
   35   continue
        call addw(d(j))
   40 continue
      print '(a, 2f18.6, 2i6)', ' common', d(n), w, j, k
      do 60 j = 1, 3
        ch = 'ab' // char(ichar('a') + j)
        t = dble(j)
        do 55 k = 1, 400000
          t = t * 0.999d0 + sqrt(dble(k + ichar(ch(3:3))))
   55   continue
        b(j) = t
   60 continue
      print '(a, 4f20.8, 1x, a, 2i8)', ' short', b(1), b(2), b(3), t,
     &  ch, j, k
      do 70 j = 1, n
        do 70 i = 1, n
          s = 0.0d0
          do 65 k = 1, n
            s = s + a(k, i) * dble(j)
   65     continue
   70 e(i, j) = s
      print '(a, 3f18.6, 3i6)', ' shared', e(1, 1), e(n, n), s, i, j, k
      call dummy(a, c, n, s)
      print '(a, 2f18.6)', ' dummy', c(n), s
      end

      subroutine addw(x)
      double precision x, w
      common /cw/ w
      x = x + w
      end

      subroutine dummy(a, c, n, s)
      integer n, i, j
      double precision a(n, n), c(n), s
      do 20 j = 1, n
        s = 0.0d0
        do 10 i = 1, n
          s = s + a(j, i) * a(i, j)
   10   continue
        c(j) = s
   20 continue
      end
