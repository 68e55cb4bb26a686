c     support.f as zarn.gen writes it (without -shmem, -tm and -rpdt).

      subroutine zarn_init_lib( zarn_n )
      implicit none
      include 'net.inc'
      include 'conv.inc'
      include 'packet.inc'
      include 'error.inc'
      integer*4 n, zarn_n, zarn_total_proc, zarn_current_proc
      zarn_n = 0
      zarn_number_of_nodes = zarn_total_proc()
      if ( (zarn_n.eq.zarn_master_node) .and.
     *  (zarn_number_of_nodes.lt.2) ) call zarn_error(
     *  zarn_error_one_node, zarn_master_error, 0 )
      zarn_number_of_workers = zarn_number_of_nodes - 1
      do n = 0, zarn_max_number_of_nodes-1
        zarn_is_master( n ) = .false.
      enddo
      if ( zarn_current_proc().eq.zarn_master_node )
     *  zarn_is_master( 0 ) = .true.
      return
      end

      subroutine zarn_init_broadcast_dym()
      implicit none
      include 'net.inc'
      include 'conv.inc'
      integer*4 zarn_init_broadcast
      dowhile( zarn_init_broadcast(0, 1, zarn_number_of_nodes - 1)
     *  .ne.zarn_normal_state )
      enddo
      return
      end
