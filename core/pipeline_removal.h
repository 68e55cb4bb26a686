// How the pipeline takes its files out of its database and target
// directories: emptying a database for a fresh build, removing it after a
// run, and removing a project's directories on the user's word. One rule for
// the driver and the GUI: only what the pipeline wrote goes, everything is
// judged before anything is removed, and the user's own files stay.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zarn {

// What an emptying or a removal did. `refused` names the first entry that
// the pipeline did not write when the rule removes nothing then (a
// database); `kept` the entries left for being the user's (a target);
// `failed` the path that could not be listed or removed, with errno in
// `error`.
struct PipelineRemoval {
    std::string refused;
    std::vector<std::string> kept;
    std::string failed;
    int error = 0;
    [[nodiscard]] bool done() const { return refused.empty() && failed.empty(); }
};

// What is left of a database directory once its files are gone: the
// directory with its mark (a build that goes on in it), or nothing.
enum class DatabaseEnd { keepMarkedDirectory, removeDirectory };

// What an entry the pipeline did not write does to a database's removal:
// a clearing or removal by a run refuses the whole directory; the user's
// removal of a project keeps the entry, and with it the directory.
enum class ForeignEntries { refuse, keep };

// Empties the database directory `dir` of its regular files of database
// names; any other entry is refused (nothing is removed and `refused`
// names the first) or kept, as `foreign` says. The mark goes last, so a
// removal cut short leaves a directory still known to be ours. A directory
// that is not there is no failure. `progress` hears the count removed so
// far every few hundred: a large program's database takes seconds.
[[nodiscard]] PipelineRemoval removeDatabaseFiles(const std::string& dir, DatabaseEnd end, ForeignEntries foreign,
                                                  const std::function<void(std::size_t)>& progress = {});

// What removing the database directory `dir` on the user's word would
// keep: every entry that is not a regular file of a database name. Nothing
// is changed.
std::vector<std::string> databaseEntriesKept(const std::string& dir);

// What removing the target directory `dir` would keep: the user's own
// entries (files of names no stage writes, reports no record lists,
// subdirectories, links) and the pipeline's files the user changed since
// they were written, by name. Nothing is changed.
std::vector<std::string> targetFilesKept(const std::string& dir, const std::string& makefileName);

// Removes from the target `dir` what the pipeline wrote there (the files
// its mark lists, unchanged, and what the generated Makefile builds), then
// the mark and the directory when nothing else is left; what
// targetFilesKept names stays and is listed in `kept`, and so do the mark
// and the directory then: a directory that holds the user's files stays
// the pipeline's for the next build into it. A directory that is not there
// is no failure.
[[nodiscard]] PipelineRemoval removeTargetFiles(const std::string& dir, const std::string& makefileName);

// What writers killed before they ended (stages, an earlier run of either
// front door) left in a build's (locked) database and target directories:
// their temporary files, regular files only, removed before a build, a
// resumed one too (which clears neither directory). `unreadable` names a
// directory that could not be listed; `failed` the file that could not be
// removed, with errno in `error`.
struct LeftoverRemoval {
    std::string unreadable;
    std::string failed;
    int error = 0;
    [[nodiscard]] bool done() const { return unreadable.empty() && failed.empty(); }
};
[[nodiscard]] LeftoverRemoval removeLeftoverTemporaries(const std::string& databaseDir, const std::string& targetDir,
                                                        const std::string& makefileName);

}  // namespace zarn
