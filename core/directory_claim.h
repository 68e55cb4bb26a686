// How a build takes its database and target directories, the same for the
// driver and the GUI: one lock per directory, held for the whole build, and
// the rule that makes a directory the pipeline's own. Either program refuses
// a directory the other holds, with the lock's own words, before it clears
// or writes anything there.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zivid/directory_mark.h"
#include "zivid/unique_fd.h"

namespace zarn {

// A directory held for one build: the descriptor its advisory lock sits on,
// released when the holder lets it go or ends.
class DirectoryLock {
public:
    DirectoryLock() = default;
    explicit DirectoryLock(int fd) : fd_(fd) {}

    [[nodiscard]] bool held() const { return fd_.valid(); }
    void release() { fd_.reset(); }

private:
    UniqueFd fd_;  // closing it lets the lock go
};

// Why a directory was not taken.
enum class ClaimFailure {
    none,
    inUse,         // another run (the driver's or the GUI's) holds it
    cannotCreate,  // missing and not creatable, or not openable as a directory
    foreign,       // it holds `name`, which the pipeline did not write
    unreadable,    // it, or an entry of it, cannot be read
    notOwned,      // it, or its mark (`name`), belongs to another account
    cannotMark,    // the mark could not be written (errno in `error`)
    othersCanWrite,   // other accounts can write in it (`name`)
    othersCanRename,  // other accounts can write in `name`, which holds it or a directory on its way
    pathNotOwned,     // `name`, a directory on its way, belongs to another account
    foreignStep,      // its way leads through `name`, a link or directory of another account
};

struct DirectoryClaim {
    DirectoryLock lock;
    ClaimFailure failure = ClaimFailure::none;
    std::string name;  // foreign: the first entry, in name order; notOwned: what is another's
    int error = 0;     // the system's cause, where there is one

    [[nodiscard]] bool taken() const { return failure == ClaimFailure::none; }
};

// How the lock's descriptor behaves across exec: the driver's stages keep it,
// so that a stage outliving a killed driver still keeps others out; the GUI,
// whose stages the daemon starts, lets no program it starts inherit it.
enum class LockInheritance { byStages, none };

// One name of a path as walkPath reaches it: `entry` in the real directory
// `holder`, both as lstat sees them (a link before it is followed).
struct PathStep {
    std::string holder;
    struct stat holderInfo {};
    std::string entry;  // holder + "/" + the name
    struct stat entryInfo {};
    std::string linkTarget;  // what a link at `entry` holds
    bool last = false;       // the path's last name, no link's name after it
};

// Where a walk ended: at `reached`, the real path the whole path names (no
// link in it), or short of it with `error` (errno) at `failed`, the step
// whose name could not be reached (its entryInfo unset) or followed.
struct PathWalk {
    std::string reached;
    int error = 0;
    PathStep failed;
    bool stopped = false;  // `visit` stopped it at `failed`
};

// Walks `path` (a relative one from the working directory) name by name
// from the root as the system resolves it: each link is read and followed
// where it leads, ".." goes to the real parent, and every directory but the
// last must be one. Each name is looked at in the directory that holds it
// (openat, fstatat), so neither a name of the system's greatest length nor
// a path longer than PATH_MAX stops it; a name longer than the system
// allows fails with the system's ENAMETOOLONG. `visit`, when given, sees every name reached, links
// included, and may stop the walk by returning false.
[[nodiscard]] PathWalk walkPath(const std::string& path, const std::function<bool(const PathStep&)>& visit = {});

// Is `dir` the user's alone? No other account may write in it, nor rename or
// replace it or any directory on its way while a run writes there: every
// directory on the way, links followed, belongs to the user or root and is
// writable by no other account, or is sticky and the entry it holds on the
// way belongs to the user or root; every link on the way belongs to the user
// or root; `dir` itself belongs to the user and no other account can write
// in it. Group write is another account's only when the group has another
// member: a group private to the user (umask 002 with a group of one's own)
// leaves the user alone. A missing `dir` is judged as the directory about to hold it when
// `missingIsFine`. The rule of every directory a build writes into or
// removes from, for the driver and the GUI.
[[nodiscard]] DirectoryClaim checkUsersAlone(const std::string& dir, bool missingIsFine);

// Makes the directory `dir` (one level) so that no other account can write
// in it whatever the umask (a stricter umask is kept). 0 when made, else -1
// with errno (EEXIST when something is at the name).
[[nodiscard]] int makeOwnDirectory(const std::string& dir);

// Takes `dir` for a build: creates it when missing, locks it (inUse when any
// other run holds it, be it a driver or a GUI), and makes it the pipeline's
// own: a directory that carries the mark of `kind` is ours; one that holds no
// file (subdirectories of a target are never touched) gets the mark; any
// other is refused with its first file. A directory that is not the user's
// alone (checkUsersAlone), and a mark of another account, are refused. The
// database directory is never followed through a link; the target directory
// may be one, judged by its owner too.
[[nodiscard]] DirectoryClaim claimAndLock(const std::string& dir, PipelineDirectory kind, LockInheritance inheritance);

// Takes the lock of `dir` as claimAndLock does (inUse when any run holds
// it), for a removal that judges each entry itself: nothing is created,
// marked or judged but the directory's owner (notOwned for another
// account's). A directory that is not there gives no lock and no failure.
[[nodiscard]] DirectoryClaim lockForRemoval(const std::string& dir, PipelineDirectory kind);

// The same judgement without creating, marking or keeping anything: a
// missing directory passes; one that another run holds is inUse, whatever
// it holds at the moment (the other run may be clearing it).
[[nodiscard]] DirectoryClaim inspectDirectory(const std::string& dir, PipelineDirectory kind);

// Clears the (locked) target directory `dir` for a build from the start, as
// planTargetClearing (pipeline_files.h) plans it, the same for the driver
// and the GUI. Everything is judged before anything is touched: an entry
// the build would write over or through (`refused`) leaves the directory as
// it is. Then the directory gets the pipeline's mark when it has none, the
// files the user changed since a build wrote them are renamed aside
// (`keptAside`: the name and its new name), the pipeline's own files are
// removed and the mark's record forgets them, so that a file the user puts
// under one of those names later is judged as the user's. Subdirectories
// and every file of a name no stage writes stay.
struct TargetCleared {
    std::string refused;
    std::vector<std::pair<std::string, std::string>> keptAside;
    std::string failed;  // the path that could not be listed, renamed, removed or written
    int error = 0;
    [[nodiscard]] bool done() const { return refused.empty() && failed.empty(); }
};
[[nodiscard]] TargetCleared clearTarget(const std::string& dir, const std::string& makefileName);

// "it holds <name>, which ZARN 77 did not write": why a directory that
// holds `name` is refused, in the words of both front doors.
std::string foreignEntryReason(const std::string& name);
// The whole refusal of such a directory, as the GUI shows it and as the
// driver's message prints it after its number.
std::string foreignDirectoryText(const std::string& dir, const std::string& name);

// Why a directory is not the pipeline's (foreign, unreadable, notOwned), in
// the words both front doors put after the directory's name.
std::string claimRefusalReason(const DirectoryClaim& claim);

// The words with which a front door refuses a claim (the GUI's message; the
// driver's table holds the same words with its numbers).
std::string claimFailureText(const std::string& dir, PipelineDirectory kind, const DirectoryClaim& claim);

}  // namespace zarn
