C zarn-levels: 1
C     Routines passed as arguments and called through a dummy procedure,
C     whose effects on COMMON storage the callers must see. APPLY calls
C     its dummy F: the main program passes TALLY, which counts its calls
C     in /CNTBLK/ and keeps the count for each index, so the loop around
C     CALL APPLY(TALLY, I) carries the count from one iteration to the
C     next and keeps its order. CHAIN passes its own dummy on to APPLY
C     (TALLY again, through two dummies), and the loop after it reads
C     the block the calls wrote. EACH calls its dummy function G, for
C     which only TRIPLE is passed: it reaches its arguments alone, and
C     the loop around CALL EACH(TRIPLE, V, I) is split (its own work
C     on W is worth a level), as is the loop that sets V and W.
      program proccom
      integer n
      parameter (n = 2000)
      integer h(n), cnt, v(n), w(n), i, k, s1, s2, s3, triple
      common /cntblk/ cnt, h
      external tally, triple
      cnt = 0
      do 10 i = 1, n
         v(i) = mod(i * 7, 13)
         w(i) = mod(i * 5, 11)
         h(i) = 0
   10 continue
      do 20 i = 1, n
         call apply(tally, i)
   20 continue
      s1 = 0
      do 30 i = 1, n
         s1 = mod(s1 * 3 + h(i), 1000003)
   30 continue
      do 40 i = 1, n / 2
         call chain(tally, n + 1 - i)
   40 continue
      s2 = 0
      do 50 i = 1, n
         s2 = mod(s2 * 3 + h(i), 1000003)
   50 continue
      do 60 i = 1, n
         call each(triple, v, i)
         do 55 k = 1, 200
            w(i) = mod(w(i) * 5 + k + v(i), 1021)
   55    continue
   60 continue
      s3 = 0
      do 70 i = 1, n
         s3 = mod(s3 * 3 + v(i) + w(i), 1000003)
   70 continue
      print '(a, 4i12)', ' SUMS', s1, s2, s3, cnt
      end

      subroutine apply(f, i)
      integer i
      external f
      call f(i)
      end

      subroutine chain(f, i)
      integer i
      external f
      call apply(f, i)
      end

      subroutine each(g, v, i)
      integer v(*), i, g
      external g
      v(i) = g(v(i) * 3, i * 2)
      end

      subroutine tally(i)
      integer i, k, s, h(2000), cnt
      common /cntblk/ cnt, h
      s = 0
      do 10 k = 1, 300
         s = mod(s * 7 + k + i, 1009)
   10 continue
      cnt = cnt + 1
      h(i) = h(i) + s + cnt
      end

      integer function triple(x, j)
      integer x, j, k
      triple = x
      do 10 k = 1, 300
         triple = mod(triple * 3 + k + j, 1013)
   10 continue
      end
