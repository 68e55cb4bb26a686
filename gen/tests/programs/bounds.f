C The bounds of the declarations a converted loop keeps, given by values
C the loop never names: COMMON variables as upper bounds, as a lower bound
C and before an assumed-size last dimension, dummy arguments, PARAMETER
C constants and literals, and COMMON variables that bound the array of a
C routine the loop calls. Every loop reads one column and writes the one
C before it, so a worker that took other bounds mixes the columns.
C zarn-levels: 7
      program bounds
      integer nr, nc, n0, n1
      common /dims/ nr, nc, n0, n1
      double precision y(200, 6)
      integer i, j
      nr = 200
      nc = 6
      n0 = -2
      n1 = 3
      do 10 j = 1, 6
        do 10 i = 1, 200
          y(i, j) = dble(i) + 1000 * dble(j)
 10   continue
C     each routine goes on from what the one before left
      call upper(y)
      call show('common    ', y)
      call star(y)
      call show('assumed   ', y)
      call lower(y)
      call show('lower     ', y)
      call args(y, 200, 6)
      call show('argument  ', y)
      call param(y)
      call show('parameter ', y)
      call literl(y)
      call show('literal   ', y)
      call calls(y)
      call show('callee    ', y)
      end

      subroutine show(what, y)
      character*10 what
      double precision y(200, 6)
      print '(1x, a, 4f16.6)', what, y(1, 1), y(200, 1), y(7, 2),
     1  y(9, 5)
      end

      subroutine upper(y)
      integer nr, nc, n0, n1
      common /dims/ nr, nc, n0, n1
      double precision y(nr, nc)
      integer i, j, k
      do 20 j = 1, 5
        do 20 i = 1, 200
          do 20 k = 1, 200
            y(i, j) = y(i, j) + y(i, j + 1) * 1d-3 / k
 20   continue
      end

      subroutine star(y)
      integer nr, nc, n0, n1
      common /dims/ nr, nc, n0, n1
      double precision y(nr, *)
      integer i, j, k
      do 20 j = 1, 5
        do 20 i = 1, 200
          do 20 k = 1, 200
            y(i, j) = y(i, j) + y(i, j + 1) * 1d-3 / k
 20   continue
      end

      subroutine lower(y)
      integer nr, nc, n0, n1
      common /dims/ nr, nc, n0, n1
      double precision y(nr, n0:n1)
      integer i, j, k
      do 20 j = -2, 2
        do 20 i = 1, 200
          do 20 k = 1, 200
            y(i, j) = y(i, j) + y(i, j + 1) * 1d-3 / k
 20   continue
      end

      subroutine args(y, m, n)
      integer m, n
      double precision y(m, n)
      integer i, j, k
      do 20 j = 1, 5
        do 20 i = 1, 200
          do 20 k = 1, 200
            y(i, j) = y(i, j) + y(i, j + 1) * 1d-3 / k
 20   continue
      end

      subroutine param(y)
      integer mr
      parameter (mr = 200)
      double precision y(mr, 6)
      integer i, j, k
      do 20 j = 1, 5
        do 20 i = 1, 200
          do 20 k = 1, 200
            y(i, j) = y(i, j) + y(i, j + 1) * 1d-3 / k
 20   continue
      end

      subroutine literl(y)
      double precision y(200, 6)
      integer i, j, k
      do 20 j = 1, 5
        do 20 i = 1, 200
          do 20 k = 1, 200
            y(i, j) = y(i, j) + y(i, j + 1) * 1d-3 / k
 20   continue
      end

C A loop the user marks parallel, saying what it reads and writes; it
C calls a routine that sees the column and the one after it as an array
C of the COMMON extent, which it uses nowhere else.
      subroutine calls(y)
      double precision y(200, 6)
      integer j
      do 20 j = 1, 5
*$ZARN PARDO IN={Y(1:200,J:J+1)} OUT={Y(1:200,J)}
        call column(y(1, j))
 20   continue
      end

      subroutine column(z)
      integer nr, nc, n0, n1
      common /dims/ nr, nc, n0, n1
      double precision z(nr, 2)
      integer i, k
      do 10 i = 1, 200
        do 10 k = 1, 200
          z(i, 1) = z(i, 1) + z(i, 2) * 1d-3 / k
 10   continue
      end
