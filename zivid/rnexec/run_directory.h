// Where a daemon keeps its lock file and, in multi-user mode, the local
// socket its callers connect to; one rule for the daemon, which makes the
// directory, and the client, which only looks there for its own daemon.
#pragma once

#include <optional>
#include <string>

namespace zarn::rnexec {

// The run directory for the mode: `ZARND_RUNDIR` when set; else in
// multi-user mode /run/zarnd, in per-user mode `$XDG_RUNTIME_DIR`, else
// /run/user/<uid>, else /tmp/zarnd-<uid>. It must be a directory (not a
// link) of the effective account that nobody else can write. With `create`
// a missing one is made (0755 multi-user, 0700 per-user); without, nothing
// is changed. Nothing, with `message` saying why, when no such place exists.
std::optional<std::string> runDirectory(bool multiUser, bool create, std::string& message);

// Where the multi-user daemon's socket is, as every account's client looks
// for it: no check of the directory, since the client asks the kernel who
// serves the socket.
std::string multiUserSocketPath();

}  // namespace zarn::rnexec
