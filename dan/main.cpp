// zarn.dan: the data-usage analysis stage. Options into the settings record,
// one run, the exit status.
#include <cstdio>

#include "dan/program/messages.h"
#include "dan/program/options.h"
#include "dan/program/run.h"
#include "stage/msg.h"
#include "zivid/nfile.h"

int main(int argc, char** argv) {
    using namespace zarn;
    using namespace zarn::dan;
    name_of_me = program_number::data;
    registerDanMessages();
    Dan d;
    d.opt = scanOptions(argc, argv);
    // The three text cases have no break: they rely on nexit not returning, so only a run request
    // gets past the switch to the analysis.
    switch (d.opt.request) {
    case Options::Request::banner: std::fputs(danBannerText().c_str(), stdout); nexit(-1);
    case Options::Request::usage: std::fputs(danUsageText().c_str(), stdout); nexit(-1);
    case Options::Request::about: std::fputs(danAboutText().c_str(), stdout); nexit(-1);
    case Options::Request::run: break;
    }
    // Comes after the switch, so a banner, usage or about request ends before Msg_start is called.
    Msg_start(argc, argv);
    Msg_reportingOutOfMemory([&] { runDataAnalysis(d, argc, argv); });
}
