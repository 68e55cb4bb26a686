// The operating-system calls of the file layer, the profile reader and the
// element store, all behind one seam. Every call is counted, and a test can
// make the Nth call of a kind fail with a chosen errno, so that "nothing is
// lost when a write fails" is exercised rather than hoped for.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

#include "zivid/trusted_open.h"

namespace zarn {

// Kinds of OS call that the seam counts. `any` matches every kind.
enum class OsCall {
    any,
    fopen, fclose, fread, fwrite, fseek, ftell, fflush, fgetc, fgets, ungetc, setvbuf,
    open, close, read, write, lseek, fstat, stat, access, unlink, rename, mkstemp, fchmod, fsync,
    pread, pwrite, lstat, link, ftruncate, syncfs,
};

// Makes the `nth` call (1-based, counted from now) of kind `call` fail with
// `error`; with `persistent` every matching call from the nth on fails.
// nth = 0 disarms. It disarms every other fault too and restarts the counts.
void os_fail_nth(OsCall call, long nth, int error = EIO, bool persistent = false);
// Arms one more fault beside those armed, its `nth` counted from now, so
// that a test can play a file system that refuses several calls (a rename
// that never replaces and a second name). At most four are armed at once.
void os_fail_also(OsCall call, long nth, int error = EIO, bool persistent = false);
void os_fail_clear();
// Stops the process (SIGSTOP) just before the `nth` call (1-based, counted
// from now) of kind `call`, so that a test, as the stopped writer's parent,
// can look at what it has left half done and kill it there. nth = 0
// disarms; independent of the fault of os_fail_nth.
void os_pause_nth(OsCall call, long nth);
// Calls of a kind made since the last os_fail_nth or os_fail_clear.
long os_calls(OsCall call = OsCall::any);

// Buffered streams. A mode that writes ('w', 'a' or '+') opens only the
// user's own regular file at `path`, never through a link, and without
// waiting on a pipe; a missing file ('w', 'a') is made exclusively. What
// stands at the name instead is refused with errno ELOOP (a link), EINVAL
// (not a regular file) or EPERM (another account's), and `refusal`, when
// given, says which (TrustRefusal::none for a failure of another cause).
// The check is made on the open descriptor before anything is truncated
// or written. A mode that only reads opens as the system does.
std::FILE* os_fopen(const char* path, const char* mode, TrustRefusal* refusal = nullptr);
int os_fclose(std::FILE* stream);  // the stream is released even when this fails
std::size_t os_fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream);
std::size_t os_fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream);
int os_fseek(std::FILE* stream, long offset, int whence);
long os_ftell(std::FILE* stream);
int os_fflush(std::FILE* stream);
int os_fgetc(std::FILE* stream);
char* os_fgets(char* buffer, int size, std::FILE* stream);
int os_ungetc(int c, std::FILE* stream);
int os_setvbuf(std::FILE* stream, char* buffer, int mode, std::size_t size);

// Descriptors and the file system.
int os_open(const char* path, int flags, mode_t mode = 0);
int os_close(int fd);
ssize_t os_read(int fd, void* buffer, std::size_t count);
ssize_t os_write(int fd, const void* data, std::size_t count);
ssize_t os_pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t os_pwrite(int fd, const void* data, std::size_t count, off_t offset);
off_t os_lseek(int fd, off_t offset, int whence);
int os_fstat(int fd, struct stat* info);
int os_stat(const char* path, struct stat* info);
int os_lstat(const char* path, struct stat* info);
int os_access(const char* path, int how);
int os_unlink(const char* path);
int os_rename(const char* from, const char* to);
// A rename that never replaces: -1 with EEXIST when `to` names anything.
// Where the file system has no such rename (EINVAL, ENOSYS), a second name
// made by link(2) and the first one removed. Counted as a rename and, when
// it comes to that, a link; -1 with the link's errno when both are refused.
int os_rename_noreplace(const char* from, const char* to);
int os_ftruncate(int fd, off_t length);
int os_mkstemp(char* name_template);
int os_fchmod(int fd, mode_t mode);
int os_fsync(int fd);
// Everything written into the file system that holds the open `fd` reaches
// the disk (syncfs).
int os_syncfs(int fd);
// Writes `bytes` as the whole contents of the regular file open at `fd`,
// from its current position (its start, for a file just opened): every
// byte, going on after partial writes and interruptions; then, with
// `cutRest`, cuts what a longer old contents left past them; then syncs the
// file. 0, or -1 with errno set (0 bytes written is EIO); what a failure
// leaves in the file is the caller's to undo. Every whole-file writer
// writes its bytes through it.
int os_write_whole(int fd, std::span<const std::uint8_t> bytes, bool cutRest = false);
// Flushes a directory's entries (a rename or a new name in it) to disk.
int os_fsync_directory(const std::string& directory);

// A write past the process's file-size limit must fail with EFBIG like any
// other failed write instead of killing the process with SIGXFSZ, so that the
// failure is reported and nothing claims to be complete. Called by the file
// layer and the element store before their first file operation.
void os_report_file_size_limit_as_error();

// Replaces the file at `path` by `bytes` without ever leaving it half
// written: the bytes go to a temporary file in the same directory, made
// exclusively, given `mode` by fchmod, synced and renamed over the old file;
// the directory is synced after the rename. 0, or -1 with errno set (the old
// file untouched unless only the last directory sync failed; the temporary
// removed). A kill on the way leaves the old file and at most a temporary
// named by temporary_names.h, which the pipeline recognises as its own.
int os_replace_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode);
// The same with the temporary made from `temporaryPattern` (a path in the
// directory of `path` ending in "XXXXXX") instead of the pipeline's rule:
// the one whole-file writer, for every caller.
int os_replace_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                    std::string temporaryPattern);
// A new file at `path`, written whole as os_replace_file writes, but never
// over whatever is at the name already (a file, a link): -1 with EEXIST
// then, nothing changed. The mark of a directory is made so. On a file
// system with neither a rename that never replaces nor hard links, the file
// is made at its name exclusively (never through a link), given `mode`,
// written and synced there, and removed again when that fails: a kill on
// the way may then leave it cut short at its name, which the mark's reader
// recognises as the pipeline's own.
int os_create_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode);
// Permissions a new file of the user's gets: 0666 less the process's umask,
// read without changing it (the whole-file writers give them by fchmod on
// the descriptor, so the umask itself never decides a mode).
mode_t os_default_file_mode();

}  // namespace zarn
