// Database files of the analysis stages: thin wrappers over the file layer
// that resolve a name in the database directory, lower-case it, and turn
// every failure the caller cannot handle into a fatal coded message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

struct NFILE;

// The database directory the stage works in (its -m switch); empty for the
// current directory. A "/" is added when missing.
void Db_setDirectory(std::string_view dir);
// Sets the database directory from the stage's -m switch (`dir`, empty when
// it was not given) after checking that the stage may work there: without
// -m only a current directory that carries the database mark, since the
// stage would write over, truncate or remove the user's files of database
// names. Anywhere else the stage ends with common message 8.
void Db_useDirectory(std::string_view dir);
const std::string& Db_directoryPrefix();
// Prefix + name with A-Z lower-cased.
std::string Db_path(std::string_view name);

// A null handle from a write or append mode is fatal (system message 1); a
// read mode returns null to the caller, who decides.
NFILE* Db_open(std::string_view name, std::string_view mode);
std::size_t Db_read(void* buffer, std::size_t size, std::size_t count, NFILE* file);
// A short write or a failed close is fatal (system message 3 or 4), with
// the file and the system's reason on the line before the message.
std::size_t Db_write(const void* buffer, std::size_t size, std::size_t count, NFILE* file);
int Db_close(NFILE* file);
// Ends the stage on a failed write or close of a database file at `path`
// that the file layer just reported: "<path>: <reason>" on a line of its
// own, then system message `row`, which names the file.
[[noreturn]] void Db_writeFailed(const std::string& path, int row);
// The line "<path>: <reason>" for a write, flush or close of `path` that the
// file layer just failed, printed before the caller's coded message, whose
// text is fixed (a full disk shows up so); nothing when the layer gave no
// reason.
void Db_printFailureReason(const std::string& path);
// Removes a file that this process wrote through Db_open; any other name is
// left alone (result -1), so a stage never removes what another program, or
// the user, keeps under a database name.
int Db_remove(std::string_view name);
int Db_removeModFile(int module, std::string_view ext);
// Opens "<module>.<ext>" for reading and positions it at the record whose
// offset is the k-th int32 of the file's leading offset table.
void Db_openModFile(NFILE*& handle, int module, std::string_view ext, int k);
void Db_skipStrings(NFILE* file, int n);

// Reads one int32 stored little-endian; false at the end of the file.
bool Db_readInt(NFILE* file, std::int32_t& value);

}  // namespace zarn
