// The mark of the pipeline's directories.
#include "zivid/directory_mark.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"
#include "zivid/trusted_file.h"

namespace zarn {

std::string directoryMarkText(PipelineDirectory kind) {
    return kind == PipelineDirectory::database
               ? "ZARN 77 database directory: ZARN 77 removes it with everything in it\n"
               : "ZARN 77 target directory: ZARN 77 replaces the files it generated here\n";
}

std::string generatorTagLine(char comment) { return comment + std::string(72, '-') + "zarn\n"; }

bool isGeneratorTagLine(std::string_view firstLine, char comment) {
    return firstLine.size() > 5 && firstLine.front() == comment && firstLine.ends_with("-zarn");
}

bool isReplaceableGenerated(int fd, char comment) {
    // The first line is a rule of 72 dashes between the comment mark and
    // the tag; a first line longer than this is no tag line.
    char bytes[256];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = os_read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (std::memchr(bytes, '\n', got) != nullptr) break;
    }
    const std::string_view held(bytes, got);
    return held.empty() || isGeneratorTagLine(held.substr(0, held.find('\n')), comment);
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

bool isCutMark(const std::string& held, PipelineDirectory kind) {
    const std::string whole = directoryMarkText(kind);
    return held.size() < whole.size() && whole.starts_with(held);
}

bool isMarkLeftover(const std::string& name) { return Tmp_isTemporaryOf(name, kDirectoryMarkName); }

bool createMark(const std::string& dir, PipelineDirectory kind) {
    const std::string mark = (dir.empty() ? std::string(".") : dir) + "/" + std::string(kDirectoryMarkName);
    // A mark cut short (an earlier writer that wrote in place, stopped by a
    // full disk or a kill) is the pipeline's own: it goes, and the mark is
    // written whole.
    if (const MarkFile found = readMarkFile(dir); found.state == MarkFile::State::read && isCutMark(found.bytes, kind)) {
        if (os_unlink(mark.c_str()) != 0 && errno != ENOENT) return false;
    }
    const std::string text = directoryMarkText(kind);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return os_create_file(mark, std::span(bytes, text.size()), os_default_file_mode()) == 0;
}

bool stageMayUseDatabase(std::string_view given) {
    return !given.empty() || carriesMark(".", PipelineDirectory::database);
}

}  // namespace zarn
