// The record of a database's files by stage: its text, its writing after a
// stage with the sync that makes the stage's files durable, and the check a
// resume makes against it.
#include "core/database_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/pipeline_files.h"
#include "core/safe_file.h"
#include "zivid/trusted_file.h"

namespace zarn {
namespace {

constexpr std::string_view kRecordLine = "ZARN 77 database record";

// A record lists a line of a few dozen bytes per file: far below this for
// the largest databases.
constexpr std::size_t kRecordSizeLimit = 256u << 20;

// Files that say where a build stands rather than what a stage computed, or
// that every stage rewrites: never judged by their size.
bool isRecorded(const std::string& name) {
    for (const char* state : {".zarn", "stage", "project.prj", "status.zarn", kDatabaseRecordName})
        if (name == state) return false;
    return isDatabaseFileName(name) && !isDatabaseTemporaryName(name);
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string encodeDatabaseRecord(const DatabaseRecord& record) {
    std::string text = std::string(kRecordLine) + "\n";
    for (const auto& [name, file] : record)
        text += std::to_string(file.stage) + " " + std::to_string(file.size) + " " + name + "\n";
    return text;
}

std::optional<DatabaseRecord> decodeDatabaseRecord(const std::string& text) {
    const std::vector<std::string> lines = splitLines(text);
    if (lines.empty() || lines.front() != kRecordLine) return std::nullopt;
    DatabaseRecord record;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos || second + 1 >= line.size()) continue;
        const std::string_view stage = std::string_view(line).substr(0, first);
        const std::string_view size = std::string_view(line).substr(first + 1, second - first - 1);
        // Bounded so that the numbers always fit.
        if (!allDigits(stage) || stage.size() > 4 || !allDigits(size) || size.size() > 19) continue;
        record[line.substr(second + 1)] = {std::stoi(std::string(stage)), std::stoull(std::string(size))};
    }
    return record;
}

namespace {

std::optional<DatabaseRecord> readDatabaseRecord(const std::string& databaseDir) {
    const TrustedFile file = readTrustedFile(databaseDir + "/" + kDatabaseRecordName,
                                             TrustRules{TrustedOwner::user, kRecordSizeLimit, 0, false});
    if (!file) return std::nullopt;
    return decodeDatabaseRecord(file.text);
}

// Everything written into the file system of `dir` reaches the disk. One
// call for the whole database: a benchmark (scripts/bench-database-sync)
// finds it far cheaper than a sync of each of a large database's files.
bool syncFileSystemOf(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = syncfs(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

}  // namespace

bool recordDatabaseFiles(const std::string& databaseDir, int completed, std::string& error) {
    std::vector<DirectoryEntry> entries;
    if (!listEntries(databaseDir, entries)) {
        error = databaseDir + ": " + std::strerror(errno);
        return false;
    }
    const DatabaseRecord old = readDatabaseRecord(databaseDir).value_or(DatabaseRecord{});
    DatabaseRecord record;
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind != std::filesystem::file_type::regular || !isRecorded(entry.name)) continue;
        struct stat info {};
        if (lstat((databaseDir + "/" + entry.name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A file keeps the first stage that wrote it: a later stage may have
        // read it to write it again, so only that first stage makes it anew.
        const auto listed = old.find(entry.name);
        const int stage = listed != old.end() && listed->second.stage <= completed ? listed->second.stage : completed;
        record[entry.name] = {stage, static_cast<std::uint64_t>(info.st_size)};
    }
    if (!Replace_File(databaseDir + "/" + kDatabaseRecordName, encodeDatabaseRecord(record), TemporaryName::pipeline,
                      error))
        return false;
    if (!syncFileSystemOf(databaseDir)) {
        error = databaseDir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<DamagedDatabaseFile> findDamagedDatabaseFile(const std::string& databaseDir, int completed) {
    const std::optional<DatabaseRecord> record = readDatabaseRecord(databaseDir);
    if (!record) return std::nullopt;
    std::optional<DamagedDatabaseFile> damaged;
    for (const auto& [name, file] : *record) {
        // A name with a separator is no file of the directory's own.
        if (file.stage < 1 || file.stage > completed || name.find('/') != std::string::npos) continue;
        if (damaged && damaged->stage <= file.stage) continue;
        struct stat info {};
        const bool intact = lstat((databaseDir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                            static_cast<std::uint64_t>(info.st_size) == file.size;
        if (!intact) damaged = DamagedDatabaseFile{name, file.stage};
    }
    return damaged;
}

}  // namespace zarn
