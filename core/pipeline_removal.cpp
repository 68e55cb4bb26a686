// The one rule by which the pipeline's files leave its directories, for the
// driver's clearing and removal of a database and the GUI's removal of a
// project: judged first, then removed, the mark last.
#include "core/pipeline_removal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "core/pipeline_files.h"
#include "zivid/directory_mark.h"
#include "zivid/nfile_os.h"

namespace fs = std::filesystem;

namespace zarn {
namespace {

bool missing(const std::string& dir) {
    struct stat info {};
    return lstat(dir.c_str(), &info) != 0 && errno == ENOENT;
}

PipelineRemoval failure(std::string path, PipelineRemoval removal = {}) {
    removal.failed = std::move(path);
    removal.error = errno;
    return removal;
}

// Whatever stands at `path`: a file or link, or a directory with all it
// holds (no link followed).
bool removeEntry(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return os_unlink(path.c_str()) == 0 || errno == ENOENT;
    std::vector<DirectoryEntry> entries;
    if (!listEntries(path, entries)) return false;
    for (const DirectoryEntry& entry : entries)
        if (!removeEntry(path + "/" + entry.name)) return false;
    return rmdir(path.c_str()) == 0 || errno == ENOENT;
}

// Anything at the name of the database's record is the pipeline's: a
// directory or a link planted there would otherwise stop every record
// (and so every build) until removed by hand.
bool isRecordName(const std::string& name) { return name == kDatabaseRecordName; }

// Removes `names` of `dir`, then its mark and, when asked and nothing else
// is left, the directory itself.
PipelineRemoval removeNames(const std::string& dir, const std::vector<std::string>& names, bool removeDirectory,
                            PipelineRemoval removal, const std::function<void(std::size_t)>& progress = {}) {
    constexpr std::size_t kProgressStep = 500;
    std::size_t removed = 0;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        if (isRecordName(name) ? !removeEntry(path) : os_unlink(path.c_str()) != 0 && errno != ENOENT)
            return failure(path, std::move(removal));
        if (progress && ++removed % kProgressStep == 0) progress(removed);
    }
    if (!removeDirectory || !removal.kept.empty()) return removal;
    const std::string mark = dir + "/" + std::string(kDirectoryMarkName);
    if (os_unlink(mark.c_str()) != 0 && errno != ENOENT) return failure(mark, std::move(removal));
    if (rmdir(dir.c_str()) != 0 && errno != ENOENT) return failure(dir, std::move(removal));
    return removal;
}

struct TargetPlan {
    std::vector<std::string> remove;
    std::vector<std::string> kept;
};

// What goes and what stays of the target `dir`; nothing when it cannot be listed.
std::optional<TargetPlan> planTargetRemoval(const std::string& dir, const std::string& makefileName) {
    std::vector<DirectoryEntry> entries;
    if (!listEntries(dir, entries)) return std::nullopt;
    const TargetRecord record = decodeMarkRecord(readMark(dir));
    TargetPlan plan;
    for (const DirectoryEntry& entry : entries)
        if (entry.name != kDirectoryMarkName)
            (judgeTargetEntry(dir, entry, record, makefileName) == TargetVerdict::pipelines ? plan.remove : plan.kept)
                .push_back(entry.name);
    return plan;
}

}  // namespace

PipelineRemoval removeDatabaseFiles(const std::string& dir, DatabaseEnd end, ForeignEntries foreign,
                                    const std::function<void(std::size_t)>& progress) {
    PipelineRemoval removal;
    if (missing(dir)) return removal;
    std::vector<DirectoryEntry> entries;
    if (!listEntries(dir, entries)) return failure(dir);
    // Everything is judged before anything is removed.
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : entries) {
        if ((entry.kind != fs::file_type::regular || !isDatabaseFileName(entry.name)) && !isRecordName(entry.name)) {
            if (foreign == ForeignEntries::refuse) {
                removal.refused = entry.name;
                return removal;
            }
            removal.kept.push_back(entry.name);
        } else if (entry.name != kDirectoryMarkName) {
            names.push_back(entry.name);
        }
    }
    return removeNames(dir, names, end == DatabaseEnd::removeDirectory, std::move(removal), progress);
}

std::vector<std::string> databaseEntriesKept(const std::string& dir) {
    std::vector<std::string> kept;
    std::vector<DirectoryEntry> entries;
    if (missing(dir) || !listEntries(dir, entries)) return kept;
    for (const DirectoryEntry& entry : entries)
        if ((entry.kind != fs::file_type::regular || !isDatabaseFileName(entry.name)) && !isRecordName(entry.name))
            kept.push_back(entry.name);
    return kept;
}

std::vector<std::string> targetFilesKept(const std::string& dir, const std::string& makefileName) {
    if (missing(dir)) return {};
    std::optional<TargetPlan> plan = planTargetRemoval(dir, makefileName);
    return plan ? std::move(plan->kept) : std::vector<std::string>{};
}

LeftoverRemoval removeLeftoverTemporaries(const std::string& databaseDir, const std::string& targetDir,
                                          const std::string& makefileName) {
    LeftoverRemoval removal;
    const auto removeFrom = [&removal](const std::string& dir, const std::function<bool(const std::string&)>& isTemporary) {
        std::vector<DirectoryEntry> entries;
        if (!listEntries(dir, entries)) {
            removal.unreadable = dir;
            removal.error = errno;
            return false;
        }
        for (const DirectoryEntry& entry : entries) {
            if (entry.kind != fs::file_type::regular || !isTemporary(entry.name)) continue;
            const std::string path = dir + "/" + entry.name;
            if (os_unlink(path.c_str()) != 0 && errno != ENOENT) {
                removal.failed = path;
                removal.error = errno;
                return false;
            }
        }
        return true;
    };
    if (removeFrom(databaseDir, isDatabaseTemporaryName))
        (void)removeFrom(targetDir, [&makefileName](const std::string& name) {
            return isTargetTemporaryName(name, makefileName);
        });
    return removal;
}

PipelineRemoval removeTargetFiles(const std::string& dir, const std::string& makefileName) {
    PipelineRemoval removal;
    if (missing(dir)) return removal;
    std::optional<TargetPlan> plan = planTargetRemoval(dir, makefileName);
    if (!plan) return failure(dir);
    removal.kept = std::move(plan->kept);
    return removeNames(dir, plan->remove, true, std::move(removal));
}

}  // namespace zarn
