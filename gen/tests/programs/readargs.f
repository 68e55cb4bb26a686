C What the master alone reads into the dummies of a subroutine reaches
C every node: a CHARACTER*(*) scalar and array (read again internally
C afterwards), and a NAMELIST group of dummies. The DYNAMIC model once
C sent an assumed-length dummy at the length code the database stores for
C "any length", and the run crashed.
C zarn-levels: 1
      subroutine gets(iu, s, tags, v, nv)
      integer iu, nv
      character*(*) s, tags(2)
      double precision v
      namelist /opts/ v, nv
      read (iu, '(a)') s
      read (iu, '(a)') tags
      read (iu, opts)
      end

      program readargs
      integer n, i, k, ios, nv, kt
      parameter (n = 300)
      double precision a(n), v, x
      character*24 line
      character*6 tags(2)
      open (unit = 11, file = 'args.dat', status = 'unknown',
     &      iostat = ios)
      write (11, '(a)') '2.75 0.5'
      write (11, '(a)') '12'
      write (11, '(a)') '30'
      write (11, '(a)') ' &opts v = 3.5, nv = 4 /'
      rewind (11)
      call gets(11, line, tags, v, nv)
      close (11, status = 'delete')
      read (line, *) x
      read (tags(2), *) kt
      do 10 i = 1, n
        a(i) = 0
        do 15 k = 1, 300
          a(i) = a(i) + x * sqrt(dble(k + i + kt)) + v * nv + ios
 15     continue
 10   continue
      print '(3f20.8, 1x, a)', a(1), a(n / 2), a(n), tags(1)
      end
