C User comments kept (-cu): comment lines of every kind (and a blank
C line) stand between the cards of continued statements on the MASTER and
C on the workers; a PARAMETER statement, a DO statement and a CALL are
C continued; column 6 holds !, *, C, c, $, a digit or a letter. The
C comments go into the parallel program with the cards.
C zarn-options: -cu
      program cardscu
      integer n, m
      parameter (n = 150, m = 120)
      double precision p(n, m), q(n), r
      integer i,
C the loop indices
     !        j
      character*24 title
      title = 'sums of the rows'
      do 10 j = 1,
! the columns
     C   m
        do 10 i = 1, n
          p(i, j) = dble(mod(i + 3 * j, 11))
     c            / 7
 10   continue
      call rows(p, q, n,
*     the matrix, its sums and its size
     $          m)
      r = 0
      do 20 i = 1, n
 20   r = r + q(i)
      print '(a, 3f20.8)', title, q(1), q(n), r
      end

      subroutine rows(p, q, n, m)
      integer n, m, i, j, k, l
      parameter
     ! (l = 20)
      double precision p(n, m), q(n)
      do 30 i = 1, n
        q(i) = 0
        do 30 j = 1, m
          do 30 k = 1, l
            q(i) = q(i)
c             the k-th term
     1             + sqrt(p(i, j)

     x             + dble(k))
*
     *             * 0.5d0
 30   continue
      end
