C zarn-levels: 3
c     A dummy array read one element before its first declared element
c     and one past its last, where the array it stands for goes on: the
c     routines declare X(L:N) and their loops read X(J-1) and X(J+1) for
c     J from L to N. ACT finds the wrap its caller set (through WRAP) in
c     X(L-1) and X(N+1); HALO sets the wrap itself before its loop, and a second loop
c     writes Z(L-1) to Z(N+1), past both ends of its Z(L:N). The parts must move the
c     sections whole, as the loops reach them: the elements past the
c     declared bounds were once left out, and the worker that took the
c     last part summed the values it happened to hold. All values are
c     small integers, so every sum is exact and any difference is wrong.
      program wraps
      integer n, i
      parameter (n = 3000)
      double precision x(0:n+1), y(0:n+1), z(0:n+1), t, s
      do 10 i = 0, n + 1
         x(i) = dble(mod(i*7, 13))
         y(i) = dble(mod(i*5, 11))
         z(i) = -1.0d0
 10   continue
      call wrap(x, n)
      call act(x(1), 1, n, t)
      print '(a, 3f16.1)', ' ACT  ', t, x(0), x(n+1)
      call halo(y(1), z(1), 1, n, t)
      s = 0.0d0
      do 20 i = 0, n + 1
         s = s + z(i)*dble(i + 1)
 20   continue
      print '(a, 4f16.1)', ' HALO ', t, s, z(0), z(n+1)
      end

      subroutine wrap(x, n)
      integer n
      double precision x(0:n+1)
      x(0) = x(n)
      x(n+1) = x(1)
      end

      subroutine act(x, l, n, t)
      integer l, n, j, k, m
      double precision x(l:n), t
      t = 0.0d0
      do 20 j = l, n
         m = j
         do 15 k = 1, 400
            m = mod(m*7 + k, 13)
 15      continue
         t = t + (x(j+1) - x(j))**2 + (x(j) - x(j-1))**2 + dble(m)
 20   continue
      end

      subroutine halo(y, z, l, n, t)
      integer l, n, j, k, m
      double precision y(l:n), z(l:n), t
      y(l-1) = y(n)
      y(n+1) = y(l)
      t = 0.0d0
      do 20 j = l, n
         m = j
         do 15 k = 1, 400
            m = mod(m*5 + k, 11)
 15      continue
         t = t + y(j-1)*y(j+1) + dble(m)
 20   continue
      do 40 j = l - 1, n + 1
         m = j
         do 35 k = 1, 400
            m = mod(m*3 + k, 7)
 35      continue
         z(j) = y(j) + dble(m)
 40   continue
      end
