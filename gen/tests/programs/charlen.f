C A loop that writes a CHARACTER*(*) dummy array beside a converted one:
C the array's elements have the length of the actual argument, known only
C at run time, so its module stays sequential (warning 3646) while the
C rest of the program runs in parallel. The array is filled by internal
C WRITEs, which every node of the DYNAMIC model runs itself, and a worker
C gets it with the call that the level hands out.
      program chrlen
      character*12 names(300)
      double precision a(300), v(300)
      integer i, k
      do 5 i = 1, 300
        write (names(i), '(a, i4.4)') 'point ', i
 5    continue
      do 10 i = 1, 300
        a(i) = 0
        do 15 k = 1, 1500
          a(i) = a(i) + sqrt(dble(i + k))
 15     continue
 10   continue
      call work(names, v, 300)
      print '(3f20.8)', a(300), v(1), v(300)
      print *, names(1), names(300)
      end

      subroutine work(names, v, n)
      integer n
      character*(*) names(n)
      double precision v(n), s
      integer i, k
      do 10 i = 1, n
        s = 0
        do 15 k = 1, 400
          s = s + sqrt(dble(ichar(names(i)(9:9)) + k))
 15     continue
        v(i) = s
        names(i)(1:1) = 'P'
 10   continue
      end
