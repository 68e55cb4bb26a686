// The mark of the pipeline's directories.
#include "zivid/directory_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "zivid/trusted_file.h"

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
    // The one reader of files that steer a run: no link followed, no FIFO
    // waited on, judged on the open descriptor, bounded.
    TrustRules rules;
    rules.maxBytes = kMarkSizeLimit;
    rules.maxLine = 0;
    TrustedFile read = readTrustedFile(mark, rules);
    MarkFile found;
    found.error = read.error;
    switch (read.refusal) {
        case TrustRefusal::none:
            found.state = MarkFile::State::read;
            found.bytes = std::move(read.text);
            break;
        case TrustRefusal::absent: found.state = MarkFile::State::missing; break;
        case TrustRefusal::link:
        case TrustRefusal::notRegular: found.state = MarkFile::State::notRegular; break;
        case TrustRefusal::foreignOwner: found.state = MarkFile::State::notOwned; break;
        case TrustRefusal::tooLarge:
        case TrustRefusal::lineTooLong: found.state = MarkFile::State::tooLarge; break;
        case TrustRefusal::unreadable: found.state = MarkFile::State::unreadable; break;
    }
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
