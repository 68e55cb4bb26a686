// The project's work directories and the files the pipeline writes there.
#include "xgui/run/work_files.h"

#include <dirent.h>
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
#include "core/safe_file.h"
#include "core/stage_table.h"
#include "zivid/trusted_file.h"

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

std::string Make_Work_Directory(const std::string& projectFile) {
    const std::string work = Work_Directory_Of(projectFile);
    std::string error;
    if (!Create_Directory(Get_Directory_Part(work), error) || !Create_Directory(work, error))
        std::fprintf(stderr, "%s\n", error.c_str());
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

// One directory being emptied: its stream, the names it held when opened,
// and the next one to remove.
struct OpenLevel {
    DIR* dir = nullptr;
    std::string name;  // in the level above
    std::vector<std::string> names;
    std::size_t next = 0;
};

// Opens name below the directory at (never through a link) and reads its
// names; false with errno set.
bool openLevel(int at, const std::string& name, OpenLevel& level) {
    const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    level.dir = fdopendir(fd);
    if (level.dir == nullptr) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    level.name = name;
    while (const dirent* entry = readdir(level.dir)) {
        const std::string_view n = entry->d_name;
        if (n != "." && n != "..") level.names.emplace_back(n);
    }
    return true;
}

// Removes a tree without following any link in it (a link is removed, not
// its target), walking each directory once: the standard library's
// remove_all takes time growing with the square of a directory's entries,
// and a large program's database holds tens of thousands of files in one
// directory (over a minute before a rebuild could start). No recursion: a
// level per open directory.
bool removeTree(const fs::path& path, std::string& error,
                const std::function<void(std::size_t)>& progress = {}) {
    constexpr std::size_t kProgressStep = 500;
    std::size_t removed = 0;
    const std::string parent = path.parent_path().string();
    const int top = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        error = parent + ": " + std::strerror(errno);
        return false;
    }
    std::vector<OpenLevel> levels(1);
    auto fail = [&](const std::string& what) {
        error = what + ": " + std::strerror(errno);
        for (OpenLevel& level : levels)
            if (level.dir != nullptr) closedir(level.dir);
        close(top);
        return false;
    };
    if (!openLevel(top, path.filename().string(), levels.back())) {
        if (errno == ENOENT) {
            close(top);
            return true;
        }
        levels.pop_back();
        return fail(path.string());
    }
    std::string where = path.string();
    while (!levels.empty()) {
        OpenLevel& level = levels.back();
        const int fd = dirfd(level.dir);
        if (level.next < level.names.size()) {
            const std::string& name = level.names[level.next++];
            if (unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT) {
                if (progress && ++removed % kProgressStep == 0) progress(removed);
                continue;
            }
            struct stat info {};
            if ((errno != EISDIR && errno != EPERM) || fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(info.st_mode))
                return fail(where + "/" + name);
            OpenLevel below;
            if (!openLevel(fd, name, below)) return fail(where + "/" + name);
            where += "/" + name;
            levels.push_back(std::move(below));
            continue;
        }
        const std::string name = level.name;
        closedir(level.dir);
        levels.pop_back();
        const int above = levels.empty() ? top : dirfd(levels.back().dir);
        if (unlinkat(above, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return fail(where);
        where.resize(where.size() - std::min(where.size(), name.size() + 1));
    }
    close(top);
    return true;
}

}  // namespace

bool Remove_Work_Subdirectory(const std::string& work, const std::string& sub, std::string& error,
                              const std::function<void(std::size_t)>& progress) {
    if (sub.empty() || sub == "." || sub == ".." || sub.find('/') != std::string::npos) {
        error = "not a directory of the project: " + sub;
        return false;
    }
    return isOwnWorkTree(work, error) && removeTree(fs::path(work) / sub, error, progress);
}

bool Remove_Work_Directory(const std::string& projectFile, std::string& error,
                           const std::function<void(std::size_t)>& progress) {
    const fs::path work(Work_Directory_Of(projectFile));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(work, ec))) return true;
    return isOwnWorkTree(work, error) && removeTree(work, error, progress);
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
    std::string error;
    return recordCompletedStages(databaseDir, level, error);
}

int Read_Stage_Number(const std::string& databaseDir) { return readCompletedStages(databaseDir); }

bool Write_Lines(const std::string& listPath, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    std::string error;
    return Replace_File(listPath, text, TemporaryName::pipeline, error);
}

bool Append_Lines(const std::string& listPath, const std::vector<std::string>& lines) {
    // Only to a list that is there, read through the one open-and-check
    // step (never through a link, never waiting on a pipe), then replaced
    // whole with the lines added: a full disk or a kill leaves the list as
    // it was, never cut.
    TrustRules rules{TrustedOwner::anyone, kPathListRules.maxBytes, 0, false};
    TrustedFile list = readTrustedFile(listPath, rules);
    if (!list) return false;
    std::string text = std::move(list.text);
    for (const std::string& line : lines) text += line + '\n';
    std::string error;
    return Replace_File(listPath, text, TemporaryName::pipeline, error, list.mode);
}

bool Copy_File(const std::string& from, const std::string& to, std::string& error) {
    return Copy_File_Safely(from, to, TemporaryName::pipeline, error);
}

bool Is_Safe_Triplet(const std::string& triplet) {
    const fs::path path(triplet);
    if (triplet.empty() || path.is_absolute()) return false;
    for (const fs::path& part : path)
        if (part == "." || part == "..") return false;
    return true;
}

ResumeDecision Build_Start(const std::string& databaseDir, const SourceVariant& variant) {
    // The stage file, not what this session remembers: the database may
    // have been built on by the driver, or by the GUI before a restart.
    return decideResume(databaseDir, readCompletedStages(databaseDir), kCompletedBuild, variant.files);
}

OpenedVariant Opened_Variant(const std::string& databaseDir, const SourceVariant& variant) {
    const int completed = Build_Start(databaseDir, variant).completed;
    return {completed, completed >= stageRow(Stage::collectingInformation).stageFileNumber};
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
