// The one open-and-check step for the files that steer a run (defaults,
// project files, directory marks, records, stage files, lock files): what
// another account can plant at such a name, a link, a pipe, a device or a
// file of its own, is refused by kind before a byte is read.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "zivid/unique_fd.h"

namespace zarn {

// Why a file was not used; `none` when it was.
enum class TrustRefusal {
    none,
    absent,        // nothing at the name (ENOENT, ENOTDIR): the caller may look elsewhere
    link,          // a symbolic link at the name: it is never followed
    notRegular,    // a pipe, a device, a directory, a socket
    foreignOwner,  // it belongs to another account
    tooLarge,      // more bytes than a bounded reader's bound
    lineTooLong,   // a line longer than a bounded reader's bound
    unreadable,    // open or read failed for another cause (`error` holds errno)
};

// Whose files are trusted.
enum class TrustedOwner {
    user,        // the effective user's own
    userOrRoot,  // also root's: the files of the installation under $ZARN
    anyone,      // a file the user named explicitly (a project list, a source)
};

// Is `owner` one the rule trusts? The same accounts are trusted with a
// directory on the way to a build's (core/): the user's own and root's.
[[nodiscard]] bool isTrustedOwner(uid_t owner, TrustedOwner rule);

// What a write open does when nothing stands at the name.
enum class Creation {
    never,     // nothing there is `absent`
    ifAbsent,  // the file is made; a name taken meanwhile is judged as found
    only,      // the file is made; anything at the name is refused (EEXIST)
};

struct OpenRules {
    TrustedOwner owner = TrustedOwner::user;
    // A link is followed only for a file the user named himself.
    bool followLink = false;
    // Opened for reading and writing (a lock file) instead of reading only.
    bool forWriting = false;
    // With forWriting: for writing alone (a file rewritten where it is,
    // which the user may write and not read).
    bool writeOnly = false;
    // With forWriting: whether a missing file is made, exclusively and
    // never through a link, with `createMode` (less the umask).
    Creation create = Creation::never;
    mode_t createMode = 0666;
};

struct CheckedFile {
    UniqueFd fd;  // open only when `refusal` is none
    TrustRefusal refusal = TrustRefusal::none;
    int error = 0;      // errno of `absent`, `link` (ELOOP) and `unreadable`
    struct stat info {};  // of the open descriptor, when it was checked
    // Made by this open: new, empty and the user's, so neither checked
    // (`info` is left empty) nor in need of a truncation.
    bool created = false;

    explicit operator bool() const { return refusal == TrustRefusal::none; }
};

// Opens `path` without following a link (unless the rules allow it),
// without blocking and without taking a terminal, then checks on the open
// descriptor, never on the name, which may change in between, that it is a
// regular file of a trusted owner. The descriptor is left non-blocking,
// which changes nothing for a regular file. The open and the fstat are the
// file layer's (nfile_os.h), so a test can make either fail. A write open
// that may create tries the exclusive creation first: a new file costs one
// open. With Creation::only, something at the name is `unreadable` with
// EEXIST.
[[nodiscard]] CheckedFile openCheckedFile(const std::string& path, const OpenRules& rules = {});

// The accepted file as a stdio stream for reading; the descriptor passes to
// the stream. Null, with errno set, when the stream cannot be made (the
// descriptor is then closed with `file`).
[[nodiscard]] std::FILE* checkedFileStream(CheckedFile& file);

// The refusals of the open as a clause for a message naming the file:
// "it is a symbolic link", "it is not a regular file", "it belongs to
// another user", or the system's text for `error`. Empty for the bounds,
// which the bounded reader words itself.
std::string openRefusalText(TrustRefusal refusal, int error);

}  // namespace zarn
