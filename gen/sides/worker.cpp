// The WORKER side of the parallel program.
#include "gen/sides/worker.h"

#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "gen/support/support.h"

namespace zarn {

namespace {

void code(const char* text) { Out_code_puts(text); }

}  // namespace

void Wrk_writeError(Prog* prog) {
    code("");
    Comment_header(prog, 73);
    code("subroutine zarn_wrk_error(code, zarn_n)");
    Sup_implicitNone();
    code("integer*4 code");
    code("include   'packet.inc'");
    code("include 'conv.inc'");
    code("include   'error.inc'");
    code("include   'net.inc'");
    code("integer*4 zarn_n, zarn_start_send, zarn_current_proc");
    if (Env_isSwt(EnvSwt_tm)) {
        code("include 'profile.inc'");
        code("real*8 zarn_prof( zarn_prof_num_params )");
    }
    code("dowhile( zarn_start_send(zarn_master_node).ne.zarn_normal_state )");
    code("enddo");
    code("call zarn_net_send( zarn_error_packet, 1, 0, 4 )");
    code("call zarn_net_send( code, 1, 0, 4 )");
    code("call zarn_net_send( zarn_current_proc(), 1, 0, 4 )");
    code("call zarn_stop_send()");
    code("call zarn_stop( 1 )");
    code("end");
    if (!is2src()) return;
    code("");
    // The same three arguments as the MASTER's zarn_error: support.f, which
    // both programs link, calls it so.
    code("subroutine zarn_error( code, whose, node )");
    Sup_implicitNone();
    code("integer*4 code, whose, node");
    code("integer*4 zarn_n");
    if (Env_isSwt(EnvSwt_shmem)) {
        code("integer*4 zarn_current_proc");
        code("zarn_n = zarn_current_proc()");
    } else {
        code("zarn_n = 0");
    }
    code("call zarn_wrk_error( code, zarn_n )");
    code("end");
}

}  // namespace zarn
