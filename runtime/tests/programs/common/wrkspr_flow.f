c     The WORKER's own zarn_error of a FLOW program.

      subroutine zarn_error( code, whose )
      implicit none
      integer*4 code, whose
      integer*4 zarn_n
      zarn_n = 0
      call zarn_wrk_error( code, zarn_n )
      end
