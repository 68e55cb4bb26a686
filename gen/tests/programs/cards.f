C Continuation cards of every kind: column 6 holds !, *, C, c, $, a digit
C or a letter, and comment lines stand between the cards of a statement.
C The COMMON statement, the READ with END= and the assignments of the
C loop on the workers keep every card in the parallel program.
      program cards
      integer n
      parameter (n = 240)
      double precision a(n), b(n), c(n), s, t
      integer i, k, m
      common /vals/ a,
     !              b,
C a comment line inside the statement
     *              c
      open (unit = 12, file = 'cards.dat', status = 'unknown')
      do 10 i = 1, 77
        write (12, '(f12.6)') dble(i) / 7
 10   continue
      rewind (12)
      m = 0
 20   read (12, '(f12.6)',
     !      end = 30) t
      m = m + 1
      b(m) = t
      goto 20
 30   close (12, status = 'delete')
      call fill(m)
      do 50 i = 1, n
        c(i) = 0
        do 55 k = 1, 300
          c(i) = c(i) + sqrt(a(i)
     !       + dble(k))
c a lower-case comment
     $       * 1.5d0
! a comment of its own
     1       + b(i)
*
     x       / 2
   ! an indented comment
     C       - 0.25d0
     c       * a(i)
 55     continue
 50   continue
      s = 0
      do 60 i = 1, n
 60   s = s + c(i)
      print '(i6, 3f20.8)', m, c(1), c(n), s
      end

      subroutine fill(m)
      integer m, n
      parameter (n = 240)
      double precision a(n), b(n), c(n)
      common /vals/ a, b,
     !              c
      integer i
      do 40 i = 1, n
        a(i) = dble(mod(i * 7, 13))
     !       + dble(i) / 3
     *       - dble(m) / 110
 40   continue
      end
