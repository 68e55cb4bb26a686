// The mark of the pipeline's directories.
#include "zivid/directory_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "zivid/nfile_os.h"

namespace zarn {

std::string directoryMarkText(PipelineDirectory kind) {
    return kind == PipelineDirectory::database
               ? "ZARN 77 database directory: ZARN 77 removes it with everything in it\n"
               : "ZARN 77 target directory: ZARN 77 replaces the files it generated here\n";
}

bool isGeneratorTagLine(std::string_view firstLine, char comment) {
    return firstLine.size() > 5 && firstLine.front() == comment && firstLine.ends_with("-zarn");
}

bool isMark(const std::string& held, PipelineDirectory kind) { return held.starts_with(directoryMarkText(kind)); }

MarkFile readMarkFile(const std::string& dir) {
    const std::string mark = (dir.empty() ? std::string(".") : dir) + "/" + std::string(kDirectoryMarkName);
    MarkFile found;
    // No link is followed and a FIFO planted at the name never blocks the
    // open; everything else is judged on what was opened, never by name, so
    // that nothing swapped in between a look and the open is read.
    const int fd = os_open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        found.error = errno;
        found.state = errno == ENOENT ? MarkFile::State::missing
                      : errno == ELOOP ? MarkFile::State::notRegular
                                       : MarkFile::State::unreadable;
        return found;
    }
    struct stat info {};
    if (os_fstat(fd, &info) != 0) {
        found.error = errno;
        found.state = MarkFile::State::unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        found.state = MarkFile::State::notRegular;
    } else if (info.st_uid != geteuid()) {
        found.state = MarkFile::State::notOwned;
    } else if (static_cast<std::uint64_t>(info.st_size) > kMarkSizeLimit) {
        found.state = MarkFile::State::tooLarge;
    } else {
        found.state = MarkFile::State::read;
        char buffer[8192];
        for (;;) {
            const ssize_t got = os_read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                found.error = errno;
                found.state = MarkFile::State::unreadable;
                found.bytes.clear();
                break;
            }
            if (got == 0) break;
            // A mark that grows while it is read is bounded all the same.
            if (found.bytes.size() + static_cast<std::size_t>(got) > kMarkSizeLimit) {
                found.state = MarkFile::State::tooLarge;
                found.bytes.clear();
                break;
            }
            found.bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    (void)os_close(fd);
    return found;
}

std::string readMark(const std::string& dir) {
    MarkFile found = readMarkFile(dir);
    return found.state == MarkFile::State::read ? std::move(found.bytes) : std::string();
}

bool carriesMark(const std::string& dir, PipelineDirectory kind) { return isMark(readMark(dir), kind); }

bool createMark(const std::string& dir, PipelineDirectory kind) {
    const std::string mark = (dir.empty() ? std::string(".") : dir) + "/" + std::string(kDirectoryMarkName);
    const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::string text = directoryMarkText(kind);
    errno = 0;  // a short write sets none: its cause is then EIO, not a stale one
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        if (!written) errno = writeError == 0 ? EIO : writeError;
        return false;
    }
    return true;
}

bool stageMayUseDatabase(std::string_view given) {
    return !given.empty() || carriesMark(".", PipelineDirectory::database);
}

}  // namespace zarn
