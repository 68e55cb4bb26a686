C Formatted I/O around and inside parallel candidates: bounds read back
C from a file the program wrote, a table written line by line inside a
C loop, a WRITE inside a loop around a heavy inner loop, internal WRITE
C and READ, and a STOP in the main program.
      program io
      integer n
      parameter (n = 300)
      double precision a(n), s
      integer i, k, lo, hi
      character*20 line
      open (unit = 11, file = 'bounds.dat', status = 'unknown')
      write (11, '(2i6)') 3, n - 2
      rewind (11)
      read (11, '(2i6)') lo, hi
      close (11, status = 'delete')
      write (*, '(a, 2i6)') ' bounds', lo, hi
      do 10 i = 1, n
        a(i) = 0
 10   continue
      do 20 i = lo, hi
        do 25 k = 1, 300
          a(i) = a(i) + sqrt(dble(i + k))
 25     continue
 20   continue
      do 30 i = 1, 5
        write (*, 100) i, a(i), a(n + 1 - i)
 30   continue
      write (line, '(f20.6)') a(n / 2)
      read (line, '(f20.6)') s
      write (*, '(a, a)') ' as text:', line
      do 40 i = 1, n
        a(i) = 0
        do 45 k = 1, 300
          a(i) = a(i) + cos(s * dble(i + k))
 45     continue
 40   continue
      write (*, 100) n, a(1), a(n)
      do 50 i = 1, n
        a(i) = 1
        do 55 k = 1, 2000
          a(i) = a(i) + sin(dble(i) + dble(k) / 1000)
 55     continue
        if (mod(i, 100) .eq. 0) write (*, 100) i, a(i)
 50   continue
      stop
 100  format (' row', i4, 2f18.6)
      end
