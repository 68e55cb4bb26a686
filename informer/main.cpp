// zarn.inf: the information collector stage; the work is in informer.cpp.
#include "base/berror.h"
#include "informer/informer.h"

int main(int argc, char** argv) { zarn::runToNormalExit(zarn::informer::runInformer, argc, argv); }
