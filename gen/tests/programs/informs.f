C What the master alone reads, in every form, feeds a parallel loop: a
C NAMELIST group named in the place of the format (an array member and a
C COMMON member, with IOSTAT=), an implied-DO list whose count comes
C first, a read under a logical IF, reads ending a DO loop, lines of text
C read into a CHARACTER array and read again internally (as a NAMELIST
C group and list-directed), COMMON members read in a subroutine that
C names them otherwise (with ERR=), a variable read through its
C EQUIVALENCE partner, INQUIRE results (NAME= too) and a read that ends at
C END=.
C zarn-levels: 1
      subroutine rdcom(iu)
      integer iu
      double precision p, q
      common /blk/ p, q
      read (iu, *, err = 9) p, q
      return
 9    p = -1
      end

      program informs
      integer n
      parameter (n = 300)
      double precision a(n), w(8), xs(3), c(4), e1, e2, scale, r, t
      integer i, k, m, ios, ioe, nit, last, kk, num
      logical there, isopen
      character*8 names(2)
      character*30 text(2)
      character*40 fname
      common /cfg/ nit
      common /blk/ e1, e2
      equivalence (c(2), r)
      namelist /grid/ xs, nit
      namelist /pars/ scale
      open (unit = 11, file = 'more.dat', status = 'unknown')
      write (11, '(a)') ' &grid xs = 1.5, 2.5, 3.5, nit = 9 /'
      write (11, '(a)') '5 0.5 1.5 2.5 3.5 4.5'
      write (11, '(a)') 'alpha'
      write (11, '(a)') 'beta'
      write (11, '(a)') ' &pars scale = 1.25 /'
      write (11, '(a)') '1.5 2.5 3 4.25'
      write (11, '(a)') '7 8'
      write (11, '(a)') 'bad'
      write (11, '(a)') '0.75'
      write (11, '(a)') '17'
      rewind (11)
      read (11, grid, iostat = ios)
      k = 1
      if (k .gt. 0) read (11, *) m, (w(i), i = 1, m)
      do 5 i = 1, 2
 5    read (11, '(a)') names(i)
      read (11, '(a)') text(1)
      read (11, '(a)') text(2)
      read (text(1), pars)
      read (text(2), *) c(1), c(2), kk, c(3)
      call rdcom(11)
      read (11, *, iostat = ioe, err = 7) t
 7    read (11, *) c(4)
      inquire (unit = 11, opened = isopen, number = num, name = fname)
      inquire (file = 'more.dat', exist = there)
      last = 0
 8    read (11, *, end = 9) last
      goto 8
 9    close (11, status = 'delete')
      if (.not. there) scale = -scale
      do 10 i = 1, n
        a(i) = 0
        do 15 k = 1, 300
          t = xs(mod(i, 3) + 1) * w(mod(k, m) + 1) + r * kk
          a(i) = a(i) + scale * sqrt(t + dble(i * nit + k + last))
     &      + e1 * c(1) + e2 * c(3) + c(4) * num
     &      + index(names(i / 200 + 1), 'a')
 15     continue
 10   continue
      print '(i3, i4, 3f20.8)', ios, i, a(1), a(n / 2), a(n)
      print '(l2, 1x, a, 1x, a, 1x, a, l2)', isopen, names, fname(1:8),
     &  ioe .ne. 0
      end
