// zarn.pan: the parallelism analysis stage. Information requests first, then
// the message system, then one run that ends through the stage library.
#include <cstdio>
#include <cstring>

#include "pan/program/options.h"
#include "pan/pan.h"
#include "zivid/nfile.h"

int main(int argc, char** argv) {
    using namespace zarn;
    name_of_me = program_number::parallelism;
    if (argc < 2) {
        std::fputs(Pan_bannerText().c_str(), stdout);
        nexit(-1);
    }
    if (std::strcmp(argv[1], "-?") == 0 || std::strcmp(argv[1], "-about") == 0) {
        std::fputs(std::strcmp(argv[1], "-?") == 0 ? Pan_usageText().c_str() : Pan_aboutText().c_str(), stdout);
        nexit(-1);
    }
    Msg_setProgram(panMessageProgram());
    Msg_start(argc, argv);
    Msg_reportingOutOfMemory([&] { Pan_run(argc, argv); });
}
