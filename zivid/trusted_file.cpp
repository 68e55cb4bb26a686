// The reader of the files that steer a run.
#include "zivid/trusted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zivid/nfile_os.h"

namespace zarn {
namespace {

TrustedFile refused(TrustRefusal refusal, int error = 0) {
    TrustedFile file;
    file.refusal = refusal;
    file.error = error;
    return file;
}

bool ownerTrusted(uid_t owner, TrustedOwner rule) {
    switch (rule) {
        case TrustedOwner::anyone: return true;
        case TrustedOwner::userOrRoot: return owner == ::geteuid() || owner == 0;
        case TrustedOwner::user: return owner == ::geteuid();
    }
    return false;
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) os_close(fd);
    }
};

}  // namespace

std::string TrustedFile::why() const {
    switch (refusal) {
        case TrustRefusal::none: return "";
        case TrustRefusal::link: return "it is a symbolic link";
        case TrustRefusal::notRegular: return "it is not a regular file";
        case TrustRefusal::foreignOwner: return "it belongs to another user";
        case TrustRefusal::tooLarge: return "it is larger than " + std::to_string(limit) + " bytes";
        case TrustRefusal::lineTooLong:
            return "line " + std::to_string(line) + " is longer than " + std::to_string(limit) + " characters";
        case TrustRefusal::absent:
        case TrustRefusal::unreadable: return std::strerror(error);
    }
    return "";
}

TrustedFile readTrustedFile(const std::string& path, const TrustRules& rules) {
    // O_NONBLOCK: a pipe with no writer would hold open() before its kind
    // is known. O_NOFOLLOW: a link planted at the name would lead to a file
    // of the user's that the name's owner may not read.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (rules.followLink ? 0 : O_NOFOLLOW);
    const Descriptor fd{os_open(path.c_str(), flags)};
    if (fd.fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return refused(TrustRefusal::absent, error);
        // O_NOFOLLOW fails so on a link; a link elsewhere in the path is the
        // caller's path, followed as any path is.
        if (error == ELOOP && !rules.followLink) return refused(TrustRefusal::link, error);
        return refused(TrustRefusal::unreadable, error);
    }
    // Checked on what was opened, not on the name, which may change between.
    struct stat info {};
    if (os_fstat(fd.fd, &info) != 0) return refused(TrustRefusal::unreadable, errno);
    if (!S_ISREG(info.st_mode)) return refused(TrustRefusal::notRegular);
    if (!ownerTrusted(info.st_uid, rules.owner)) return refused(TrustRefusal::foreignOwner);
    TrustedFile file;
    file.limit = rules.maxBytes;
    if (static_cast<std::size_t>(info.st_size) > rules.maxBytes) {
        file.refusal = TrustRefusal::tooLarge;
        return file;
    }
    // The size may grow while it is read: the bound holds on what is read.
    char buffer[65536];
    for (;;) {
        const ssize_t got = os_read(fd.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(TrustRefusal::unreadable, errno);
        if (got == 0) break;
        if (file.text.size() + static_cast<std::size_t>(got) > rules.maxBytes) {
            file.text.clear();
            file.refusal = TrustRefusal::tooLarge;
            return file;
        }
        file.text.append(buffer, static_cast<std::size_t>(got));
    }
    if (rules.maxLine != 0) {
        std::size_t start = 0;
        for (std::size_t number = 1; start < file.text.size(); ++number) {
            std::size_t end = file.text.find('\n', start);
            if (end == std::string::npos) end = file.text.size();
            if (end - start > rules.maxLine) {
                file.text.clear();
                file.refusal = TrustRefusal::lineTooLong;
                file.line = number;
                file.limit = rules.maxLine;
                return file;
            }
            start = end + 1;
        }
    }
    file.limit = 0;
    file.mode = info.st_mode & 07777;
    return file;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace zarn
