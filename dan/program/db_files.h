// Database files of zarn.dan as whole byte buffers: read through the
// database wrappers and decoded by the format library, written from an
// encoder's buffer in one piece. Every failure is the system's coded fatal
// message naming the file, so no reader of this stage has to repeat it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/decoded.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "zivid/endian.h"

namespace zarn::dan {

// "<m>.<ext>" as the stage names a module's file (the wrappers lower-case it).
std::string moduleFile(int m, std::string_view ext);

// The whole file, or nullopt when it cannot be opened.
std::optional<std::vector<std::uint8_t>> readDatabaseFile(std::string_view name);
// Whether the file can be opened for reading.
bool databaseFileExists(std::string_view name);
// The whole file; a file that cannot be opened is fatal (system message 1).
std::vector<std::uint8_t> readRequiredFile(std::string_view name);

// A decoded value, or the fatal read failure (system message 2) naming the
// file when the decoder found damage.
template <class T>
T decodedOrFatal(Decoded<T> decoded, std::string_view name) {
    if (!decoded) Msg_fatal(0, Db_path(name).c_str(), systemCannotRead);
    return std::move(decoded).value();
}

// Writes (mode "wb") or appends (mode "ab") the bytes; failures are fatal.
void writeDatabaseFile(std::string_view name, std::span<const std::uint8_t> bytes);
void appendDatabaseFile(std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace zarn::dan
