// zarn.gen: the generator stage; the work is in frame/run.cpp.
#include "base/berror.h"
#include "gen/frame/run.h"

int main(int argc, char** argv) { zarn::runToNormalExit(zarn::runGenerator, argc, argv); }
