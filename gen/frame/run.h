// zarn.gen, the generator stage: loads the model the scheduler saved and
// writes the parallel program (or, with -pio, the pragma copies of the
// sources) into the target directory; its exit status says whether a
// parallel program was produced.
#pragma once

namespace zarn {

struct Prog;

// Exit status when the program has no work placed on workers.
inline constexpr int genNotParallelized = 127;

// The whole program: its exit status (0 or 127), or no return after a
// fatal message or an information request.
int runGenerator(int argc, char** argv);

// The generation itself, on a loaded model with its statements built and
// the reader open: the MASTER and WORKER sides, support files, modules and
// project lists.
void Gen_writeProgram(Prog* prog);

}  // namespace zarn
