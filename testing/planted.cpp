// The plants of another account.
#include "testing/planted.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "testing/files.h"

namespace zarn::test {

std::vector<PlantedFile> plantedFiles(const std::string& secret, uid_t other, gid_t otherGroup,
                                      std::size_t sizeLimit) {
    namespace fs = std::filesystem;
    const bool asRoot = geteuid() == 0;
    return {
        {"link", [secret](const std::string& path) { return symlink(secret.c_str(), path.c_str()) == 0; },
         "it is a symbolic link", ""},
        {"pipe",
         [=](const std::string& path) {
             return mkfifo(path.c_str(), 0666) == 0 && (!asRoot || chown(path.c_str(), other, otherGroup) == 0);
         },
         "it is not a regular file", ""},
        {"device",
         [](const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
         "it is not a regular file", "/dev/null"},
        {"another account's",
         [=](const std::string& path) {
             if (!asRoot) return false;
             fs::copy_file(secret, path);
             return chown(path.c_str(), other, otherGroup) == 0;
         },
         "it belongs to another user", "/etc/passwd"},
        {"huge",
         [sizeLimit](const std::string& path) {
             writeText(path, "[Options]\nnp=5\n");
             fs::resize_file(path, sizeLimit + 1);
             return true;
         },
         "it is larger than " + std::to_string(sizeLimit) + " bytes", ""},
    };
}

namespace {

// Does any account but the user's own have `group` as its primary group, or
// does the group list one?
bool hasAnotherMember(gid_t group) {
    const uid_t me = geteuid();
    if (const struct group* entry = getgrgid(group); entry != nullptr)
        for (char** member = entry->gr_mem; *member != nullptr; ++member)
            if (const passwd* account = getpwnam(*member); account == nullptr || account->pw_uid != me) return true;
    setpwent();
    bool shared = false;
    while (const passwd* account = getpwent()) shared = shared || (account->pw_gid == group && account->pw_uid != me);
    endpwent();
    return shared;
}

}  // namespace

std::optional<gid_t> privateGroupOfUser() {
    const passwd* me = getpwuid(geteuid());
    if (me == nullptr || hasAnotherMember(me->pw_gid)) return std::nullopt;
    return me->pw_gid;
}

std::optional<gid_t> sharedGroupOfUser() {
    std::vector<gid_t> mine(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)) + 1);
    mine.resize(static_cast<std::size_t>(std::max(getgroups(static_cast<int>(mine.size()), mine.data()), 0)));
    mine.push_back(getegid());
    if (geteuid() == 0) {
        setpwent();
        while (const passwd* account = getpwent())
            if (account->pw_uid != 0 && account->pw_gid != 0) mine.push_back(account->pw_gid);
        endpwent();
    }
    for (gid_t group : mine)
        if (hasAnotherMember(group)) return group;
    return std::nullopt;
}

}  // namespace zarn::test
