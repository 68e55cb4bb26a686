// Safe replacement of whole files and the editor's save with its backup.
#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <span>
#include <filesystem>

#include "zivid/trusted_open.h"
#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"

namespace zarn {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

namespace fs = std::filesystem;

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the whole of a regular file of anyone's, never through a link and
// never waiting on a pipe put at the name; `mode` gets its permission bits.
bool readAll(const std::string& path, std::string& text, mode_t& mode, std::string& error) {
    const CheckedFile file = openCheckedFile(path, OpenRules{TrustedOwner::anyone, false, false});
    if (!file) {
        errno = file.error;
        error = file.refusal == TrustRefusal::notRegular ? path + " is not a regular file" : systemError(path);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = systemError(path);
            return false;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    mode = file.info.st_mode & 07777;
    return true;
}

std::string temporaryPattern(const std::string& path, TemporaryName kind) {
    if (kind == TemporaryName::pipeline) return Tmp_pattern(path);
    return directoryOf(path) + "/." + baseOf(path) + ".XXXXXX";
}

// The new file beside `path`, made with exclusive creation under a name
// nobody can have guessed, synced, renamed over `path`, and the directory
// synced: the file layer's one whole-file writer, through its fault seam.
bool replaceWithMode(const std::string& path, std::string_view text, mode_t mode, TemporaryName kind,
                     std::string& error) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (os_replace_file(path, bytes, mode, temporaryPattern(path, kind)) == 0) return true;
    error = systemError(path);
    return false;
}

// Whose file may be rewritten in place: the file the user chose to save,
// whoever owns it; a backup only when it is the user's own, for its new
// contents (the old file's) must not go into a file another account keeps.
enum class InPlaceOwner { anyone, user };

// Rewrites an existing regular file where it is, through the open-and-check
// step and the one whole-file writer: never through a link, never opening a
// pipe or a device (opened without blocking, checked on the descriptor).
bool rewriteInPlace(const std::string& path, std::string_view text, InPlaceOwner owner, std::string& error) {
    OpenRules rules;
    rules.owner = owner == InPlaceOwner::user ? TrustedOwner::user : TrustedOwner::anyone;
    rules.forWriting = true;
    rules.writeOnly = true;
    CheckedFile file = openCheckedFile(path, rules);
    switch (file.refusal) {
        case TrustRefusal::none: break;
        case TrustRefusal::notRegular: error = path + " is not a regular file"; return false;
        case TrustRefusal::foreignOwner: error = path + " belongs to another user"; return false;
        default:
            // A pipe with no reader refuses a non-blocking open for writing.
            if (file.error == ENXIO) {
                error = path + " is not a regular file";
                return false;
            }
            errno = file.error;
            error = systemError(path);
            return false;
    }
    const int fd = file.fd.release();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    bool written = fcntl(fd, F_SETFL, 0) == 0 && os_write_whole(fd, bytes, true) == 0;
    if (!written) error = systemError(path);
    if (os_close(fd) != 0 && written) {
        written = false;
        error = systemError(path);
    }
    return written;
}

}  // namespace

bool Replace_File(const std::string& path, std::string_view text, TemporaryName temporary, std::string& error,
                  std::optional<mode_t> readMode) {
    const mode_t widest = os_default_file_mode();
    mode_t mode = widest;
    struct stat info {};
    if (readMode) {
        mode = *readMode;
    } else if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
        mode = info.st_mode & 07777;
    }
    return replaceWithMode(path, text, mode & widest, temporary, error);
}

bool Copy_File_Safely(const std::string& from, const std::string& to, TemporaryName temporary, std::string& error) {
    std::string text;
    mode_t mode = 0;
    return readAll(from, text, mode, error) && replaceWithMode(to, text, mode, temporary, error);
}

SaveOutcome Save_Text_File(const std::string& path, std::string_view text, bool backup) {
    SaveOutcome outcome;
    std::string file = path;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The user's own link to a source stays a link: the file it names
        // is the one saved.
        std::error_code ec;
        file = fs::weakly_canonical(path, ec).string();
        if (ec) {
            outcome.error = path + ": " + ec.message();
            return outcome;
        }
    }
    struct stat info {};
    const bool exists = lstat(file.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        outcome.error = file + " is not a plain file";
        return outcome;
    }
    const std::string directory = directoryOf(file);
    const bool directoryWritable = access(directory.c_str(), W_OK | X_OK) == 0;
    if (!exists && !directoryWritable) {
        outcome.error = systemError("cannot create " + file + " in " + directory);
        return outcome;
    }
    const mode_t mode = exists ? info.st_mode & 07777 : os_default_file_mode();
    // Replacing the file would lose what is more than its contents: the
    // other names of a hard-linked file, the owner of someone else's file
    // that we may write; and needs a writable directory.
    outcome.inPlace = exists && (!directoryWritable || info.st_nlink > 1 || info.st_uid != geteuid());

    if (backup && exists) {
        std::string old;
        mode_t oldMode = 0;
        if (!readAll(file, old, oldMode, outcome.error)) return outcome;
        const std::string backupPath = file + ".bak";
        std::string why;
        const bool backedUp = directoryWritable ? replaceWithMode(backupPath, old, mode, TemporaryName::hidden, why)
                                                : rewriteInPlace(backupPath, old, InPlaceOwner::user, why);
        if (!backedUp) {
            outcome.error = directoryWritable
                                ? "no backup could be made (" + why + "), so nothing was written"
                                : directory + " is not writable and no backup could be made there (" + why +
                                      "); switch Backup off to save the file in place";
            return outcome;
        }
        outcome.backupPath = backupPath;
    }
    std::string why;
    if (!(outcome.inPlace ? rewriteInPlace(file, text, InPlaceOwner::anyone, why)
                          : replaceWithMode(file, text, mode, TemporaryName::hidden, why))) {
        outcome.error = why;
        return outcome;
    }
    outcome.saved = true;
    return outcome;
}

}  // namespace zarn
