// zarn.tan: the scheduler stage; the work is in run.cpp.
#include "base/berror.h"
#include "tan/run.h"

int main(int argc, char** argv) { zarn::runToNormalExit(zarn::tan::runScheduler, argc, argv); }
