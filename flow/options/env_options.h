// The option parser of the programs that load the program model (the code
// generator, and in its own variant the GUI's model reader): the command
// line read in two passes into the current Env and the program's project
// name. The scheduler reads its machine profile between the two passes and
// calls the passes itself.
#pragma once

#include <string_view>

namespace zarn {

struct Env;
struct Prog;

// The whole parse: ZARN into zarnDir (fatal application error 30 when it is
// not set), virtual files on, both passes, then Env_finishOptions. Ends the
// program for -about, -?, -MessageList. Returns 1.
[[nodiscard]] int Env_parseOptions(Prog* prog, int argc, char** argv);

// One word of each pass; words the pass does not know are ignored.
void Env_firstPassWord(Env* env, std::string_view word);
void Env_secondPassWord(Env* env, Prog* prog, std::string_view word);

// After the second pass: the path of 0.src in the database directory, the
// packet size rounded up to a whole number of DOUBLE PRECISION elements, and
// repeated transfers only in profiled code.
void Env_finishOptions(Env* env);

}  // namespace zarn
