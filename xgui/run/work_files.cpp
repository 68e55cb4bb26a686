// The project's work directories and the files the pipeline writes there.
#include "xgui/run/work_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "core/directory_claim.h"
#include "core/pipeline_files.h"
#include "core/pipeline_removal.h"
#include "core/runtime_copy.h"
#include "core/safe_file.h"
#include "core/stage_table.h"
#include "zivid/trusted_file.h"
#include "zivid/nfile_os.h"

namespace zarn::xgui {
namespace fs = std::filesystem;

std::string Get_Directory_Part(const std::string& path) { return directoryOf(path); }

std::string Work_Directory_Of(const std::string& projectFile) {
    const std::size_t slash = projectFile.rfind('/');
    std::string name = slash == std::string::npos ? projectFile : projectFile.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    std::string dir = Get_Directory_Part(projectFile);
    if (dir.back() != '/') dir += '/';
    return dir + "ZARN/" + name;
}

bool Create_Directory(const std::string& path, std::string& error) {
    // The work directories hold a database and a target: no group or other
    // write, whatever the umask, as the driver makes its own.
    if (makeOwnDirectory(path) == 0) return true;
    struct stat info {};
    if (errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    error = path + ": " + std::strerror(errno);
    return false;
}

bool Make_Work_Directory(const std::string& projectFile, std::string& work, std::string& error) {
    work = Work_Directory_Of(projectFile);
    // Judged before each is made: a ZARN that is another account's link, or
    // a project directory others may write in, gets nothing of the user's.
    for (const std::string& dir : {Get_Directory_Part(work), work}) {
        if (const DirectoryClaim claim = checkUsersAlone(dir, true); !claim.taken()) {
            error = claimFailureText(dir, PipelineDirectory::database, claim);
            return false;
        }
        if (!Create_Directory(dir, error)) return false;
    }
    return true;
}

std::string Make_Work_Directory(const std::string& projectFile) {
    std::string work;
    std::string error;
    if (!Make_Work_Directory(projectFile, work, error)) std::fprintf(stderr, "%s\n", error.c_str());
    return work;
}

namespace {

// The project's own tree only: <dir>/ZARN/<name> with a plain name, both
// real directories, so that a link planted there never leads a removal
// elsewhere, and the user's alone by the rule of every directory a build
// writes into, so that no other account swaps a directory of its own in
// while the removal walks it.
bool isOwnWorkTree(const fs::path& work, std::string& error) {
    std::error_code ec;
    const fs::path name = work.filename();
    const fs::path zarn = work.parent_path();
    if (name.empty() || name == "." || name == ".." || zarn.filename() != "ZARN" ||
        !fs::is_directory(fs::symlink_status(zarn, ec)) || !fs::is_directory(fs::symlink_status(work, ec))) {
        error = work.string() + ": not the project's own ZARN directory";
        return false;
    }
    if (const DirectoryClaim claim = checkUsersAlone(work.string(), false); !claim.taken()) {
        error = claimFailureText(work.string(), PipelineDirectory::database, claim);
        return false;
    }
    return true;
}

// The directories a build keeps in a work directory, as the build takes them.
struct WorkSubdirectory {
    const char* name;
    PipelineDirectory kind;
};
constexpr WorkSubdirectory kWorkSubdirectories[] = {{"data", PipelineDirectory::database},
                                                    {"data.pragma", PipelineDirectory::database},
                                                    {"parallel", PipelineDirectory::target},
                                                    {"pragmas", PipelineDirectory::target}};

bool isThere(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The entries of the work directory that are none of its build directories.
std::vector<std::string> ownEntriesOf(const std::string& work) {
    std::vector<std::string> own;
    std::vector<DirectoryEntry> entries;
    (void)listEntries(work, entries);
    for (const DirectoryEntry& entry : entries) {
        const bool build = std::any_of(std::begin(kWorkSubdirectories), std::end(kWorkSubdirectories),
                                       [&entry](const WorkSubdirectory& sub) { return entry.name == sub.name; });
        if (!build) own.push_back(entry.name);
    }
    return own;
}

}  // namespace

std::vector<std::string> Work_Directory_Kept(const std::string& projectFile, const std::string& makefileName) {
    const std::string work = Work_Directory_Of(projectFile);
    std::vector<std::string> kept;
    for (const WorkSubdirectory& sub : kWorkSubdirectories) {
        const std::string dir = work + "/" + sub.name;
        for (const std::string& name : sub.kind == PipelineDirectory::target ? targetFilesKept(dir, makefileName)
                                                                               : databaseEntriesKept(dir))
            kept.push_back(std::string(sub.name) + "/" + name);
    }
    for (std::string& name : ownEntriesOf(work)) kept.push_back(std::move(name));
    return kept;
}

bool Remove_Work_Directory(const std::string& projectFile, const std::string& makefileName, std::string& error,
                           std::vector<std::string>& kept, const std::function<void(std::size_t)>& progress,
                           const std::function<bool()>& onceHeld) {
    const std::string work = Work_Directory_Of(projectFile);
    const auto goAhead = [&onceHeld] { return !onceHeld || onceHeld(); };
    if (!isThere(work)) return goAhead();
    if (!isOwnWorkTree(fs::path(work), error)) return false;
    // Each directory taken as a build takes it, all before anything goes: a
    // driver run or another GUI building there refuses the removal in the
    // lock's words, and nothing of theirs is touched.
    std::vector<std::pair<const WorkSubdirectory*, DirectoryLock>> held;
    for (const WorkSubdirectory& sub : kWorkSubdirectories) {
        const std::string dir = work + "/" + sub.name;
        if (!isThere(dir)) continue;
        DirectoryClaim claim = lockForRemoval(dir, sub.kind);
        if (!claim.taken()) {
            error = claimFailureText(dir, sub.kind, claim);
            return false;
        }
        held.emplace_back(&sub, std::move(claim.lock));
    }
    if (!goAhead()) return false;
    for (const auto& [sub, lock] : held) {
        const std::string dir = work + "/" + sub->name;
        const PipelineRemoval removal =
            sub->kind == PipelineDirectory::database
                ? removeDatabaseFiles(dir, DatabaseEnd::removeDirectory, ForeignEntries::keep, progress)
                : removeTargetFiles(dir, makefileName);
        for (const std::string& name : removal.kept) kept.push_back(std::string(sub->name) + "/" + name);
        if (!removal.failed.empty()) {
            error = removal.failed + ": " + std::strerror(removal.error);
            return false;
        }
    }
    for (std::string& name : ownEntriesOf(work)) kept.push_back(std::move(name));
    if (kept.empty() && rmdir(work.c_str()) != 0 && errno != ENOENT) {
        error = work + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::string> Built_Programs(const std::string& dir) {
    std::vector<std::string> programs;
    for (const char* name : {"master", "worker"}) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(fs::path(dir) / name, ec))) programs.emplace_back(name);
    }
    return programs;
}

bool Clear_Target_Directory(const std::string& dir, const std::string& makefileName, std::string& error,
                            std::vector<std::pair<std::string, std::string>>* keptAside) {
    if (!Create_Directory(dir, error)) return false;
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = dir + ": not a directory of the project (a link?)";
        return false;
    }
    // The driver's own clearing, so that a target built by one is cleared
    // alike by the other.
    TargetCleared cleared = clearTarget(dir, makefileName);
    if (keptAside != nullptr) *keptAside = std::move(cleared.keptAside);
    if (!cleared.refused.empty())
        error = foreignDirectoryText(dir, cleared.refused);
    else if (!cleared.failed.empty())
        error = "Can't clear directory " + dir + ": " + cleared.failed + ": " + std::strerror(cleared.error);
    return cleared.done();
}

bool Write_Stage_Number(const std::string& databaseDir, int level) {
    std::string failed;
    std::string error;
    return Write_Stage_Number(databaseDir, level, failed, error);
}

bool Write_Stage_Number(const std::string& databaseDir, int level, std::string& failed, std::string& error) {
    if (recordCompletedStages(databaseDir, level, failed)) return true;
    error = std::strerror(errno);
    return false;
}

int Read_Stage_Number(const std::string& databaseDir) { return readCompletedStages(databaseDir); }

bool Write_Lines(const std::string& listPath, const std::vector<std::string>& lines, std::string& error) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    if (Replace_File(listPath, text, TemporaryName::pipeline, error)) return true;
    error = std::strerror(errno);
    return false;
}

bool Append_Lines(const std::string& listPath, const std::vector<std::string>& lines, std::string& error) {
    // Only to a list that is there, read through the one open-and-check
    // step (never through a link, never waiting on a pipe), then replaced
    // whole with the lines added: a full disk or a kill leaves the list as
    // it was, never cut.
    TrustRules rules{TrustedOwner::anyone, kPathListRules.maxBytes, 0, false};
    TrustedFile list = readTrustedFile(listPath, rules);
    if (!list) {
        error = list.why();
        return false;
    }
    // A line the list holds already is not added again: a list completed
    // once (a build resumed after its generator) stays as it was.
    std::string text = std::move(list.text);
    if (!text.empty() && text.back() != '\n') text += '\n';
    bool added = false;
    for (const std::string& line : lines) {
        if (text.starts_with(line + '\n') || text.find('\n' + line + '\n') != std::string::npos) continue;
        text += line + '\n';
        added = true;
    }
    if (!added) return true;
    if (Replace_File(listPath, text, TemporaryName::pipeline, error, list.mode)) return true;
    error = std::strerror(errno);
    return false;
}

bool Copy_File(const std::string& from, const std::string& to, std::string& error) {
    return Copy_File_Safely(from, to, TemporaryName::pipeline, error);
}

bool Is_Safe_Triplet(const std::string& triplet) { return isSafeTriplet(triplet); }

ResumeDecision Build_Start(const std::string& databaseDir, const SourceVariant& variant) {
    // The stage file, not what this session remembers: the database may
    // have been built on by the driver, or by the GUI before a restart.
    return decideResume(databaseDir, readCompletedStages(databaseDir), kCompletedBuild, variant.files);
}

OpenedVariant Opened_Variant(const std::string& databaseDir, const SourceVariant& variant) {
    const int completed = Build_Start(databaseDir, variant).completed;
    return {completed, completed >= stageRow(Stage::collectingInformation).stageFileNumber};
}

KeptDatabaseStep Kept_Database_Step(int completed, bool infoOnly, bool pragma, bool copiesThere) {
    if (infoOnly) return KeptDatabaseStep::show;
    // The copies are the generator's: when they are not all in the pragma
    // target (a database the information action or a parallel build
    // completed has none there), it makes them from the database.
    if (pragma) return copiesThere ? KeptDatabaseStep::show : KeptDatabaseStep::generate;
    // The information action's end: the generator has not run after it.
    if (completed <= stageRow(Stage::collectingInformation).stageFileNumber) return KeptDatabaseStep::generate;
    // After the generator, as a driver run resumed there goes on: with the
    // Makefile, on the generator's files as they are.
    if (completed == stageRow(Stage::sourcesGeneration).stageFileNumber) return KeptDatabaseStep::finish;
    return KeptDatabaseStep::show;
}

std::optional<std::time_t> Program_Built_Time(const std::string& targetDir, const std::string& makefileName) {
    const std::string held = readMark(targetDir);
    if (makefileName.empty() || !isMark(held, PipelineDirectory::target)) return std::nullopt;
    const TargetRecord record = decodeMarkRecord(held);
    const auto listed = record.find(makefileName);
    if (listed == record.end()) return std::nullopt;
    // One open of the Makefile (a regular file, never through a link) gives
    // both its bytes and its time, so the two are of the same file.
    const std::optional<FileFingerprint> print = fingerprintFile(targetDir + "/" + makefileName);
    if (!print || *print != listed->second) return std::nullopt;
    return static_cast<std::time_t>(print->write.modifiedSeconds);
}

std::string Rebuild_Question(int stage, bool infoOnly, bool pragma) {
    std::string no;
    if (infoOnly)
        no = "No loads the analysis as it is.";
    else if (pragma)
        no = "No keeps it and offers the copies with pragmas made from it.";
    else if (stage == kCompletedBuild)
        no = "No keeps it and the parallel program built from it.";
    else
        no = "No builds the parallel program from it as it is.";
    return "Rebuild database?\n\n"
           "The database already holds the analysis of these sources.\n"
           "Yes clears it and runs every stage again with the options as they are now:\n"
           "a change of options takes effect only in a rebuilt database.\n" +
           no;
}

}  // namespace zarn::xgui
