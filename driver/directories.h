// The file-system side of the driver: machine profiles, the database and
// target directories with the rules that keep the user's files safe, the
// runtime copy, the stage file with the resume decision, and path helpers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/directory_claim.h"
#include "driver/options.h"
#include "core/pipeline_files.h"
#include "core/runtime_copy.h"
#include "stage/profile_table.h"

namespace zarn {

// The triplet in use: row N of -profile<N>, row 1 when none was given.
const ProfileTriplet& chosenTriplet(const DriverState& state);

// Selects profile N (0 = the first): stdProf names its fun.std entry.
void selectProfile(DriverState& state, int number);

// Replaces the first "$ZARN", or else the first "$(ZARN)", by the
// installation directory.
std::string substituteInstallDir(const DriverState& state, const std::string& path);

// The canonical absolute path of `name`: every component must exist and
// symbolic links are followed. On failure returns nullopt and puts
// "<path>: <system error text>" into `error`.
std::optional<std::string> absolutePath(const std::string& name, std::string* error = nullptr);

// Refuses (driver message) a database or target directory whose removal or
// clearing could touch what the driver did not create: the working or home
// directory, a parent of either, the directory of an input file, one inside
// the other, and a database directory that is a symbolic link.
void checkDirectoriesAreSafe(const DriverState& state);

// Refuses, before anything is created or kept locked, a database or target
// directory that another run holds (with that run's lock message) or that
// is not the pipeline's own (see lockDatabase).
void checkOwnership(const DriverState& state);

// Is the database directory below the target directory? Its claim makes
// only the last directory of its path, so the target is taken first then.
bool databaseInsideTarget(const DriverState& state);

// The name of a directory without a trailing "/." ("db/." and "db/./" are
// "db"): a directory can be neither made nor removed by a name whose last
// part is ".", and every message names it as the user means it.
std::string plainDirectoryName(std::string path);

// Takes the database directory for this run (creating it when missing) and
// holds it while the returned lock lives: a second run on it, the driver's
// or the GUI's, is refused with a driver message. The lock is inherited by
// the stages. The directory must carry the pipeline's mark, or hold no file
// and get it; any other is refused, naming its first file (claimAndLock).
[[nodiscard]] DirectoryLock lockDatabase(const DriverState& state);
// The same for the target directory: two runs never write one target.
[[nodiscard]] DirectoryLock lockTarget(const DriverState& state);

// Removes what writers killed before they ended (stages, an earlier driver,
// the GUI) left in the (locked) database and target directories: their
// temporary files, regular files only.
void removeTemporaryFiles(const DriverState& state);

// Fresh run: empties the (locked) database directory and clears the target
// directory (or creates it). Either is refused, before anything is removed,
// when it holds an entry that the pipeline does not write there.
void prepareDirectories(const DriverState& state);

// Clears the target directory `dir` by clearTarget (directory_claim.h), as
// the GUI does, or refuses it with 2126 before anything is touched; each
// file kept aside is warning 3138 naming both names.
void clearDirectory(const std::string& dir, const std::string& makefileName);

// A resumed run: keeps aside (warning 3138) the target's files that may
// hold the user's changes (editedTargetFiles of pipeline_files.h), before
// the stages write them again.
void keepEditedTargetFilesAside(const DriverState& state);

// Records in the target's mark what was written into it since `before`
// (recordTargetFiles of pipeline_files.h); a failure to write the mark ends
// the run.
void recordTargetFiles(const DriverState& state, const TargetRecord& before);

// Names in the target's mark, before the generator runs, the include files
// it copies from the installation (recordInstalledIncludes of
// runtime_copy.h); a failure to write the mark ends the run.
RecordedIncludes recordInstalledIncludes(const DriverState& state);
// After the generator and the record of what it wrote: the lines of the
// include files it did not copy are put back (takeBackInstalledIncludes of
// core/runtime_copy.h); a mark that cannot be written ends the run.
void takeBackInstalledIncludes(const DriverState& state, const RecordedIncludes& recorded);

// Copies libZARN.a and LOAD of the chosen profile into the target directory.
void copyRuntimeFiles(const DriverState& state);

// Removes the database directory when it holds only database files;
// otherwise keeps it with a warning.
void removeDatabase(const DriverState& state);

std::string stageFilePath(const DriverState& state);
std::string projectListPath(const DriverState& state);

void writeStageFile(const DriverState& state, int stage);

// The resume point: 1..6 when the previous run stopped there on the same,
// unchanged input files and left every container closed cleanly; 0 for a
// fresh run.
int readStageFile(const DriverState& state);

// The text of project.prj: one absolute input path per line. Every input
// file must exist; formed before anything is removed.
std::string projectListText(const DriverState& state);
void writeProjectList(const DriverState& state, const std::string& text);

}  // namespace zarn
