// The stage table and the stage file's reader, shared by the driver's stage
// loop and the GUI's chain of completion callbacks.
#include "core/stage_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zivid/trusted_open.h"
#include "zivid/nfile_os.h"

namespace zarn {

int readCompletedStages(const std::string& databaseDir) {
    const std::string path = databaseDir + "/stage";
    // A few bytes of a regular file, never through a link: the number is
    // all that is read.
    const CheckedFile file = openCheckedFile(path, OpenRules{TrustedOwner::anyone, false, false});
    if (!file) return 0;
    char bytes[8] = {};
    ssize_t got = 0;
    do {
        got = os_read(file.fd.get(), bytes, sizeof bytes - 1);
    } while (got < 0 && errno == EINTR);
    int number = 0;
    ssize_t at = 0;
    for (; at < got && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
        number = number * 10 + (bytes[at] - '0');
        if (number > kCompletedBuild) return 0;
    }
    if (at == 0) return 0;
    return number;
}

bool databaseUsesContainers(const std::string& databaseDir) {
    for (const char* name : {"all.out", "io.out", "parser.out", "gen.out"}) {
        struct stat info {};
        if (lstat((databaseDir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    }
    return false;
}

bool plainFilesFor(const Settings& settings, const std::string& databaseDir) {
    if (databaseUsesContainers(databaseDir)) return false;
    struct stat info {};
    if (lstat((databaseDir + "/0.src").c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    return !settings.useDava;
}

}  // namespace zarn
