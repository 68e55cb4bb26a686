// The record of a database's files by stage: its text, its writing after a
// stage with the sync that makes the stage's files durable, and the check a
// resume makes against it.
#include "core/database_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/pipeline_files.h"
#include "core/safe_file.h"
#include "core/stage_table.h"
#include "zivid/nfile_os.h"
#include "zivid/trusted_file.h"

namespace zarn {
namespace {

constexpr std::string_view kRecordLine = "ZARN 77 database record 2";
// The first line of the record an earlier version wrote, with lines
// "<stage> <size> <name>" and no checksums.
constexpr std::string_view kSizesOnlyRecordLine = "ZARN 77 database record";
constexpr std::string_view kEndWord = "end ";

// A record lists a line of a few dozen bytes per file: far below this for
// the largest databases.
constexpr std::size_t kRecordSizeLimit = 256u << 20;

// Files that say where a build stands rather than what a stage computed,
// and the stages' scratch files, which no stage reads after the one that
// made them: never judged.
constexpr std::string_view kUnrecordedNames[] = {
    ".zarn", "stage", "project.prj", "status.zarn", kDatabaseRecordName, "COMMON.ZRN", "IO.SWP", "$$cflow$$.swap",
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string hex8(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

std::uint32_t checksumOf(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(part));
        bytes.remove_prefix(part);
    }
    return static_cast<std::uint32_t>(crc);
}

// A number of the record: decimal digits in their one spelling.
template <class Number>
bool readNumber(std::string_view text, Number& value) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool readChecksum(std::string_view text, std::uint32_t& value) {
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return false;
    return std::from_chars(text.data(), text.data() + 8, value, 16).ec == std::errc();
}

bool isStageNumber(int stage) { return stage >= 1 && stage <= kCompletedBuild; }

// The fields of a line split at its first `count` blanks; the rest is the
// name.
bool splitFields(std::string_view line, std::size_t count, std::vector<std::string_view>& fields) {
    fields.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return false;
        fields.push_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    fields.push_back(line);
    return true;
}

std::string_view programOf(int stage) { return kStageTable[static_cast<std::size_t>(stage - 1)].program; }

// The size and CRC-32 of the regular file at `path`, never through a link
// nor from a pipe; nothing, with errno set, when it cannot be read.
struct FileSum {
    std::uint64_t size = 0;
    std::uint32_t checksum = 0;
};
std::optional<FileSum> sumOfFile(const std::string& path) {
    const int fd = os_open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<FileSum> sum;
    const bool stated = os_fstat(fd, &info) == 0;
    if (stated && !S_ISREG(info.st_mode)) errno = EINVAL;
    if (stated && S_ISREG(info.st_mode)) {
        sum = FileSum{0, static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0))};
        std::vector<Bytef> buffer(1u << 16);
        for (;;) {
            const ssize_t got = os_read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                sum.reset();
                break;
            }
            if (got == 0) break;
            sum->checksum = static_cast<std::uint32_t>(crc32(sum->checksum, buffer.data(), static_cast<uInt>(got)));
            sum->size += static_cast<std::uint64_t>(got);
        }
    }
    const int error = errno;
    os_close(fd);
    errno = error;
    return sum;
}

std::optional<DatabaseRecord> decodeLines(const std::vector<std::string>& lines, std::size_t end, bool sizesOnly,
                                          std::string& why) {
    DatabaseRecord record;
    std::vector<std::string_view> fields;
    const std::string* previous = nullptr;
    for (std::size_t i = 1; i < end; ++i) {
        const std::string& line = lines[i];
        const std::string badLine = "holds a line that is no record line (line " + std::to_string(i + 1) + ")";
        RecordedDatabaseFile file;
        int stage = 0;
        if (!splitFields(line, sizesOnly ? 2 : 4, fields)) {
            why = badLine;
            return std::nullopt;
        }
        const std::string name(fields.back());
        bool read = false;
        if (sizesOnly) {
            read = readNumber(fields[0], stage) && isStageNumber(stage) && readNumber(fields[1], file.size);
        } else {
            std::uint32_t checksum = 0;
            read = readNumber(fields[0], file.writer) && isStageNumber(file.writer) &&
                   readNumber(fields[1], file.lastWriter) && file.lastWriter >= file.writer &&
                   file.lastWriter <= kCompletedBuild && readNumber(fields[2], file.size) &&
                   readChecksum(fields[3], checksum);
            file.checksum = checksum;
        }
        if (!read) {
            why = badLine;
            return std::nullopt;
        }
        if (!isRecordedDatabaseFile(name)) {
            why = "lists " + name + ", which is no file of a database";
            return std::nullopt;
        }
        if (previous != nullptr && !(*previous < name)) {
            why = "lists " + name + " twice or out of order";
            return std::nullopt;
        }
        const DatabaseFileWriters writers = databaseFileWriters(name);
        if (sizesOnly) {
            // The stage an earlier version recorded is the first whose
            // record saw the file, which may be none that writes it; and it
            // did not say which stage wrote the file last, so every stage
            // that may have is taken to.
            file.writer = writers.writer;
            file.lastWriter = writers.lastWriterUpTo(kCompletedBuild);
        } else if (file.writer != writers.writer) {
            why = "names the wrong stage for " + name;
            return std::nullopt;
        }
        previous = &record.emplace(name, file).first->first;
    }
    return record;
}

}  // namespace

bool isRecordedDatabaseFile(const std::string& name) {
    if (name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) return false;
    for (std::string_view state : kUnrecordedNames)
        if (sameIgnoringCase(name, state)) return false;
    return isDatabaseFileName(name) && !isDatabaseTemporaryName(name);
}

std::string encodeDatabaseRecord(const DatabaseRecord& record) {
    std::string text = std::string(kRecordLine) + "\n";
    for (const auto& [name, file] : record)
        text += std::to_string(file.writer) + " " + std::to_string(file.lastWriter) + " " + std::to_string(file.size) +
                " " + hex8(file.checksum.value_or(0)) + " " + name + "\n";
    return text + std::string(kEndWord) + hex8(checksumOf(text)) + "\n";
}

std::optional<DatabaseRecord> decodeDatabaseRecord(const std::string& text, std::string& why) {
    if (text.empty()) {
        why = "is empty";
        return std::nullopt;
    }
    if (text.back() != '\n') {
        why = "is not whole: its last line is cut";
        return std::nullopt;
    }
    const std::vector<std::string> lines = splitLines(text);
    if (lines.front() == kSizesOnlyRecordLine) return decodeLines(lines, lines.size(), true, why);
    if (lines.front() != kRecordLine) {
        why = "is not a database record";
        return std::nullopt;
    }
    const std::string& last = lines.back();
    std::uint32_t sum = 0;
    if (lines.size() < 2 || !last.starts_with(kEndWord) || !readChecksum(last.substr(kEndWord.size()), sum)) {
        why = "is not whole: its end line is missing";
        return std::nullopt;
    }
    // A line gone or changed, a size set to 0 by hand: the record as a
    // whole no longer proves anything.
    if (checksumOf(std::string_view(text).substr(0, text.size() - last.size() - 1)) != sum) {
        why = "does not match its checksum";
        return std::nullopt;
    }
    return decodeLines(lines, lines.size() - 1, false, why);
}

namespace {

struct ReadRecord {
    std::optional<DatabaseRecord> record;
    std::string why;
};

ReadRecord readDatabaseRecord(const std::string& databaseDir) {
    ReadRecord read;
    const TrustedFile file = readTrustedFile(databaseDir + "/" + kDatabaseRecordName,
                                             TrustRules{TrustedOwner::user, kRecordSizeLimit, 0, false});
    if (file.refusal == TrustRefusal::absent)
        read.why = "is missing";
    else if (!file)
        read.why = "cannot be read: " + file.why();
    else
        read.record = decodeDatabaseRecord(file.text, read.why);
    return read;
}

// Everything written into the file system of `dir` reaches the disk. One
// call for the whole database: a benchmark (scripts/bench-database-sync)
// finds it far cheaper than a sync of each of a large database's files.
bool syncFileSystemOf(const std::string& dir) {
    const int fd = os_open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = os_syncfs(fd) == 0;
    const int error = errno;
    os_close(fd);
    errno = error;
    return synced;
}

// Why the file `name` of `databaseDir`, listed as `file`, cannot be trusted
// by a resume after the stage numbered `completed`; empty when it can.
std::string distrust(const std::string& databaseDir, const std::string& name, const RecordedDatabaseFile& file,
                     int completed) {
    const DatabaseFileWriters writers = databaseFileWriters(name);
    // The next stage writes it anew without reading it: what it holds now
    // does not matter (zarn.dan's 0.ver after the syntax analysis).
    const bool writtenAnewNext = writers.known && writers.rewrittenWhole && writers.rewrittenAt(completed + 1);
    const std::string path = databaseDir + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return writtenAnewNext ? std::string() : "is missing";
        return "cannot be read: " + std::string(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (writtenAnewNext) return {};
    const std::optional<FileSum> sum = sumOfFile(path);
    if (!sum) return "cannot be read: " + std::string(std::strerror(errno));
    if (sum->size == file.size && (!file.checksum || *file.checksum == sum->checksum)) {
        // As recorded. A known file written again after the resume point
        // was so by a stage that runs again on its own output; of a file
        // the stage table does not know, nothing written after that point
        // is trusted.
        if (writers.known || file.lastWriter <= completed) return {};
        return "was written again by " + std::string(programOf(file.lastWriter)) +
               ", which the stage file does not count as completed";
    }
    // What the next stage left of it when it was stopped on the way is no
    // damage, and is not called one; it may be half written all the same.
    if (const int rewriter = writers.known ? writers.firstRewriterAfter(completed) : 0; rewriter != 0)
        return "was written again by " + std::string(programOf(rewriter)) + ", which did not complete";
    if (sum->size == 0) return "is empty";
    if (sum->size < file.size)
        return "is cut (" + std::to_string(sum->size) + " of " + std::to_string(file.size) + " bytes)";
    if (sum->size > file.size)
        return "has grown (" + std::to_string(sum->size) + " bytes, " + std::to_string(file.size) + " recorded)";
    return "holds other bytes than recorded";
}

}  // namespace

bool recordDatabaseFiles(const std::string& databaseDir, int completed, std::string& failed) {
    std::vector<DirectoryEntry> entries;
    if (!listEntries(databaseDir, entries)) {
        failed = databaseDir;
        return false;
    }
    const DatabaseRecord old = readDatabaseRecord(databaseDir).record.value_or(DatabaseRecord{});
    DatabaseRecord record;
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind != std::filesystem::file_type::regular || !isRecordedDatabaseFile(entry.name)) continue;
        // A file that cannot be read now is not listed: a resume then runs
        // its stage again.
        const std::optional<FileSum> sum = sumOfFile(databaseDir + "/" + entry.name);
        if (!sum) continue;
        const DatabaseFileWriters writers = databaseFileWriters(entry.name);
        RecordedDatabaseFile file;
        file.writer = writers.writer;
        file.size = sum->size;
        file.checksum = sum->checksum;
        const auto listed = old.find(entry.name);
        const bool unchanged = listed != old.end() && listed->second.size == file.size &&
                               listed->second.checksum == file.checksum;
        // Changed since the last record: by the last stage up to this one
        // that writes it.
        const int changedBy = writers.known ? writers.lastWriterUpTo(completed) : completed;
        file.lastWriter = std::max(file.writer, unchanged ? listed->second.lastWriter : changedBy);
        record[entry.name] = file;
    }
    const std::string path = databaseDir + "/" + kDatabaseRecordName;
    if (std::string error; !Replace_File(path, encodeDatabaseRecord(record), TemporaryName::pipeline, error)) {
        failed = path;
        return false;
    }
    if (!syncFileSystemOf(databaseDir)) {
        failed = databaseDir;
        return false;
    }
    return true;
}

std::vector<DatabaseDamage> findDatabaseDamage(const std::string& databaseDir, int completed) {
    std::vector<DatabaseDamage> damages;
    if (completed < 1) return damages;
    const ReadRecord read = readDatabaseRecord(databaseDir);
    if (!read.record) {
        damages.push_back({kDatabaseRecordName, read.why, 1});
        return damages;
    }
    const DatabaseRecord& record = *read.record;
    std::vector<DirectoryEntry> entries;
    if (!listEntries(databaseDir, entries)) {
        damages.push_back({".", "cannot be listed: " + std::string(std::strerror(errno)), 1});
        return damages;
    }
    // Moving back may bring in more: a file written again by a stage after
    // the new resume point is not as the stage before that point left it.
    for (int resumed = completed; resumed > 0;) {
        std::optional<DatabaseDamage> first;
        auto consider = [&](const std::string& name, int writer, std::string reason) {
            if (!first || writer < first->stage) first = DatabaseDamage{name, std::move(reason), writer};
        };
        for (const auto& [name, file] : record) {
            if (file.writer > resumed || (first && file.writer >= first->stage)) continue;
            if (std::string reason = distrust(databaseDir, name, file, resumed); !reason.empty())
                consider(name, file.writer, std::move(reason));
        }
        for (const DirectoryEntry& entry : entries) {
            if (!isRecordedDatabaseFile(entry.name) || record.contains(entry.name)) continue;
            if (const int writer = databaseFileWriters(entry.name).writer; writer <= resumed)
                consider(entry.name, writer, "is not listed in the database record");
        }
        if (!first) break;
        resumed = first->stage - 1;
        damages.push_back(std::move(*first));
    }
    return damages;
}

}  // namespace zarn
