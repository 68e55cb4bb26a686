C A STOP with a message ends the program after a converted loop: the
C message, continued on a second card, goes where the compiler's runtime
C puts it (standard error, after "STOP ", with the blanks that pad the
C first card to column 72), never into the program's output.
      program stptxt
      integer n
      parameter (n = 400)
      double precision a(n)
      integer i, k
      do 10 i = 1, n
        a(i) = 0
        do 15 k = 1, 300
          a(i) = a(i) + sqrt(dble(i * k))
 15     continue
 10   continue
      print '(2f20.6)', a(1), a(n)
      if (a(n) .gt. 0) stop 'THE RUN ENDS HERE: A(N) IS POSITIVE,
     1 AS EXPECTED'
      print *, 'not reached'
      end
