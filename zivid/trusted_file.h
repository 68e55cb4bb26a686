// The one reader of the files that steer a run (the defaults file, project
// files, directory marks, records, lock files): a name that another account
// can plant in a shared directory must never lead the reader to disclose a
// file, block on a pipe or take all memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zivid/trusted_open.h"

namespace zarn {

// Bounds of the whole file; a few settings lines take far less.
inline constexpr std::size_t kTrustedFileSizeLimit = 1u << 20;
// Bounds of one line: a key and a path of up to 4095 characters fit.
inline constexpr std::size_t kTrustedLineLimit = 8192;

struct TrustRules {
    TrustedOwner owner = TrustedOwner::user;
    std::size_t maxBytes = kTrustedFileSizeLimit;
    std::size_t maxLine = kTrustedLineLimit;  // 0: lines are not bounded (a binary record)
    // A link is followed only for a file the user named himself.
    bool followLink = false;
};

// A list of paths the user named himself (a project list): anyone's, a link
// followed, one path of at most 4095 characters a line; a hundred thousand
// long paths stay below its size.
inline constexpr TrustRules kPathListRules{TrustedOwner::anyone, 16u << 20, 4096, true};

struct TrustedFile {
    TrustRefusal refusal = TrustRefusal::none;
    int error = 0;          // errno of `unreadable` and `absent`
    std::size_t line = 0;   // the first line past the bound, for `lineTooLong` (from 1)
    std::size_t limit = 0;  // the bound passed, for `tooLarge` and `lineTooLong`
    std::string text;       // the whole file, when read
    mode_t mode = 0;        // its permission bits, when read

    explicit operator bool() const { return refusal == TrustRefusal::none; }
    // Why it was not read, as a clause for a message naming the file:
    // "it is a symbolic link", "line 3 is longer than 8192 characters", or
    // the system's text for the error.
    std::string why() const;
};

// Reads the file at `path` whole, opened and checked by openCheckedFile
// (zivid/trusted_open.h), and bounded in size and line length. Nothing of a
// refused file is kept.
[[nodiscard]] TrustedFile readTrustedFile(const std::string& path, const TrustRules& rules = {});

// The lines of `text`, each without its '\n'; a last line without one counts,
// an empty text has none.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace zarn
