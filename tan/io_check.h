// The check whether the DYNAMIC model can run the program's I/O: an I/O
// statement that reads into an array of unknown size cannot broadcast it to
// every node, so such a statement restricts the program to the FLOW model.
#pragma once

namespace zarn {

struct Prog;

namespace tan {

// With the model left to the automatic choice every such statement is
// reported (message 37) and FLOW is forced; with DYNAMIC asked for, the
// first one ends the run (message 38); with FLOW asked for nothing is read.
void Env_checkIoArrays(Prog* prog);

}  // namespace tan
}  // namespace zarn
