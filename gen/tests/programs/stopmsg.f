C STOP under a logical IF: with a message that is never reached, and with
C a condition comparing against a character constant that is; a DO bound
C given by a character constant.
      program stpmsg
      integer n
      parameter (n = 400)
      double precision a(n)
      character*4 word
      integer i, k, lo
      lo = ichar('a') - 96
      do 10 i = ichar('a') - 96, n
        a(i) = 0
        do 15 k = 1, 300
          a(i) = a(i) + sqrt(dble(i * k))
 15     continue
 10   continue
      if (a(1) .lt. 0) stop 'it''s negative'
      print '(2f20.6)', a(lo), a(n)
      word = 'done'
      call check(a, n, word)
      print *, 'not reached'
      end

      subroutine check(a, n, word)
      integer n, i, k
      double precision a(n), b(300)
      character*(*) word
      do 20 i = 1, 300
        b(i) = 0
        do 25 k = 1, 300
          b(i) = b(i) + a(i) / dble(k)
 25     continue
 20   continue
      if (b(1) .lt. 0) stop 'VALUE OF B NOT ALLOWED: IT MUST BE POSITIVE
     1 OR ZERO'
      print '(f20.6)', b(300)
      if (word .eq. 'done') stop
      print *, 'not reached either'
      end
