// zarn.mak: the Makefile generator stage; the work is in run.cpp.
#include "base/berror.h"
#include "nmaker/nmaker.h"

int main(int argc, char** argv) { zarn::runToNormalExit(zarn::nmaker::runNmaker, argc, argv); }
