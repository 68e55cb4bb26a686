// The names of the files that the pipeline itself writes into its database
// and target directories. The driver empties or removes such a directory only
// when everything in it bears one of these names, so a stage that writes a
// new kind of file must add its name here first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zivid/directory_mark.h"

namespace zarn {

// Does `name` hold a line break? The pipeline writes the names of sources and
// directories into files made of lines (project lists, the Makefile), which
// no line break can pass: both front doors refuse such a name at once,
// before anything is made or a stage is started.
[[nodiscard]] bool holdsLineBreak(std::string_view name);
// Why a directory of such a name is refused, after "is not used for ZARN 77
// files: ".
inline constexpr std::string_view kLineBreakReason = "its name holds a line break";

// Does the file at `path`, named `name` in the target directory, carry the
// tag its generator writes? The Makefile and the generated Fortran sources
// begin with a line ending in "zarn"; a file of such a name without it is
// the user's; an empty one is a generator's killed or stopped by a full disk
// before its first byte (isReplaceableGenerated). Names whose files need
// not carry one (objects, programs, reports, project lists, include files)
// pass.
bool carriesGeneratorTag(const std::string& path, const std::string& name, const std::string& makefileName);

// The record of the files each completed stage left in a database
// directory (database_record.h).
inline constexpr const char* kDatabaseRecordName = "stages.zarn";

// A file the stages write into the database directory: a global or
// per-module database file (<number>.<extension> of a known extension), a
// container, 0.ext or a temporary file of its replacement, the saved program
// models, the driver's own files. Extensions and names compare without case,
// since the stages open lower-case names of upper-case documented ones.
bool isDatabaseFileName(const std::string& name);

// A temporary file that a stage writes into the database directory and
// renames or removes before it ends (zivid/temporary_names.h makes and knows
// them all, and the database's record's, which the front doors replace
// whole): one that is there when no stage runs was left by a stage that
// was killed, and is removed.
bool isDatabaseTemporaryName(const std::string& name);

// A temporary file of one that the pipeline replaces whole in the target
// directory (its mark, the runtime copies, the Makefile named
// `makefileName`): one that is there when no run writes was left by a
// writer that was killed, and is removed.
bool isTargetTemporaryName(const std::string& name, const std::string& makefileName);

// What a name of the target directory is to the pipeline.
enum class TargetFileKind {
    none,       // not a name the pipeline writes: the user's
    generated,  // written by the driver or a stage on every run: the runtime
                // copies, the generated sources, include files, project
                // lists, Makefile.cfg and the Makefile
    built,      // made by the generated Makefile: objects and the programs
    report,     // named after the project or a source: .PAR .SCH .RES .INF .PRG .PRF
};
TargetFileKind targetFileKind(const std::string& name, const std::string& makefileName);

// Which write of a file is at its name: its device and inode, the time of
// its last change and the time its bytes were last written (by which a
// build is dated). Never kept in the record, only compared within a run:
// a step that writes a file again with the very bytes it held (a resumed
// generator, a runtime copy from the same installation) has still written
// it, and the file is the pipeline's.
struct FileWrite {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    std::int64_t modifiedSeconds = 0;
    bool operator==(const FileWrite&) const = default;
};

// The fingerprint by which the driver knows a file of the target directory
// as the one the pipeline wrote: its size and a 64-bit FNV-1a hash of its
// bytes. Two fingerprints are equal when the bytes are; `write` is only
// filled for a file read now (fingerprintFile).
struct FileFingerprint {
    FileFingerprint() = default;
    FileFingerprint(std::uint64_t size, std::uint64_t hash, FileWrite write = {}) : size(size), hash(hash), write(write) {}
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    FileWrite write;
    bool operator==(const FileFingerprint& other) const { return size == other.size && hash == other.hash; }
};
// Nothing when the file cannot be read.
std::optional<FileFingerprint> fingerprintFile(const std::string& path);

// The files the pipeline wrote into a target directory, by name. It is kept
// in the target's mark, after the mark's line, one file a line:
// "<size> <hash, 16 hex digits> <name>". Clearing the target removes only
// the files listed with their fingerprint; a listed file that changed since
// is the user's edit and is kept aside.
using TargetRecord = std::map<std::string, FileFingerprint>;
std::string encodeMark(PipelineDirectory kind, const TargetRecord& record);
// The record of a mark; lines that are not record lines are skipped.
TargetRecord decodeMarkRecord(const std::string& held);

// A file the stages (or the generated Makefile when the program is built)
// write into the target directory: the copied runtime files, the generated
// sources, include files, project lists, Makefile.cfg and the Makefile named
// `makefileName`, their objects and the two programs, and the reports named
// after the project or a source (.PAR, .SCH, .RES, .INF, .PRF, .PRG). Exact
// case: these names are written as they stand.
bool isTargetFileName(const std::string& name, const std::string& makefileName);

struct DirectoryEntry {
    std::string name;
    std::filesystem::file_type kind;  // of the entry itself: a link is never followed
};

// Whose one entry of a target directory is, by the one rule that both a
// clearing for a build (planTargetClearing) and a removal on the user's word
// (pipeline_removal.h) follow; `record` is the mark's. The mark itself is
// the caller's to pass over.
enum class TargetVerdict {
    users,        // not the pipeline's (a name no stage writes, a report no record lists, a subdirectory)
    pipelines,    // written by the pipeline and unchanged, made by the generated Makefile, a
                  // Makefile or source with its generator's tag, or a killed writer's temporary
    mayBeEdited,  // a name a stage writes, but changed since it was written, or not known to be
                  // the pipeline's: a clearing keeps it aside, a removal keeps it
    inTheWay,     // a link under a name a stage writes, or a Makefile or source without its
                  // generator's tag: a stage would write through it or over it
};
TargetVerdict judgeTargetEntry(const std::string& dir, const DirectoryEntry& entry, const TargetRecord& record,
                               const std::string& makefileName);

// What clearing the target directory `dir` does with its files: those of
// pipeline names that the mark's record lists with their fingerprint, and what the generated
// Makefile builds, are removed; a listed file changed since it was written,
// and a file that a stage writes on every run but that the record does not
// list and no generator's tag shows for one of ours, are kept aside (renamed
// to asideNameFor); everything else, the user's files and reports among
// them, subdirectories and links of names no stage writes, is left alone.
// `refused` names the first entry the run would write over or through (a
// link under a name a stage writes, a Makefile or source without its
// generator's tag): then nothing may be touched. Nothing is changed here.
struct TargetClearing {
    std::vector<std::string> remove;
    std::vector<std::string> setAside;
    std::string refused;
    bool unreadable = false;  // the directory could not be listed
};
TargetClearing planTargetClearing(const std::string& dir, const std::string& makefileName);

// The entries of pipeline names that the mark of the target `dir` lists and
// that may hold the user's changes by judgeTargetEntry's verdict (a file
// changed since it was written): what a resumed run keeps aside before its
// stages write them again. What the verdict leaves to the user (a
// subdirectory) or refuses (a link, a pipe) is not among them.
std::vector<std::string> editedTargetFiles(const std::string& dir, const std::string& makefileName);

// A free name in `dir` for `name` kept aside: <name>.edited, .edited1, ...
std::string asideNameFor(const std::string& dir, const std::string& name);

// Renames each of `names` of `dir` to its free name (asideNameFor), in
// order, listing each with its new name in `keptAside`; stops at the first
// that cannot be renamed, its path in `failed` and errno set (false).
bool keepTargetFilesAside(const std::string& dir, const std::vector<std::string>& names,
                          std::vector<std::pair<std::string, std::string>>& keptAside, std::string& failed);

// The entries of `dir` in name order, so that the first foreign one is the
// same on every run; false when the directory or an entry cannot be read.
bool listEntries(const std::string& dir, std::vector<DirectoryEntry>& entries);

// The fingerprints of the regular files of pipeline names in `dir`.
TargetRecord targetFingerprints(const std::string& dir, const std::string& makefileName);

// Records in the mark of the target `dir` every file of a pipeline name that
// was written since `before` (taken before the step wrote), whether its
// bytes changed or not, keeps the listed files that were not written and
// forgets those that are gone. A directory without the target mark is left
// as it is. False, with the path in `failed` and errno set, when the mark
// cannot be replaced.
bool recordTargetFiles(const std::string& dir, const std::string& makefileName, const TargetRecord& before,
                       std::string& failed);

// Records in the mark of the target `dir` that the file `name` holds (or is
// about to hold) the bytes of `print`, the other lines kept; `previous`
// receives the line it replaces, if any, for restoreTargetRecord. A
// directory without the target mark is left as it is. False, with the path
// in `failed` and errno set, when the mark cannot be replaced.
bool recordTargetFile(const std::string& dir, const std::string& name, const FileFingerprint& print,
                      std::optional<FileFingerprint>& previous, std::string& failed);

// Records in the mark of the target `dir` that each file of `coming` holds
// (or is about to hold) the bytes given for it, the other lines kept. A
// directory without the target mark is left as it is. False, with the path
// in `failed` and errno set, when the mark cannot be replaced.
bool recordComingFiles(const std::string& dir, const TargetRecord& coming, std::string& failed);

// Puts back the line of `name` that recordTargetFile replaced (or removes
// the line when there was none). False as recordTargetFile.
bool restoreTargetRecord(const std::string& dir, const std::string& name,
                         const std::optional<FileFingerprint>& previous, std::string& failed);

}  // namespace zarn
