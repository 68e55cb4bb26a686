c     DYNAMIC model, two nodes: each waits about a second for the other
c     (the worker for its work, the master for the result) and measures
c     the processor time its wait took.  A waiting node must leave the
c     processor to the nodes that compute: a wait that polls all along
c     uses about as much processor time as it lasts.

      program master
      include 'net.inc'
      include 'conv.inc'
      include 'memory.inc'
      integer*4 zarn_n
      call zarn_setup( 1, 0, zarn_eval_memory )
      call zarn_init_lib( zarn_n )
      call master_main( zarn_n )
      call zarn_exit_2( zarn_n )
      end

      subroutine master_main( zarn_n )
      implicit none
      include 'net.inc'
      include 'packet.inc'
      integer*4 zarn_n, zarn_start_send, state, work
      real t0, t1, mine, other
      if ( zarn_is_master(zarn_n) ) then
        call sleep( 1 )
        state = zarn_start_send( 1 )
        work = 7
        call zarn_net_send( work, 1, 0, 4 )
        call zarn_stop_send()
        call cpu_time( t0 )
        call zarn_start_receive( 1 )
        call cpu_time( t1 )
        call zarn_net_receive( other, 1, 0, 4 )
        call zarn_stop_receive()
        mine = t1 - t0
        if ( mine .lt. 0.25 .and. other .lt. 0.25 ) then
          print *, 'idle: the waiting nodes rested'
        else
          print *, 'idle: processor seconds of a one-second wait:',
     *      ' master', mine, ' worker', other
        endif
      else
        call cpu_time( t0 )
        call zarn_start_receive( 0 )
        call cpu_time( t1 )
        call zarn_net_receive( work, 1, 0, 4 )
        call zarn_stop_receive()
        other = t1 - t0
        call sleep( 1 )
        state = zarn_start_send( 0 )
        call zarn_net_send( other, 1, 0, 4 )
        call zarn_stop_send()
      endif
      return
      end
