// The routines through which the MASTER program ends: the run-time error
// report zarn_error, zarn_stop_2 (every STOP of the user's program),
// zarn_exit_2, in the DYNAMIC model zarn_stop_level_worker, and with time
// profiling zarn_flush_prof; and the -vw trace prints of the MASTER's sends
// and receives.
#pragma once

namespace zarn {

struct Ins;
struct Prog;

void Mst_writeError(Prog* prog);
void Mst_writeStop(Prog* prog);
void Mst_writeFlushProf(Prog* prog);
void Mst_traceSend(Prog* prog, Ins* ins);
void Mst_traceReceive(Prog* prog, Ins* ins);

}  // namespace zarn
