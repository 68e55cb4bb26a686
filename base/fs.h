// FS, the file stream of the programs built on the foundation library. It
// wraps a handle of the file layer, so it works the same on a plain file and
// on a virtual file inside a container, and reports failures as numbered
// messages: 17 to 20 for open, read, write and close, 15 for positioning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/object.h"
#include "zivid/nfile.h"

namespace zarn {

enum FSKind : std::int32_t {
    FSStdin = 0,
    FSStdout = 1,
    FSStderr = 2,
    FSFile = 3,
};

struct FS : Obj {
    std::string path;  // as given at opening; empty for a standard stream
    std::string mode;
    std::int32_t kind = FSFile;
    NFILE* fptr = nullptr;     // null when the open failed
    std::int32_t checkEof = 0; // 1: FS_eof probes by reading ahead

    FS() : Obj(FSClass) {}
};

int FS_check(const Obj* record);
// A stream on the named file; when the open fails (reported as code 17 and
// returning) a stream whose handle is null.
FS* FS_open(const char* path, const char* mode);
FS* FS_openStd(int kind);
// A stream for writing whose bytes stay in memory (nfopen_memory), for a
// writer that replaces a file whole; `path` names that file in messages.
// FS_closeInto closes and releases it, nulls the caller's pointer and gives
// its bytes; 0 when the close failed (code 20), the stream then released too.
FS* FS_openMemory(const char* path);
int FS_closeInto(FS** fs, std::string& bytes);
int FS_isOpen(const FS* fs);
int FS_isError(const FS* fs);
// Closes and releases the stream and nulls the caller's pointer; 0 for a
// null address or a failed close (the stream is then kept).
int FS_close(FS** fs);
int FS_read(FS* fs, void* buffer, std::size_t n);
int FS_write(FS* fs, const void* data, std::size_t n);
int FS_eof(FS* fs);
int FS_printf(FS* fs, const char* format, ...) __attribute__((format(printf, 2, 3)));
int FS_getpos(FS* fs, long* position);
int FS_setpos(FS* fs, const long* position);
int FS_seek(FS* fs, long offset, int whence);

}  // namespace zarn
