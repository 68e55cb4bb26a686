// The open-and-check step of the files that steer a run.
#include "zivid/trusted_open.h"

#include "zivid/nfile_os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarn {
namespace {

CheckedFile refused(CheckedFile file, TrustRefusal refusal, int error = 0) {
    file.fd.reset();
    file.refusal = refusal;
    file.error = error;
    return file;
}

// The refusal for a failed open, as the check step words it.
CheckedFile refusedOpen(CheckedFile file, int error, const OpenRules& rules) {
    if (error == ENOENT || error == ENOTDIR) return refused(std::move(file), TrustRefusal::absent, error);
    // O_NOFOLLOW fails so on a link; a link elsewhere in the path is the
    // caller's path, followed as any path is.
    if (error == ELOOP && !rules.followLink) return refused(std::move(file), TrustRefusal::link, error);
    return refused(std::move(file), TrustRefusal::unreadable, error);
}

int accessFlags(const OpenRules& rules) {
    if (!rules.forWriting) return O_RDONLY;
    return rules.writeOnly ? O_WRONLY : O_RDWR;
}

// What stands at the name, opened and judged on its descriptor.
CheckedFile openExisting(const std::string& path, const OpenRules& rules) {
    // O_NONBLOCK: a pipe with no writer would hold open() before its kind
    // is known. O_NOFOLLOW: a link planted at the name would lead to a file
    // of the user's that the name's owner may not read. O_NOCTTY: a
    // terminal planted there must not become the controlling one.
    const int flags = accessFlags(rules) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (rules.followLink ? 0 : O_NOFOLLOW);
    CheckedFile file;
    file.fd.reset(os_open(path.c_str(), flags));
    if (!file.fd) return refusedOpen(std::move(file), errno, rules);
    if (os_fstat(file.fd.get(), &file.info) != 0) return refused(std::move(file), TrustRefusal::unreadable, errno);
    if (!S_ISREG(file.info.st_mode)) return refused(std::move(file), TrustRefusal::notRegular);
    if (!isTrustedOwner(file.info.st_uid, rules.owner)) return refused(std::move(file), TrustRefusal::foreignOwner);
    return file;
}

// A new file made at the name, never through a link and never over
// anything there: a taken name is refused as unreadable with EEXIST.
CheckedFile createNew(const std::string& path, const OpenRules& rules) {
    CheckedFile file;
    file.fd.reset(os_open(path.c_str(), accessFlags(rules) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                                            O_CLOEXEC,
                          rules.createMode));
    if (!file.fd) return refusedOpen(std::move(file), errno, rules);
    file.created = true;
    return file;
}

}  // namespace

bool isTrustedOwner(uid_t owner, TrustedOwner rule) {
    switch (rule) {
        case TrustedOwner::anyone: return true;
        case TrustedOwner::userOrRoot: return owner == ::geteuid() || owner == 0;
        case TrustedOwner::user: return owner == ::geteuid();
    }
    return false;
}

CheckedFile openCheckedFile(const std::string& path, const OpenRules& rules) {
    if (!rules.forWriting || rules.create == Creation::never) return openExisting(path, rules);
    // A new file costs one open; a name taken meanwhile (the file removed
    // between the two opens) is tried once more.
    CheckedFile file;
    for (int attempt = 0; attempt < 2; ++attempt) {
        file = createNew(path, rules);
        if (file.refusal != TrustRefusal::unreadable || file.error != EEXIST) return file;
        if (rules.create == Creation::only) return file;
        file = openExisting(path, rules);
        if (file.refusal != TrustRefusal::absent || file.error != ENOENT) return file;
    }
    return file;
}

std::FILE* checkedFileStream(CheckedFile& file) {
    std::FILE* stream = ::fdopen(file.fd.get(), "r");
    if (stream != nullptr) (void)file.fd.release();
    return stream;
}

std::string openRefusalText(TrustRefusal refusal, int error) {
    switch (refusal) {
        case TrustRefusal::link: return "it is a symbolic link";
        case TrustRefusal::notRegular: return "it is not a regular file";
        case TrustRefusal::foreignOwner: return "it belongs to another user";
        case TrustRefusal::absent:
        case TrustRefusal::unreadable: return std::strerror(error);
        case TrustRefusal::none:
        case TrustRefusal::tooLarge:
        case TrustRefusal::lineTooLong: return "";
    }
    return "";
}

}  // namespace zarn
