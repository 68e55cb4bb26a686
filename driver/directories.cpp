// Profiles, directories, the stage file and path helpers of the driver. The
// driver deletes only what the pipeline made: a directory that could hold the
// user's work, or that holds anything the pipeline does not write, is refused
// before anything is removed, and one run at a time holds the database.
#include "driver/directories.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "core/directory_claim.h"
#include "driver/ini.h"
#include "driver/messages.h"
#include "core/resume.h"
#include "core/safe_file.h"
#include "core/stage_table.h"
#include "core/switches.h"
#include "core/pipeline_files.h"
#include "core/pipeline_removal.h"
#include "core/runtime_copy.h"
#include "zivid/temporary_names.h"

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr int kInvalidDirectory = 8;  // row of the system message table

// The system's words for a failure on `path`, on the line before a message
// whose fixed text gives only the number (2109, 2111, 2131) or no reason
// at all (2110).
void printReason(const std::string& path, int error) {
    if (error != 0) std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(error));
}

// Message 2131 for a file whose write failed with `error`.
[[noreturn]] void cannotWrite(const std::string& path, int error) {
    printReason(path, error);
    driverMessage(DriverMessage::CannotWriteFile, path.c_str(), error);
    std::abort();  // not reached: an error ends the driver
}

bool isSearchableDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The absolute, symlink-resolved form of a path whose tail may not exist yet.
fs::path resolved(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), error);
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) canonical = absolute.lexically_normal();
    // Drop a trailing separator so that "dir/" and "dir" compare equal.
    std::string text = canonical.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// Is `parent` a proper ancestor of `child`? Both resolved.
bool isParentOf(const fs::path& parent, const fs::path& child) {
    auto p = parent.begin();
    auto c = child.begin();
    for (; p != parent.end(); ++p, ++c) {
        if (c == child.end() || *p != *c) return false;
    }
    return c != child.end();
}

[[noreturn]] void refuseForeign(const std::string& dir, const std::string& name) {
    driverMessage(DriverMessage::DirectoryRefused, dir.c_str(), foreignEntryReason(name).c_str());
    std::abort();  // not reached: an error ends the driver
}

bool isSymbolicLink(std::string path) {
    // "link/" would name the directory the link leads to.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The absolute form of the directory that holds `name`, links in it kept.
fs::path lexicalParent(const std::string& name) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(name), error).lexically_normal();
    return resolved(absolute.parent_path().string());
}

// The input files as project.prj names them: their absolute paths; none
// when one of them has no absolute path (it is gone).
std::optional<std::vector<std::string>> listedInputs(const DriverState& state) {
    std::vector<std::string> paths;
    for (const std::string& input : state.inputFiles()) {
        const auto path = absolutePath(input);
        if (!path) return std::nullopt;
        paths.push_back(*path);
    }
    return paths;
}

}  // namespace

const ProfileTriplet& chosenTriplet(const DriverState& state) {
    const int number = state.profileNumber >= 1 && state.profileNumber <= kProfileCount ? state.profileNumber : 1;
    return kProfileTriplets[number - 1];
}

void selectProfile(DriverState& state, int number) {
    if (number > kProfileCount || number < 0) {
        driverMessage(DriverMessage::ProfileOutOfRange, kProfileCount);
    }
    state.profileNumber = number;
    // The installation directory ends in "/".
    state.options.stdProf = state.installDir + "fun.std/" + chosenTriplet(state).name;
}

std::string substituteInstallDir(const DriverState& state, const std::string& path) {
    return Expand_Install_Variable(path, state.installDir);
}

std::optional<std::string> absolutePath(const std::string& name, std::string* error) {
    const PathWalk walk = walkPath(name, [](const PathStep& step) {
        if (S_ISLNK(step.entryInfo.st_mode)) debugPrint(3, "%s -> %s\n", step.entry.c_str(), step.linkTarget.c_str());
        return true;
    });
    if (walk.error == 0) return walk.reached;
    if (error != nullptr) *error = name + ": " + std::strerror(walk.error);
    return std::nullopt;
}

void checkDirectoriesAreSafe(const DriverState& state) {
    const fs::path database = resolved(state.options.databaseDir);
    const fs::path target = resolved(state.options.targetDir);
    std::vector<std::pair<fs::path, std::string>> guarded;
    guarded.emplace_back(resolved("."), "the working directory");
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        guarded.emplace_back(resolved(home), "the home directory");
    }
    auto refuse = [](const std::string& dir, const std::string& reason) {
        driverMessage(DriverMessage::DirectoryRefused, dir.c_str(), reason.c_str());
    };
    // Both paths are written into line-based files (project lists, the
    // Makefile), which no line break can pass.
    for (const std::string* given : {&state.options.databaseDir, &state.options.targetDir}) {
        if (holdsLineBreak(*given)) refuse(*given, std::string(kLineBreakReason));
    }
    // The database directory is emptied, locked and removed as itself: a
    // symbolic link in its place would be replaced, or lead elsewhere.
    if (isSymbolicLink(state.options.databaseDir)) refuse(state.options.databaseDir, "it is a symbolic link");
    const std::pair<const fs::path*, const std::string*> directories[] = {
        {&database, &state.options.databaseDir}, {&target, &state.options.targetDir}};
    for (const auto& [dir, given] : directories) {
        for (const auto& [place, what] : guarded) {
            if (*dir == place) refuse(*given, "it is " + what);
            if (isParentOf(*dir, place)) refuse(*given, "it is a parent of " + what);
        }
        // The project list and the GUI project the run reads are inputs too:
        // a run would write its own list over the one it was given, and
        // remove it with the database.
        std::vector<std::string> inputs = state.inputFiles();
        for (const std::string* project : {&state.projectListName, &state.xzpFile})
            if (!project->empty()) inputs.push_back(*project);
        for (const std::string& input : inputs) {
            // Both the directory that holds the name given and the one that
            // holds the file it leads to, when the name is a link.
            for (const fs::path& inputDir : {lexicalParent(input), resolved(input).parent_path()}) {
                if (*dir == inputDir) refuse(*given, "it is the directory of input file " + input);
                // The database directory is removed with everything below it.
                if (dir == &database && isParentOf(*dir, inputDir)) refuse(*given, "it holds input file " + input);
            }
        }
    }
    if (database == target) refuse(state.options.databaseDir, "it is also the target directory");
    if (isParentOf(database, target)) refuse(state.options.databaseDir, "it holds the target directory");
    // The stages make paths of these directories and the names they write
    // there (the Makefile generator makes them absolute): a directory whose
    // paths would not fit in a path is refused now, not after five stages.
    std::size_t longest = 0;
    for (std::string_view name : kTemporaryFinalNames) longest = std::max(longest, Tmp_pattern(name).size());
    longest = std::max(longest, Tmp_pattern(state.options.name).size());
    for (const auto& [dir, given] : directories) {
        const std::size_t length = dir->string().size() + 1 + longest;
        if (length >= PATH_MAX)
            refuse(*given, "its full path has " + std::to_string(dir->string().size()) +
                               " characters: with the names ZARN 77 writes there (up to " + std::to_string(longest) +
                               ") a path would pass the " + std::to_string(PATH_MAX - 1) + " a path may have");
    }
}

namespace {

// Messages 2111 and 2109 for a file that could not be removed or renamed,
// or a directory that could not be cleared, with the system's words first.
[[noreturn]] void cannotUnlink(const std::string& path, int error) {
    printReason(path, error);
    errno = error;
    driverMessage(DriverMessage::CannotUnlink, path.c_str(), error);
    std::abort();  // not reached: an error ends the driver
}
[[noreturn]] void cannotClear(const std::string& dir, const std::string& failed, int error) {
    printReason(failed, error);
    errno = error;
    driverMessage(DriverMessage::CannotClearDirectory, dir.c_str(), error);
    std::abort();  // not reached: an error ends the driver
}

// Ends the run with the message of a claim that was refused.
[[noreturn]] void refuseClaim(const std::string& dir, PipelineDirectory kind, const DirectoryClaim& claim) {
    switch (claim.failure) {
        case ClaimFailure::inUse:
            driverMessage(kind == PipelineDirectory::database ? DriverMessage::DatabaseInUse : DriverMessage::TargetInUse,
                          dir.c_str());
            break;
        case ClaimFailure::cannotCreate:
            printReason(claim.name.empty() ? dir : claim.name, claim.error);
            driverMessage(DriverMessage::CannotCreateDirectory, dir.c_str());
            break;
        case ClaimFailure::cannotMark: cannotWrite(claim.name, claim.error);
        default: driverMessage(DriverMessage::DirectoryRefused, dir.c_str(), claimRefusalReason(claim).c_str()); break;
    }
    std::abort();  // not reached: an error ends the driver
}

DirectoryLock lockDirectory(const std::string& dir, PipelineDirectory kind) {
    DirectoryClaim claim = claimAndLock(dir, kind, LockInheritance::byStages);
    if (!claim.taken()) refuseClaim(dir, kind, claim);
    return std::move(claim.lock);
}

}  // namespace

namespace {

// The plan of planTargetClearing, or the end of the run when the directory
// cannot be read or holds what the run would write over.
TargetClearing planClearing(const std::string& dir, const std::string& makefileName) {
    TargetClearing plan = planTargetClearing(dir, makefileName);
    if (plan.unreadable) Msg_fatal(0, nullptr, kInvalidDirectory);
    if (!plan.refused.empty()) refuseForeign(dir, plan.refused);
    return plan;
}

}  // namespace

void recordTargetFiles(const DriverState& state, const TargetRecord& before) {
    const std::string& dir = state.options.targetDir;
    if (!isSearchableDirectory(dir)) return;
    if (std::string failed; !recordTargetFiles(dir, state.options.name, before, failed)) cannotWrite(failed, errno);
}

RecordedIncludes recordInstalledIncludes(const DriverState& state) {
    const std::string& dir = state.options.targetDir;
    RecordedIncludes recorded;
    if (!isSearchableDirectory(dir)) return recorded;
    if (std::string failed; !recordInstalledIncludes(state.installDir, dir, recorded, failed))
        cannotWrite(failed, errno);
    return recorded;
}

void takeBackInstalledIncludes(const DriverState& state, const RecordedIncludes& recorded) {
    const std::string& dir = state.options.targetDir;
    if (!isSearchableDirectory(dir)) return;
    if (std::string failed; !takeBackInstalledIncludes(dir, recorded, failed)) cannotWrite(failed, errno);
}

void checkOwnership(const DriverState& state) {
    // A database below a target that is not there yet is judged when the
    // run has made the target and claims it (lockDatabase).
    struct stat info {};
    const bool databaseLater =
        databaseInsideTarget(state) && lstat(state.options.targetDir.c_str(), &info) != 0 && errno == ENOENT;
    for (const auto& [dir, kind] : {std::pair{&state.options.databaseDir, PipelineDirectory::database},
                                    std::pair{&state.options.targetDir, PipelineDirectory::target}}) {
        if (kind == PipelineDirectory::database && databaseLater) continue;
        if (const DirectoryClaim claim = inspectDirectory(*dir, kind); !claim.taken()) refuseClaim(*dir, kind, claim);
    }
    // A target of ours may hold a file the user put there under a name the
    // pipeline writes, which the run would replace: refused now, too.
    if (isSearchableDirectory(state.options.targetDir)) {
        (void)planClearing(state.options.targetDir, state.options.name);
    }
}

bool databaseInsideTarget(const DriverState& state) {
    return isParentOf(resolved(state.options.targetDir), resolved(state.options.databaseDir));
}

std::string plainDirectoryName(std::string path) {
    for (;;) {
        std::size_t end = path.size();
        while (end > 1 && path[end - 1] == '/') --end;
        if (end < 2 || path[end - 1] != '.' || path[end - 2] != '/') return path;
        path.resize(end - 2);
        if (path.empty()) return "/";
    }
}

DirectoryLock lockDatabase(const DriverState& state) {
    return lockDirectory(state.options.databaseDir, PipelineDirectory::database);
}

DirectoryLock lockTarget(const DriverState& state) {
    return lockDirectory(state.options.targetDir, PipelineDirectory::target);
}

void removeTemporaryFiles(const DriverState& state) {
    // A resumed run clears no target, so what a killed writer left there
    // goes now too.
    const LeftoverRemoval removal =
        removeLeftoverTemporaries(state.options.databaseDir, state.options.targetDir, state.options.name);
    if (!removal.unreadable.empty()) Msg_fatal(0, nullptr, kInvalidDirectory);
    if (!removal.failed.empty()) cannotUnlink(removal.failed, removal.error);
}

void prepareDirectories(const DriverState& state) {
    // The database directory is emptied in place rather than recreated, so
    // that it stays the directory this run has locked.
    const std::string& database = state.options.databaseDir;
    const PipelineRemoval clearing =
        removeDatabaseFiles(database, DatabaseEnd::keepMarkedDirectory, ForeignEntries::refuse);
    if (!clearing.refused.empty()) refuseForeign(database, clearing.refused);
    if (!clearing.failed.empty()) cannotClear(database, clearing.failed, clearing.error);
    // Created, claimed and locked with the database.
    clearDirectory(state.options.targetDir, state.options.name);
}

namespace {

void reportKeptAside(const std::string& dir, const std::string& name, const std::string& aside) {
    driverMessage(DriverMessage::FileKeptAside, (dir + "/" + name).c_str(), aside.c_str());
}

}  // namespace

void keepEditedTargetFilesAside(const DriverState& state) {
    const std::string& dir = state.options.targetDir;
    if (!isSearchableDirectory(dir)) return;
    std::vector<std::pair<std::string, std::string>> keptAside;
    std::string failed;
    const bool renamed = keepTargetFilesAside(dir, editedTargetFiles(dir, state.options.name), keptAside, failed);
    const int error = errno;
    for (const auto& [name, aside] : keptAside) reportKeptAside(dir, name, aside);
    if (!renamed) cannotUnlink(failed, error);
}

void clearDirectory(const std::string& dir, const std::string& makefileName) {
    // The GUI clears a target by the same function: a target built by one
    // is cleared alike by the other.
    const TargetCleared cleared = clearTarget(dir, makefileName);
    if (!cleared.refused.empty()) refuseForeign(dir, cleared.refused);
    for (const auto& [name, aside] : cleared.keptAside) reportKeptAside(dir, name, aside);
    if (cleared.failed.empty()) return;
    if (cleared.failed == dir) cannotClear(dir, dir, cleared.error);
    if (cleared.failed.ends_with("/" + std::string(kDirectoryMarkName))) cannotWrite(cleared.failed, cleared.error);
    cannotUnlink(cleared.failed, cleared.error);
}

void copyRuntimeFiles(const DriverState& state) {
    const std::string& target = state.options.targetDir;
    const std::vector<RuntimeCopyFailure> failures =
        copyRuntimeFilesInto(state.installDir, chosenTriplet(state).name, target);
    for (const RuntimeCopyFailure& failure : failures) {
        if (failure.kind == RuntimeCopyFailure::Kind::missing)
            driverMessage(DriverMessage::InstallationFileMissing, failure.source.c_str());
        else if (!failure.error.empty())
            // The message's text is fixed: why (a full target disk, say)
            // goes on the line before it.
            std::fprintf(stderr, "%s\n", failure.error.c_str());
    }
    // A program is built with its runtime or not at all: a target without
    // it is no success, whether the installation lacks a file, the profile
    // names no place in it, or the copy failed. A run that only analyses
    // builds no program, and only warns of a file the installation lacks.
    const auto ending = std::find_if(failures.begin(), failures.end(), [&](const RuntimeCopyFailure& failure) {
        return !state.analyseOnly || failure.kind != RuntimeCopyFailure::Kind::missing;
    });
    if (ending != failures.end()) driverMessage(DriverMessage::CannotCopy, ending->source.c_str(), target.c_str());
}

void removeDatabase(const DriverState& state) {
    const std::string& database = state.options.databaseDir;
    if (!isSearchableDirectory(database)) return;
    const PipelineRemoval removal =
        removeDatabaseFiles(database, DatabaseEnd::removeDirectory, ForeignEntries::refuse);
    if (!removal.refused.empty()) {
        driverMessage(DriverMessage::DatabaseKept, database.c_str(), foreignEntryReason(removal.refused).c_str());
    } else if (!removal.failed.empty()) {
        cannotClear(database, removal.failed, removal.error);
    }
}

std::string stageFilePath(const DriverState& state) { return state.options.databaseDir + "/stage"; }

std::string projectListPath(const DriverState& state) { return state.options.databaseDir + "/project.prj"; }

void writeStageFile(const DriverState& state, int stage) {
    // Named as what failed: the record, the stage file, or the database
    // whose files could not be made durable.
    if (std::string failed; !recordCompletedStages(state.options.databaseDir, stage, failed)) {
        const int failure = errno;
        cannotWrite(failed, failure);
    }
}

int readStageFile(const DriverState& state) {
    const int stage = readCompletedStages(state.options.databaseDir);
    const auto inputs = listedInputs(state);
    if (!inputs) return 0;
    // A complete build (kCompletedBuild) is built afresh.
    const ResumeDecision decision = decideResume(state.options.databaseDir, stage, kCompletedBuild - 1, *inputs);
    // The words are databaseUnfinishedText's, which the GUI shows.
    if (!decision.unfinished.empty())
        driverMessage(DriverMessage::DatabaseUnfinished, state.options.databaseDir.c_str(), decision.unfinished.c_str());
    // The words are databaseDamageText's, which the GUI shows.
    for (const DatabaseDamage& damage : decision.damaged) {
        const std::string path = state.options.databaseDir + "/" + damage.name;
        const std::string program(kStageTable[static_cast<std::size_t>(damage.stage - 1)].program);
        driverMessage(DriverMessage::DatabaseFileDamaged, path.c_str(), damage.reason.c_str(), program.c_str());
    }
    if (decision.completed == 0) return 0;
    driverMessage(DriverMessage::ResumeStage, decision.completed + 1, kCompletedBuild);
    return decision.completed;
}

std::string projectListText(const DriverState& state) {
    std::string text;
    for (const std::string& input : state.inputFiles()) {
        std::string why;
        const auto path = absolutePath(input, &why);
        if (!path) cannotOpenFile(input, why);
        // The list holds each source's full path on a line of its own, which
        // every stage opens whole: no longer than the system takes a path.
        if (path->size() >= PATH_MAX)
            driverMessage(DriverMessage::FileUnusable, input.c_str(),
                          ("its full path has " + std::to_string(path->size()) + " characters, more than the " +
                           std::to_string(PATH_MAX - 1) + " a path may have")
                              .c_str());
        // The syntax analysis reads each source to its end: a device or a
        // pipe in the list would keep it busy for ever.
        struct stat info {};
        if (stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            driverMessage(DriverMessage::FileUnusable, input.c_str(), "it is not a regular file");
        }
        if (holdsLineBreak(*path)) {
            driverMessage(DriverMessage::LineBreakInName, path->c_str());
        }
        text += *path + "\n";
    }
    return text;
}

void writeProjectList(const DriverState& state, const std::string& text) {
    // Replaced whole, as the GUI replaces it: a run killed while writing
    // leaves the old list and a temporary the next run removes.
    const std::string path = projectListPath(state);
    if (std::string error; !Replace_File(path, text, TemporaryName::pipeline, error)) cannotWrite(path, errno);
}

}  // namespace zarn
