// Start-up, interrupt and exit of the programs that use the stage message
// system, and the status file status.zarn that carries counters, limits and
// versions from one program of the pipeline to the next.
//
// The SIGINT handler may run at any instruction, so it touches nothing but a
// ready-encoded copy of the status record, paths and a mode fixed at
// start-up and the async-signal-safe calls open/fchmod/write/fsync/close/
// rename/unlink/_exit. The printer re-encodes the
// record into the spare one of two buffers and then flips the index, so the
// handler never sees half an update.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "zivid/trusted_open.h"
#include "stage/msg.h"
#include "stage/status_internal.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"

namespace zarn {

namespace {

StatusRecord record = {
    {' ', ' ', ' ', ' '}, {' ', ' ', ' ', ' ', ' ', ' '}, {' ', ' ', ' ', ' ', ' ', ' '}, 0, 0, 0, 0, 0, 0, 0, 0};

std::string databaseDir;
bool haveDatabaseDir = false;
bool statusFileMode = false;
bool statusWriteFailed = false;
std::string moduleName;

// State read by the interrupt handler.
volatile std::sig_atomic_t interruptIgnored = 0;
volatile std::sig_atomic_t signalWritesStatus = 0;
volatile std::sig_atomic_t signalWriteFailed = 0;
volatile std::sig_atomic_t encodedIndex = 0;
unsigned char encoded[2][statusRecordSize];
std::unique_ptr<char[]> signalStatusPath;
std::unique_ptr<char[]> signalTemporaryPath;  // the handler's temporary beside it
mode_t signalStatusMode = 0;

constexpr const char* otherVersionText = "1.03";

// The name of the pipeline stage that program `number` is; null for a
// program that is none (the driver, a tool).
const char* stageModuleName(int number) {
    switch (number) {
    case program_number::syntax:
    case program_number::syntaxAgain: return "zarn.san";
    case program_number::data: return "zarn.dan";
    case program_number::parallelism: return "zarn.pan";
    case program_number::fanHelper: return "zarn.fan";
    case program_number::scheduler: return "zarn.tan";
    case program_number::generator: return "zarn.gen";
    default: return nullptr;
    }
}

// Whether the running program is no stage of the pipeline: it writes no
// status record and has no database files of its own to close. Judged by
// the program's number, not by comparing names: a stage whose registered
// default name is its own would otherwise pass for no stage and end without
// closing its containers, which the next stage then refuses as unclosed.
bool isDefaultModule() {
    if (moduleName.empty()) Msg_moduleName();  // a program that ends before Msg_start
    return stageModuleName(status_internal::moduleNumber()) == nullptr;
}

void setSignalWriteFailed() {
    statusWriteFailed = true;
    signalWriteFailed = 1;
}

}  // namespace

namespace status_internal {

void countersChanged() {
    int spare = 1 - encodedIndex;
    Status_encode(record, encoded[spare]);
    // The bytes must be in place before the handler can be pointed at them.
    std::atomic_signal_fence(std::memory_order_release);
    encodedIndex = spare;
}

void programChanged() { countersChanged(); }

}  // namespace status_internal

StatusRecord& Status_record() { return record; }

//  Layout of status.zarn (48 bytes, integers little-endian):
//  offset size field
//   0      4   version text of the program that wrote it
//   4      6   version2
//  10      6   version3
//  16      4   information count
//  20      4   warning count
//  24      4   error count (errors and fatal messages)
//  28      4   fatal count
//  32      4   warning limit (0 = none)
//  36      4   error limit (0 = none)
//  40      4   no-information flag
//  44      4   no-warning flag
void Status_encode(const StatusRecord& r, unsigned char out[statusRecordSize]) {
    ByteWriter w;
    w.bytes(std::string_view(r.version, sizeof r.version));
    w.bytes(std::string_view(r.version2, sizeof r.version2));
    w.bytes(std::string_view(r.version3, sizeof r.version3));
    for (std::int32_t v : {r.informationCount, r.warningCount, r.errorCount, r.fatalCount, r.warningLimit,
                           r.errorLimit, r.noInformation, r.noWarning})
        w.i32(v);
    std::memcpy(out, w.data().data(), statusRecordSize);
}

bool Status_decode(std::span<const unsigned char> bytes, StatusRecord& out) {
    ByteReader r(bytes);
    StatusRecord d{};
    auto text = [&r](char* field, std::size_t n) {
        auto b = r.bytes(n);
        if (b.size() == n) std::memcpy(field, b.data(), n);
    };
    text(d.version, sizeof d.version);
    text(d.version2, sizeof d.version2);
    text(d.version3, sizeof d.version3);
    for (std::int32_t* v : {&d.informationCount, &d.warningCount, &d.errorCount, &d.fatalCount,
                            &d.warningLimit, &d.errorLimit, &d.noInformation, &d.noWarning})
        *v = r.i32();
    if (!r.ok()) return false;
    out = d;
    return true;
}

const char* Msg_moduleName() {
    const char* stage = stageModuleName(status_internal::moduleNumber());
    moduleName = stage != nullptr ? stage : Msg_program().defaultModuleName;
    return moduleName.c_str();
}

const char* Msg_databaseDir() { return haveDatabaseDir ? databaseDir.c_str() : nullptr; }

bool Msg_statusFileMode() { return statusFileMode; }

std::string Status_path(const char* dir) {
    // An empty -m means the current directory, as no -m does; it must not
    // turn into the root directory.
    if (dir == nullptr || dir[0] == '\0') return "status.zarn";
    std::string path = dir;
    if (path.back() != '/') path += '/';
    return path + "status.zarn";
}

void Msg_start(int argc, char** argv) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &previous);
    if (previous.sa_handler == SIG_IGN) {
        interruptIgnored = 1;
    } else {
        struct sigaction handler {};
        handler.sa_handler = Msg_onInterrupt;
        sigemptyset(&handler.sa_mask);
        sigaction(SIGINT, &handler, nullptr);
    }

    Msg_moduleName();

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "-m", 2) == 0) {
            databaseDir = arg + 2;
            haveDatabaseDir = true;
        } else if (std::strncmp(arg, "-ide", 4) == 0) {
            continue;  // the program's own option parser turns progress tokens on
        } else if (std::strcmp(arg, "-*") == 0) {
            statusFileMode = true;
        } else if (std::strcmp(arg, "-MessageList") == 0) {
            // Nothing is open yet and the status file has not been read, so
            // the listing ends the process directly: going through Msg_exit
            // in status-file mode would overwrite status.zarn with an empty record.
            Msg_list();
            std::fflush(nullptr);
            std::exit(0);
        }
    }

    if (statusFileMode && !isDefaultModule()) {
        auto copyOf = [](const std::string& text) {
            auto copy = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(copy.get(), text.c_str(), text.size() + 1);
            return copy;
        };
        const std::string path = Status_path(Msg_databaseDir());
        signalStatusPath = copyOf(path);
        signalTemporaryPath = copyOf(Tmp_name(path, std::to_string(::getpid())));
        signalStatusMode = os_default_file_mode();
        std::atomic_signal_fence(std::memory_order_release);
        signalWritesStatus = 1;
        Status_read(Msg_databaseDir());
    }
    status_internal::countersChanged();
}

namespace {

// Is the record's name free for it: the record, or nothing? Something else
// put there since the record was read (a link, a pipe, a directory) is left
// as it is, and the counts are not written: they belong where they were
// read. Only calls a signal handler may make.
bool statusNameFree(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

// The handler's whole-file write of the record: a temporary of its own name
// (made at start-up from the process id), given the mode by fchmod, synced
// and renamed over the record, so that an interrupt, or a kill while it
// writes, leaves the old record or the new one, never a cut one. Only calls
// a signal handler may make.
void replaceStatusInHandler(const unsigned char* bytes) {
    if (!statusNameFree(signalStatusPath.get())) return;
    const char* temporary = signalTemporaryPath.get();
    ::unlink(temporary);  // a leftover of an earlier process of this id
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool written = ::fchmod(fd, signalStatusMode) == 0;
    std::size_t done = 0;
    while (written && done < statusRecordSize) {
        const ssize_t n = ::write(fd, bytes + done, statusRecordSize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else done += static_cast<std::size_t>(n);
    }
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary, signalStatusPath.get()) != 0) ::unlink(temporary);
}

}  // namespace

extern "C" void Msg_onInterrupt(int) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
    if (interruptIgnored) return;
    if (signalWritesStatus && !signalWriteFailed) {
        std::atomic_signal_fence(std::memory_order_acquire);
        const int current = encodedIndex;
        std::atomic_signal_fence(std::memory_order_acquire);
        replaceStatusInHandler(encoded[current]);
    }
    // The pipeline throws away a run that ended with a non-zero status, so
    // leaving at once (without flushing or closing the file layer, neither of
    // which is safe inside a handler) loses nothing the user keeps.
    ::_exit(-5);
}

void Msg_exit(int status) {
    bool defaultModule = isDefaultModule();
    if (statusFileMode && !defaultModule) Status_write();
    databaseDir.clear();
    databaseDir.shrink_to_fit();
    haveDatabaseDir = false;
    if (!defaultModule) status_internal::exitThroughFileLayer(status);
    std::fflush(nullptr);
    std::exit(status);
}

void Status_read(const char* dir) {
    // The record that carries the counts from stage to stage: never read
    // through a link, nor waited for on a pipe put at its name.
    const CheckedFile file = openCheckedFile(Status_path(dir), OpenRules{TrustedOwner::anyone, false, false});
    if (!file) {
        // Something else stands at the name: the counts are written back
        // into nothing at the stage's end either.
        if (file.refusal != TrustRefusal::absent) setSignalWriteFailed();
        Msg_common(0, nullptr, commonIllegalMedia);
    }
    unsigned char bytes[statusRecordSize];
    std::size_t got = 0;
    while (got < statusRecordSize) {
        const ssize_t n = read(file.fd.get(), bytes + got, statusRecordSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != statusRecordSize) Msg_common(0, nullptr, commonCannotRead);
    StatusRecord read{};
    Status_decode(bytes, read);
    record = read;
    status_internal::countersChanged();
    Status_check();
}

void Status_write() {
    if (statusWriteFailed) return;
    const std::string path = Status_path(Msg_databaseDir());
    if (!statusNameFree(path.c_str())) {
        setSignalWriteFailed();
        Msg_common(0, nullptr, commonCannotOpen);
    }
    unsigned char bytes[statusRecordSize];
    Status_encode(record, bytes);
    // Written whole beside the old record and renamed over it: a full disk
    // or a kill leaves the record as the stage before wrote it, so the run
    // resumed after it reads a whole one.
    if (os_replace_file(path, std::span(bytes, statusRecordSize), os_default_file_mode()) != 0) {
        const int error = errno;
        setSignalWriteFailed();
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(error));
        Msg_common(0, path.c_str(), commonCannotWrite);
    }
}

void Status_check() {
    const char* own = Msg_program().versionText;
    if (std::strncmp(record.version, own, 4) != 0 || std::strncmp(record.version2, otherVersionText, 4) != 0 ||
        std::strncmp(record.version3, otherVersionText, 4) != 0)
        Msg_common(0, nullptr, commonIncompatibleVersion);
}

int Status_init(int argc, char** argv) {
    const char* own = Msg_program().versionText;
    for (std::size_t i = 0, n = std::strlen(own); i < 4; ++i) record.version[i] = i < n ? own[i] : ' ';
    std::memcpy(record.version2, otherVersionText, 4);
    std::memcpy(record.version3, otherVersionText, 4);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "-warn", 5) == 0)
            record.warningLimit = static_cast<std::int32_t>(std::strtol(arg + 5, nullptr, 10));
        else if (std::strncmp(arg, "-err", 4) == 0)
            record.errorLimit = static_cast<std::int32_t>(std::strtol(arg + 4, nullptr, 10));
        else if (std::strcmp(arg, "-Wi") == 0)
            record.noInformation = 1;
        else if (std::strcmp(arg, "-Ww") == 0)
            record.noInformation = record.noWarning = 1;
    }
    status_internal::countersChanged();
    return argc;
}

}  // namespace zarn
