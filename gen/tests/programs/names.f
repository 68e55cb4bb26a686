C Names and labels of the user that the parallel program would use too: a
C COMMON block named like a level's (ZARN_SEND_LEVEL_38_COM), routines
C MASTER_MAIN, ZARN_ERROR and ZARN_EXEC_LEVEL_38, a local ZARN_N, a local
C VALS_1 beside a COMMON block VALS, and a loop on the workers that ends
C on label 5268. Each keeps its own meaning. The loop of label 5268 must
C start on line 38 (the level's number), so lines here are counted.
      program names
      integer n
      parameter (n = 240)
      double precision a(n), b(n), s, zarn_n, vals_1
      integer i, k
      common /zarn_send_level_38_com/ s
      common /vals/ a
      double precision zarn_exec_level_38
      external zarn_exec_level_38
      zarn_n = 2.5d0
      vals_1 = 0.5d0
      s = 1.0d0
      call master_main(n)
C
C
C
C
C
C
C
C
C
C
C
C
C
C
C
C
C
C
      do 5268 i = 1, n
        b(i) = 0
        do 5267 k = 1, 300
          b(i) = b(i) + zarn_exec_level_38(a(i) + dble(k)) * zarn_n
 5267   continue
 5268 continue
      call zarn_error(b, n)
      print '(4f20.8)', b(1), b(n), s, vals_1
      end

      subroutine master_main(n)
      integer n, i
      double precision a(240), s
      common /zarn_send_level_38_com/ s
      common /vals/ a
      do 10 i = 1, n
        a(i) = dble(mod(i * 11, 17)) / 4 + s
 10   continue
      end

      subroutine zarn_error(b, n)
      integer n, i
      double precision b(n), s
      common /zarn_send_level_38_com/ s
      do 10 i = 1, n
        s = s + b(i)
 10   continue
      end

      double precision function zarn_exec_level_38(x)
      double precision x
      zarn_exec_level_38 = sqrt(x) / 3
      end
