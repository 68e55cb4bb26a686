// The record of the files each completed stage left in a database
// directory, by which a resume finds a file that was emptied or cut after
// its stage ended (a crash before the file reached the disk), and the step
// that makes a stage's files durable before the stage file names it
// complete.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/pipeline_files.h"

namespace zarn {

// One file of the record: the stage file's number of the first stage that
// wrote it (the stage a resume runs again when it is damaged), and its size
// when the last completed stage ended.
struct RecordedDatabaseFile {
    int stage = 0;
    std::uint64_t size = 0;
    bool operator==(const RecordedDatabaseFile&) const = default;
};
using DatabaseRecord = std::map<std::string, RecordedDatabaseFile>;

// The record is the file kDatabaseRecordName of the database directory
// (pipeline_files.h). Its text: a first line "ZARN 77 database record", then one file
// a line, "<stage> <size> <name>", in name order.
std::string encodeDatabaseRecord(const DatabaseRecord& record);
// The record of such a text; nothing when its first line is not the
// record's. Lines that are not record lines are skipped.
std::optional<DatabaseRecord> decodeDatabaseRecord(const std::string& text);

// After the stage numbered `completed` ended well: lists the database
// files of `databaseDir` as they are now (a file new since the last record
// is the stage's), writes the record whole, and makes everything in the
// database's file system durable (one syncfs). Then, and only then, may the
// stage file say that the stage was completed. False with `error` saying
// why (and errno its cause).
bool recordDatabaseFiles(const std::string& databaseDir, int completed, std::string& error);

// A database file that is not as its stage left it.
struct DamagedDatabaseFile {
    std::string name;
    int stage = 0;  // the stage file's number of the stage that writes it
};

// The first-written damaged file of the record of `databaseDir` among those
// the stages up to `completed` wrote: missing, or of another size than
// recorded (emptied or cut). Nothing when all are as recorded, or when the
// database has no record (one an earlier version built).
std::optional<DamagedDatabaseFile> findDamagedDatabaseFile(const std::string& databaseDir, int completed);

}  // namespace zarn
