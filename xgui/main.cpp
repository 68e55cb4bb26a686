// xzarn: the X/Motif front door of ZARN.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "xgui/core/catalogue.h"
#include "xgui/core/startup.h"
#include "xgui/shell/application.h"

// Scans the arguments first, so that a message listing returns 0 before any application is
// constructed.
int main(int argc, char** argv) {
    using namespace zarn::xgui;
    const std::vector<std::string> arguments(argv, argv + argc);
    const std::string programName = arguments.empty() ? std::string("xzarn") : arguments[0];
    const CommandLine line = scanCommandLine(arguments);
    if (line.listMessages) {
        List_Messages(stdout);
        return 0;
    }
    // A usage error doesn't end the run: the application still opens after it.
    if (line.usageError) Print_Usage(programName);
    try {
        Application app(programName, std::getenv("ZARN"));
        if (line.host) app.executionHost = *line.host;
        app.open(line.toolkitArguments);
        app.run();
    } catch (const std::bad_alloc&) {
        // A fixed text, since building a message could run out of memory again; other exceptions
        // aren't caught here.
        std::fputs("F5100: out of memory\n", stderr);
        return 2;
    }
}
