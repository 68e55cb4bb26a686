// The record of the files each completed stage left in a database
// directory, by which a resume finds a file that was emptied, cut or
// changed after its stage ended (a crash before the file reached the disk,
// a change by hand), and the step that makes a stage's files durable before
// the stage file names it complete.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zarn {

// One file of the record.
struct RecordedDatabaseFile {
    // The stage file's number of the stage that writes it, by the stage
    // table (databaseFileWriters): the stage a resume runs again when it
    // cannot be trusted.
    int writer = 0;
    // The last stage that had written it when it was recorded: later than
    // `writer` for a file a later stage rewrote (zarn.dan's 0.ver), and
    // later than the stage file's number when the stage file was not
    // written after the record.
    int lastWriter = 0;
    std::uint64_t size = 0;
    // The CRC-32 of its bytes; none in a record of an earlier version,
    // which vouches for the size alone.
    std::optional<std::uint32_t> checksum;
    bool operator==(const RecordedDatabaseFile&) const = default;
};
using DatabaseRecord = std::map<std::string, RecordedDatabaseFile>;

// The record is the file kDatabaseRecordName of the database directory
// (pipeline_files.h). Its text: a first line "ZARN 77 database record 2",
// then one file a line, "<writer> <last writer> <size> <CRC-32, 8 hex
// digits> <name>", in name order, then "end <CRC-32 of every byte before
// this line>", so that a line gone or changed makes the whole record
// unreadable. An earlier version wrote "ZARN 77 database record" and lines
// "<stage> <size> <name>"; such a record is still read (its stage is not
// trusted: the stage table's writer replaces it).
std::string encodeDatabaseRecord(const DatabaseRecord& record);
// The record of such a text, or nothing with `why` saying what is wrong
// (as a clause after the record's name: "is empty", "is not whole"). The
// reading is strict: every line is a record line in its one spelling,
// every name one the record lists (a database file of the directory
// itself, no state file), each once and in order, each writer the stage
// table's, and the whole ends with its newline.
std::optional<DatabaseRecord> decodeDatabaseRecord(const std::string& text, std::string& why);

// Is `name` a file the record lists? A database file (pipeline_files.h)
// that holds what a stage computed: not a state file of the build (the
// stage file, the list, the status file, the mark, the record), not a
// stage's own scratch file, not a temporary.
bool isRecordedDatabaseFile(const std::string& name);

// After the stage numbered `completed` ended well: lists the database
// files of `databaseDir` as they are now, each with its size and checksum,
// its writer by the stage table and the last stage that wrote it (this one
// for a file changed since the last record), writes the record whole, and
// makes everything in the database's file system durable (one syncfs).
// Then, and only then, may the stage file say that the stage was
// completed. False with `failed` naming what failed (the directory that
// could not be listed or synced, the record that could not be written) and
// errno its cause.
bool recordDatabaseFiles(const std::string& databaseDir, int completed, std::string& failed);

// A file a resume may not trust, and why.
struct DatabaseDamage {
    std::string name;    // in the database directory; the record's own name when it cannot be read
    std::string reason;  // a clause after the name: "is empty", "is not listed in the database record"
    int stage = 0;       // the stage file's number of the stage that writes it: the resume starts there
};

// Why a database whose stage file says `completed` cannot be resumed after
// that stage: each file, found in turn, that moves the resume back to the
// stage that writes it, earliest writer first. A file a stage up to the
// resume point wrote must be listed in the record with its size and bytes,
// and must not have been written since by a later stage: such a stage may
// read it to write it again. A record that cannot be read vouches for
// nothing: the build starts again from the first stage. Empty when the
// database may be resumed after `completed`; otherwise the last one's
// stage is the one to start from.
std::vector<DatabaseDamage> findDatabaseDamage(const std::string& databaseDir, int completed);

}  // namespace zarn
