// Whole-file reads and writes of the stage's database files.
#include "dan/program/db_files.h"

#include "formats/file_bytes.h"
#include "zivid/nfile.h"

namespace zarn::dan {
namespace {

void putFile(std::string_view name, std::string_view mode, std::span<const std::uint8_t> bytes) {
    NFILE* file = Db_open(name, mode);  // a failed write open is fatal in the wrapper
    // An empty buffer skips only the write; the open and close still happen, so mode "wb" with no
    // bytes leaves an empty file.
    if (!bytes.empty()) Db_write(bytes.data(), 1, bytes.size(), file);
    Db_close(file);
}

}  // namespace

std::string moduleFile(int m, std::string_view ext) { return std::to_string(m) + "." + std::string(ext); }

std::optional<std::vector<std::uint8_t>> readDatabaseFile(std::string_view name) {
    NFILE* file = Db_open(name, "rb");
    // A failed open gives nullopt, while an empty file gives a vector with no bytes, so callers
    // must test the optional and not the size.
    if (file == nullptr) return std::nullopt;
    std::vector<std::uint8_t> bytes = readRest(file);
    Db_close(file);
    return bytes;
}

bool databaseFileExists(std::string_view name) {
    NFILE* file = Db_open(name, "rb");
    if (file == nullptr) return false;
    Db_close(file);
    return true;
}

std::vector<std::uint8_t> readRequiredFile(std::string_view name) {
    auto bytes = readDatabaseFile(name);
    // The run has to end in Msg_fatal: the return below dereferences bytes, which holds no vector
    // when the open failed.
    if (!bytes) Msg_fatal(0, Db_path(name).c_str(), systemCannotOpen);
    return std::move(*bytes);
}

void writeDatabaseFile(std::string_view name, std::span<const std::uint8_t> bytes) { putFile(name, "wb", bytes); }

void appendDatabaseFile(std::string_view name, std::span<const std::uint8_t> bytes) { putFile(name, "ab", bytes); }

}  // namespace zarn::dan
