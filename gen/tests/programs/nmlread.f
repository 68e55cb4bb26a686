C A NAMELIST group read by its name in the place of the format, then
C by nml=; the values scale a parallel loop. The DYNAMIC model once let
C the master alone read the first group and sent nothing after it.
C zarn-levels: 2
      program nmlread
      integer n
      parameter (n = 400)
      double precision a(n), s, scale
      integer i, k, nit
      namelist /pars/ scale, nit
      open (unit = 11, file = 'pars.nml', status = 'unknown')
      write (11, '(a)') ' &pars scale = 2.5, nit = 40 /'
      write (11, '(a)') ' &pars scale = 0.5, nit = 7 /'
      rewind (11)
      read (11, pars)
      do 10 i = 1, n
        a(i) = 0
        do 15 k = 1, 300
          a(i) = a(i) + scale * sqrt(dble(i + k + nit))
 15     continue
 10   continue
      s = 0
      do 20 i = 1, n
        s = s + a(i)
 20   continue
      print '(a, i4, f24.8)', ' pars', nit, s
      read (11, nml = pars)
      close (11, status = 'delete')
      do 30 i = 1, n
        a(i) = 0
        do 35 k = 1, 300
          a(i) = a(i) + scale * cos(dble(i * nit + k))
 35     continue
 30   continue
      print '(a, i4, 3f20.8)', ' nml=', nit, a(1), a(n / 2), a(n)
      end
