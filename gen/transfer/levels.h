// The MASTER's routines that hand a level's work to the workers and take the
// results back: the resumable zarn_send_level_<line> with its loop
// splitting, zarn_rec_level_<line>, and one send and one receive routine
// per worker instruction; on the WORKER side the same instruction writers
// give the inline code that receives the input and sends the output.
#pragma once

namespace zarn {

struct Ins;
struct Lev;
struct Mod;
struct Prog;

void Lev_genSendLevel(Prog* prog, Lev* lev);
void Ins_genSend(Prog* prog, Lev* lev, Ins* ins);
void Lev_genRecLevel(Prog* prog, Lev* lev);
void Ins_genRec(Prog* prog, Lev* lev, Ins* ins);

// The module whose statements a level holds.
Mod* Gen_levMod(Prog* prog, const Lev* lev);
// The 1-based position of an instruction in its level (internal error when
// it is not there).
long Gen_insPos(const Lev* lev, const Ins* ins);

}  // namespace zarn
