// zarnd's command line, its two ways of starting (a detached daemon, or
// under inetd on descriptor 0), and the service loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zarn::daemon {

struct Settings {
    bool stop = false;       // -s: stop the running daemon
    bool multiUser = false;  // -m: serve every account (root only)
};

// The settings, or nothing after printing the usage line.
std::optional<Settings> parseOptions(const std::vector<std::string>& args);

// The whole program after option parsing: its exit status.
int runZarnd(const Settings& settings);

}  // namespace zarn::daemon
