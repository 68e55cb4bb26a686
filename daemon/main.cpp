// zarnd: runs the stage programs of this installation for the GUI.
#include "daemon/service.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<zarn::daemon::Settings> settings = zarn::daemon::parseOptions(args);
    if (!settings) return 1;
    return zarn::daemon::runZarnd(*settings);
}
