c     The WORKER error routine as zarn.gen writes it into wrkspr: it sends
c     the master an error packet and stops.

      subroutine zarn_wrk_error(code, zarn_n)
      implicit none
      integer*4 code
      include   'packet.inc'
      include 'conv.inc'
      include   'error.inc'
      include   'net.inc'
      integer*4 zarn_n, zarn_start_send, zarn_current_proc
      dowhile( zarn_start_send(zarn_master_node).ne.zarn_normal_state )
      enddo
      call zarn_net_send( zarn_error_packet, 1, 0, 4 )
      call zarn_net_send( code, 1, 0, 4 )
      call zarn_net_send( zarn_current_proc(), 1, 0, 4 )
      call zarn_stop_send()
      call zarn_stop( 1 )
      end
