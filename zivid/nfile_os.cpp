// The single seam between the file layer and the operating system, with the
// fault injector that tests use to make one chosen call fail.
#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zarn {

namespace {

constexpr std::size_t call_kinds = static_cast<std::size_t>(OsCall::syncfs) + 1;

// The counters are atomic: the open-and-check step runs on the seam, and a
// client call on a worker thread (the daemon's lock file) may open while the
// main thread writes. A test arms a fault or a pause while no other thread
// runs; only the counting is shared.
struct Fault {
    std::atomic<OsCall> call{OsCall::any};
    std::atomic<long> nth{0};
    std::atomic<int> error{EIO};
    std::atomic<bool> persistent{false};
    std::atomic<long> matched{0};

    void arm(OsCall armedCall, long armedNth, int armedError, bool armedPersistent) {
        nth = 0;
        call = armedCall;
        error = armedError;
        persistent = armedPersistent;
        matched = 0;
        nth = armedNth;
    }
};

struct FaultState {
    std::array<Fault, 4> faults{};
    std::atomic<int> lastError{EIO};  // of the fault that struck last
    std::array<std::atomic<long>, call_kinds> counts{};

    void arm(OsCall armedCall, long armedNth, int armedError, bool armedPersistent) {
        for (Fault& f : faults) f.arm(OsCall::any, 0, EIO, false);
        for (auto& count : counts) count = 0;
        faults[0].arm(armedCall, armedNth, armedError, armedPersistent);
    }

    void armAlso(OsCall armedCall, long armedNth, int armedError, bool armedPersistent) {
        for (Fault& f : faults)
            if (f.nth <= 0) {
                f.arm(armedCall, armedNth, armedError, armedPersistent);
                return;
            }
        std::abort();  // a test arming more than the seam holds is wrong, not lucky
    }
};

FaultState& fault() {
    static FaultState state;
    return state;
}

struct PauseState {
    std::atomic<OsCall> call{OsCall::any};
    std::atomic<long> nth{0};
    std::atomic<long> matched{0};
};

PauseState& pause() {
    static PauseState state;
    return state;
}

// Counts the call and tells whether it must fail; sets errno when it must.
// The pause point comes first: a writer stopped there has not made the call.
bool inject(OsCall call) {
    PauseState& p = pause();
    if (p.nth > 0 && (p.call == OsCall::any || p.call == call) && ++p.matched == p.nth) {
        p.nth = 0;
        std::raise(SIGSTOP);
    }
    FaultState& state = fault();
    ++state.counts[static_cast<std::size_t>(call)];
    ++state.counts[static_cast<std::size_t>(OsCall::any)];
    bool strikes = false;
    for (Fault& f : state.faults) {
        const long nth = f.nth;
        if (nth <= 0 || (f.call != OsCall::any && f.call != call)) continue;
        const long matched = ++f.matched;
        if (!strikes && (matched == nth || (f.persistent && matched > nth))) {
            strikes = true;
            state.lastError = f.error.load();
        }
    }
    if (strikes) errno = state.lastError;
    return strikes;
}

// A stream that writes, opened by the open-and-check step (openCheckedFile):
// the database and target directories are the user's alone, and whatever
// stands at a name there that is not the user's own regular file is never
// written through: a link would lead the write to any file of the user's,
// a pipe would hold the stage for ever.
std::FILE* open_for_writing(const char* path, const char* mode, TrustRefusal& refusal) {
    OpenRules rules;
    rules.forWriting = true;
    // A missing file is made exclusively ('w', 'a'): the one open a new
    // database file costs.
    rules.create = std::strpbrk(mode, "wa") != nullptr ? Creation::ifAbsent : Creation::never;
    CheckedFile file = openCheckedFile(path, rules);
    refusal = file.refusal;
    switch (file.refusal) {
        case TrustRefusal::none: break;
        case TrustRefusal::link: errno = ELOOP; return nullptr;
        case TrustRefusal::notRegular: errno = EINVAL; return nullptr;
        case TrustRefusal::foreignOwner: errno = EPERM; return nullptr;
        default:
            refusal = TrustRefusal::none;  // a plain failure: the system's cause
            errno = file.error;
            return nullptr;
    }
    // Truncated only now that it is known to be the user's own file, and
    // only when it holds anything: a file just made, or empty, is left
    // alone, since a truncation to nothing makes some file systems flush the
    // file at its close as if it replaced an old one.
    if (std::strchr(mode, 'w') != nullptr && !file.created && file.info.st_size != 0 &&
        os_ftruncate(file.fd.get(), 0) != 0)
        return nullptr;
    std::FILE* stream = ::fdopen(file.fd.get(), mode);  // 'a' sets O_APPEND on the descriptor
    if (stream != nullptr) (void)file.fd.release();
    return stream;
}

}  // namespace

void os_fail_nth(OsCall call, long nth, int error, bool persistent) { fault().arm(call, nth, error, persistent); }

void os_fail_also(OsCall call, long nth, int error, bool persistent) {
    fault().armAlso(call, nth, error, persistent);
}

void os_fail_clear() { fault().arm(OsCall::any, 0, EIO, false); }

void os_pause_nth(OsCall call, long nth) {
    PauseState& p = pause();
    p.nth = 0;
    p.call = call;
    p.matched = 0;
    p.nth = nth;
}

long os_calls(OsCall call) { return fault().counts[static_cast<std::size_t>(call)]; }

std::FILE* os_fopen(const char* path, const char* mode, TrustRefusal* refusal) {
    if (refusal != nullptr) *refusal = TrustRefusal::none;
    if (inject(OsCall::fopen)) return nullptr;
    if (std::strpbrk(mode, "wa+") == nullptr) return std::fopen(path, mode);
    TrustRefusal why = TrustRefusal::none;
    std::FILE* stream = open_for_writing(path, mode, why);
    if (refusal != nullptr) *refusal = why;
    return stream;
}

int os_fclose(std::FILE* stream) {
    if (inject(OsCall::fclose)) {
        // The stream must not leak: release it, then report the failure.
        const int error = errno;
        std::fclose(stream);
        errno = error;
        return EOF;
    }
    return std::fclose(stream);
}

std::size_t os_fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream) {
    if (inject(OsCall::fread)) return 0;
    return std::fread(buffer, size, count, stream);
}

std::size_t os_fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    if (inject(OsCall::fwrite)) return 0;
    return std::fwrite(data, size, count, stream);
}

int os_fseek(std::FILE* stream, long offset, int whence) {
    if (inject(OsCall::fseek)) return -1;
    return std::fseek(stream, offset, whence);
}

long os_ftell(std::FILE* stream) {
    if (inject(OsCall::ftell)) return -1;
    return std::ftell(stream);
}

int os_fflush(std::FILE* stream) {
    if (inject(OsCall::fflush)) return EOF;
    return std::fflush(stream);
}

int os_fgetc(std::FILE* stream) {
    if (inject(OsCall::fgetc)) return EOF;
    return std::fgetc(stream);
}

char* os_fgets(char* buffer, int size, std::FILE* stream) {
    if (inject(OsCall::fgets)) return nullptr;
    return std::fgets(buffer, size, stream);
}

int os_ungetc(int c, std::FILE* stream) {
    if (inject(OsCall::ungetc)) return EOF;
    return std::ungetc(c, stream);
}

int os_setvbuf(std::FILE* stream, char* buffer, int mode, std::size_t size) {
    if (inject(OsCall::setvbuf)) return -1;
    return std::setvbuf(stream, buffer, mode, size);
}

int os_open(const char* path, int flags, mode_t mode) {
    if (inject(OsCall::open)) return -1;
    return ::open(path, flags, mode);
}

int os_close(int fd) {
    if (inject(OsCall::close)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}

ssize_t os_read(int fd, void* buffer, std::size_t count) {
    if (inject(OsCall::read)) return -1;
    return ::read(fd, buffer, count);
}

ssize_t os_write(int fd, const void* data, std::size_t count) {
    if (inject(OsCall::write)) return -1;
    return ::write(fd, data, count);
}

ssize_t os_pread(int fd, void* buffer, std::size_t count, off_t offset) {
    if (inject(OsCall::pread)) return -1;
    return ::pread(fd, buffer, count, offset);
}

ssize_t os_pwrite(int fd, const void* data, std::size_t count, off_t offset) {
    if (inject(OsCall::pwrite)) return -1;
    return ::pwrite(fd, data, count, offset);
}

off_t os_lseek(int fd, off_t offset, int whence) {
    if (inject(OsCall::lseek)) return -1;
    return ::lseek(fd, offset, whence);
}

int os_fstat(int fd, struct stat* info) {
    if (inject(OsCall::fstat)) return -1;
    return ::fstat(fd, info);
}

int os_stat(const char* path, struct stat* info) {
    if (inject(OsCall::stat)) return -1;
    return ::stat(path, info);
}

int os_lstat(const char* path, struct stat* info) {
    if (inject(OsCall::lstat)) return -1;
    return ::lstat(path, info);
}

int os_access(const char* path, int how) {
    if (inject(OsCall::access)) return -1;
    return ::access(path, how);
}

int os_unlink(const char* path) {
    if (inject(OsCall::unlink)) return -1;
    return ::unlink(path);
}

int os_rename(const char* from, const char* to) {
    if (inject(OsCall::rename)) return -1;
    return std::rename(from, to);
}

namespace {

// Whether a failed link(2) says that the file system has no second names
// for a file (rather than that the name is taken, or the disk full).
bool noHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS; }

// os_rename_noreplace, telling in `neitherWay` that the file system refused
// both the rename and the link for want of them.
int renameNoReplace(const char* from, const char* to, bool& neitherWay) {
    neitherWay = false;
    if (!inject(OsCall::rename) && ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a second name made exclusively, then
    // the temporary one removed.
    if (inject(OsCall::link) || ::link(from, to) != 0) {
        neitherWay = noHardLinks(errno);
        return -1;
    }
    ::unlink(from);
    return 0;
}

}  // namespace

int os_rename_noreplace(const char* from, const char* to) {
    bool neitherWay = false;
    return renameNoReplace(from, to, neitherWay);
}

int os_ftruncate(int fd, off_t length) {
    if (inject(OsCall::ftruncate)) return -1;
    return ::ftruncate(fd, length);
}

int os_mkstemp(char* name_template) {
    if (inject(OsCall::mkstemp)) return -1;
    // Never inherited by a program started meanwhile (the driver's stages).
    return ::mkostemp(name_template, O_CLOEXEC);
}

int os_fchmod(int fd, mode_t mode) {
    if (inject(OsCall::fchmod)) return -1;
    return ::fchmod(fd, mode);
}

int os_fsync(int fd) {
    if (inject(OsCall::fsync)) return -1;
    return ::fsync(fd);
}

int os_syncfs(int fd) {
    if (inject(OsCall::syncfs)) return -1;
    return ::syncfs(fd);
}

int os_write_whole(int fd, std::span<const std::uint8_t> bytes, bool cutRest) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = os_write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    if (cutRest && os_ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return -1;
    return os_fsync(fd);
}

int os_fsync_directory(const std::string& directory) {
    int fd = os_open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = os_fsync(fd);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

void os_report_file_size_limit_as_error() {
    static bool done = false;
    if (done) return;
    done = true;
    // A program started with the signal ignored keeps it so; one that has
    // its own handler keeps that too.
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// Gives the new file open at `fd` `mode`, writes `bytes` as its whole
// contents, syncs it and closes it. The mode is set by fchmod on the
// descriptor, so the umask never narrows or widens it.
bool writeNewFile(int fd, std::span<const std::uint8_t> bytes, mode_t mode) {
    bool ok = os_fchmod(fd, mode) == 0 && os_write_whole(fd, bytes) == 0;
    int saved = errno;
    if (os_close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok;
}

// Writes `bytes` into a new file made from `pattern` (mkstemp), gives it
// `mode` and syncs it; its name is left in `pattern`.
bool writeTemporary(std::string& pattern, std::span<const std::uint8_t> bytes, mode_t mode) {
    int fd = os_mkstemp(pattern.data());
    if (fd < 0) return false;
    if (writeNewFile(fd, bytes, mode)) return true;
    const int saved = errno;
    ::unlink(pattern.c_str());  // cleanup of our own temporary file, not a counted call
    errno = saved;
    return false;
}

// The last way to make a new file whole: made at its name exclusively
// (never through a link, never over anything there), written and synced
// there, and removed when that fails. Only the file this call made is ever
// removed: the name was free, and the directory is the user's alone.
bool createInPlace(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode) {
    OpenRules rules;
    rules.forWriting = true;
    rules.writeOnly = true;
    rules.create = Creation::only;
    rules.createMode = mode;
    CheckedFile file = openCheckedFile(path, rules);
    if (!file) {
        errno = file.error;
        return false;
    }
    if (writeNewFile(file.fd.release(), bytes, mode)) return true;
    const int saved = errno;
    ::unlink(path.c_str());  // the file this call made, not a counted call
    errno = saved;
    return false;
}

enum class Placing { replace, newOnly };

// The directory of `path` synced: a new name must reach the disk too, or a
// crash could bring the old file back under a container already marked
// clean.
int syncDirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    return os_fsync_directory(slash == std::string::npos ? "." : path.substr(0, slash + 1));
}

int placeWhole(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode, std::string name,
               Placing placing) {
    if (!writeTemporary(name, bytes, mode)) return -1;
    bool neitherWay = false;
    const int placed = placing == Placing::replace ? os_rename(name.c_str(), path.c_str())
                                                   : renameNoReplace(name.c_str(), path.c_str(), neitherWay);
    if (placed != 0) {
        const int saved = errno;
        ::unlink(name.c_str());
        errno = saved;
        // Neither a rename that never replaces nor a second name: the new
        // file is made at its name.
        if (!neitherWay || !createInPlace(path, bytes, mode)) return -1;
    }
    return syncDirectoryOf(path);
}

}  // namespace

int os_replace_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode) {
    return os_replace_file(path, bytes, mode, Tmp_pattern(path));
}

int os_replace_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                    std::string temporaryPattern) {
    return placeWhole(path, bytes, mode, std::move(temporaryPattern), Placing::replace);
}

int os_create_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode) {
    return placeWhole(path, bytes, mode, Tmp_pattern(path), Placing::newOnly);
}

namespace {

// The umask as the kernel reports it ("Umask:" in /proc/self/status, Linux
// 4.7 on), or -1 when that cannot be read. umask(2) can only be read by
// setting it, and a process with a second thread (the GUI's client calls)
// must never have it changed even for a moment: a file another thread
// creates meanwhile would get the wrong mode.
long umaskFromKernel() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    const std::size_t at = text.find("\nUmask:");
    if (at == std::string::npos) return -1;
    char* end = nullptr;
    const long mask = std::strtol(text.c_str() + at + 7, &end, 8);
    return end == text.c_str() + at + 7 || mask < 0 || mask > 0777 ? -1 : mask;
}

// Where /proc is not mounted: the umask the process started with, read
// during static initialisation, before main and so before any thread of
// the program exists. Programs of the pipeline never change their umask.
const mode_t umaskAtStart = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}();

}  // namespace

mode_t os_default_file_mode() {
    const long mask = umaskFromKernel();
    return 0666 & ~(mask < 0 ? umaskAtStart : static_cast<mode_t>(mask));
}

}  // namespace zarn
