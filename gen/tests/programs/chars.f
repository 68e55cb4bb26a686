C CHARACTER data: a CHARACTER*8 array and a CHARACTER*3 array set in a
C parallel loop beside the numbers, substrings and concatenation.
      program chars
      integer n
      parameter (n = 240)
      character*8 names(n)
      character*3 tags(n)
      character*10 digits
      double precision v(n)
      integer i, k, d
      data digits /'0123456789'/
      do 10 i = 1, n
        v(i) = 0
        do 15 k = 1, 300
          v(i) = v(i) + sin(dble(i) / dble(k))
 15     continue
        d = mod(i, 10) + 1
        names(i) = 'item-' // digits(d:d) // digits(11 - d:11 - d)
        if (v(i) .gt. 0) then
          tags(i) = 'pos'
        else
          tags(i) = 'neg'
        end if
 10   continue
      do 20 i = 1, n, 47
        print '(1x, a8, 1x, a3, f18.8)', names(i), tags(i), v(i)
 20   continue
      print '(1x, a)', names(n)(1:4) // tags(1) // names(2)(6:8)
      end
