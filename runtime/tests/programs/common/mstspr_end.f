c     The MASTER support routines as zarn.gen writes them into mstspr
c     (without -tm): the error report, the replacement of STOP, the normal
c     end, and the release of the workers of a level (DYNAMIC model).

c     zarn_error works on a copy of its node argument: its callers pass
c     the constant 0, which gfortran keeps in read-only memory.
      subroutine zarn_error( aCode, whose, node )
      implicit none
      integer*4 aCode, code, whose, node, where, zarn_current_proc
      include 'packet.inc'
      include 'error.inc'
      character*(6) place
      character*(15) prefix
      data           prefix /' ** Error ** : '/
      code = aCode
      where = node
      if ( whose .eq. zarn_master_error ) then
        place = 'MASTER'
        where = zarn_current_proc()
      else if ( whose .eq. zarn_worker_error ) then
        place = 'WORKER'
      else
        code = zarn_error_internal
      endif
      if ( code .eq. zarn_error_internal ) then
      print *, prefix, place, '(', where, ')', ': internal error'
      else if ( code .eq. zarn_error_net ) then
      print *, prefix, 'Network processing error'
      else if ( code .eq. zarn_error_one_node ) then
      print *, prefix, 'Sorry, ZARN must uses more than one processors'
      else
      print *, prefix, 'Unknown'
      endif
      call zarn_stop( 1 )
      end

      subroutine zarn_stop_2( zarn_n, code )
      implicit none
      include 'net.inc'
      include 'conv.inc'
      integer*4 zarn_n
      integer code
 3    continue
      call zarn_stop( code )
      return
      end

      subroutine zarn_exit_2( zarn_n )
      integer*4 zarn_n
      call zarn_stop_2( zarn_n, 0 )
      end

      subroutine zarn_stop_level_worker( zarn_n )
      implicit none
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      integer*4 zarn_n, i, result, zarn_start_send
      do i = 1, zarn_number_of_workers
        result = zarn_start_send( i )
        call zarn_net_send(zarn_stop_level_packet, 1, 0, 4)
        call zarn_stop_send()
      enddo
      end
