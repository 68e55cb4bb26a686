// zarn.gen, the generator stage: loads the model the scheduler saved and
// writes the parallel program (or, with -pio, the pragma copies of the
// sources) into the target directory; its exit status says whether a
// parallel program was produced.
#pragma once

namespace zarn {

struct Prog;

// Exit status when the program has no work placed on workers.
inline constexpr int genNotParallelized = 127;
// Exit status when a routine from outside the project is named like one of
// the parallel program's own.
inline constexpr int genNameRefused = 2;

// The whole program: its exit status (0, 2 or 127), or no return after a
// fatal message or an information request.
int runGenerator(int argc, char** argv);

// Keeps sequential every module whose worker parts the generated code could
// not carry soundly (a local hiding an intrinsic it calls, a dummy array of
// unknown size in the FLOW model), each reported; whether any worker part
// is left in the program.
bool Gen_refuseUnsafeModules(Prog* prog);

// The generation itself, on a loaded model with its statements built and
// the reader open: the MASTER and WORKER sides, support files, modules and
// project lists.
void Gen_writeProgram(Prog* prog);

}  // namespace zarn
