// One database file being written by zarn.san: records are built field by
// field in a little-endian buffer and handed to the file layer in large
// pieces. A file that cannot be opened or written ends the run with a coded
// message, so no half-written database passes for a good one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "san/core/state.h"
#include "zivid/endian.h"

namespace zarn {

struct NFILE;

// The database directory, one '/', the name (the '/' is always inserted).
std::string dbFilePath(const std::string& databaseDirectory, std::string_view name);

class DbFile {
public:
    // Opens `path` with `mode`; fatal message 114 when it cannot be opened.
    DbFile(SanState& s, std::string path, const char* mode);
    ~DbFile();
    DbFile(const DbFile&) = delete;
    DbFile& operator=(const DbFile&) = delete;

    ByteWriter& out() { return buffer_; }
    void text(std::string_view t) { buffer_.bytes(t); }
    // Hands a large buffer to the file layer; call between records.
    void flushIfLarge() {
        if (buffer_.size() >= kFlushBytes) flush();
    }
    // Writes what is buffered and closes the file; a failure is fatal.
    void close();

private:
    static constexpr std::size_t kFlushBytes = 1 << 16;
    void flush();

    SanState& s_;
    std::string path_;
    NFILE* file_ = nullptr;
    ByteWriter buffer_;
};

}  // namespace zarn
