// zarn.san: the syntax analysis stage. Options into a settings record, one
// run, the exit status.
#include <cstdio>

#include "san/core/messages.h"
#include "san/run.h"
#include "stage/msg.h"
#include "zivid/nfile.h"

// Runs the analysis once over the command line; a call without arguments prints the banner, and a
// usage or about request its text, each ending with -1 before any analysis starts.
int main(int argc, char** argv) {
    using namespace zarn;
    name_of_me = program_number::syntax;
    if (argc < 2) {
        std::fputs(sanBannerText().c_str(), stdout);
        nexit(-1);
    }
    Msg_setProgram(sanMessageProgram());
    Msg_start(argc, argv);
    SanSettings settings = scanOptions(argc, argv);
    if (settings.request != SanSettings::Request::run) {
        std::fputs(settings.request == SanSettings::Request::usage ? sanUsageText().c_str() : sanAboutText().c_str(),
                   stdout);
        Msg_exit(-1);
    }
    int status = 0;
    // The lambda hands its result back through status, captured by reference.
    Msg_reportingOutOfMemory([&] { status = runSyntaxAnalysis(argc, argv, settings); });
    Msg_exit(status);
}
