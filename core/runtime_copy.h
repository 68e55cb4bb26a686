// The runtime files a generated program is built with, copied from the
// installation's profile into the target, the same for the driver and the
// GUI: which profile names a place in the installation, and how each copy
// is made and fails.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pipeline_files.h"

namespace zarn {

// What follows "fun.std/" in a profile path; empty when there is no
// "fun.std" or nothing follows it.
std::string profileTriplet(std::string_view profilePath);

// True when the profile triplet names a directory below config/ and nothing
// outside it: relative, no "." or ".." part, not empty.
bool isSafeTriplet(const std::string& triplet);

// Why one runtime file did not reach the target.
struct RuntimeCopyFailure {
    enum class Kind {
        foreignProfile,  // the triplet names no place below the installation's config/
        missing,         // the installation has no such file
        notCopied,       // it could not be copied (`error` says why)
    };
    Kind kind = Kind::notCopied;
    std::string name;    // libZARN.a or LOAD
    std::string source;  // its place in the installation
    std::string error;   // the path and the system's reason
};

// Copies libZARN.a and LOAD of the profile `triplet` from `installDir`
// (ending in "/") into `targetDir`, each replaced whole through a temporary
// of the pipeline's rule: never written through a link planted at its name,
// never left cut by a full disk or a kill. Each is named in the target's
// record before it is copied; a record that cannot be written fails that
// copy (its `error` names the mark), and the file is not copied. When a copy
// fails and its line cannot be taken back either, `error` says so too. A triplet
// that could lead out of the installation's config tree is refused before
// anything is read. The failures, in the order of the files; none when both
// were copied.
std::vector<RuntimeCopyFailure> copyRuntimeFilesInto(const std::string& installDir, const std::string& triplet,
                                                     const std::string& targetDir);

// The include files named in a target's record before the generator runs:
// the bytes each is about to hold, and the line each replaced (nothing when
// the record had none).
struct RecordedIncludes {
    std::map<std::string, FileFingerprint> coming;
    std::map<std::string, std::optional<FileFingerprint>> replaced;
};

// Names in the record of the target `targetDir`, before the generator runs,
// the include files it copies from the installation `installDir` (ending in
// "/"; zivid/directory_mark.h: kInstalledIncludeNames) with the bytes of the
// installation's copies, which it copies whole (through a temporary renamed
// over the name): a run stopped after the generator and before its record
// (a kill, a full disk at the mark) leaves copies the next run knows for
// the pipeline's, and one stopped during a copy leaves the name as it was.
// A file the installation lacks is not named. `recorded` receives what was
// named and the lines it replaced, for takeBackInstalledIncludes. False,
// with the path in `failed` and errno set, when the mark cannot be replaced.
[[nodiscard]] bool recordInstalledIncludes(const std::string& installDir, const std::string& targetDir,
                                           RecordedIncludes& recorded, std::string& failed);

// After the generator, and after the files it wrote were recorded: the line
// of each include file named by recordInstalledIncludes that the record
// still holds but the file at its name does not match (the generator
// stopped before it copied that one, and an earlier copy stands there) is
// put back as it was, so the earlier copy stays the pipeline's. False, with
// the path in `failed` and errno set, when the mark cannot be replaced.
[[nodiscard]] bool takeBackInstalledIncludes(const std::string& targetDir, const RecordedIncludes& recorded,
                                             std::string& failed);

}  // namespace zarn
