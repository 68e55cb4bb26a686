// Who besides the user can write in a file or directory, judged from its
// mode, owner group and the account database: the one rule of the claim of
// a build's directories (core/), the GUI's work tree and the daemon's run
// directory and lock file, so that no door refuses what another accepts.
#pragma once

#include <sys/stat.h>

namespace zarn {

// Can an account other than the effective user write in what `info`
// describes? Write for others always counts. Group write counts only when
// the group has another member: a group is the user's alone when it is the
// user's primary group or lists the user, no other account lists it, and no
// other account has it as its primary group (umask 002 with a group of
// one's own). A group that cannot be looked up counts as shared.
[[nodiscard]] bool othersCanWrite(const struct stat& info);

}  // namespace zarn
