// The plants of another account.
#include "testing/planted.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/run.h"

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

namespace {

// The group that lists the user alone, made by root where the machine has
// no private group, so that the rule's positive half runs everywhere.
constexpr const char* kMadeGroupName = "zarn-own";

std::optional<gid_t> listsOnly(const std::string& user) {
    const struct group* entry = getgrnam(kMadeGroupName);
    if (entry == nullptr || entry->gr_mem[0] == nullptr || user != entry->gr_mem[0] || entry->gr_mem[1] != nullptr)
        return std::nullopt;
    const gid_t group = entry->gr_gid;
    if (hasAnotherMember(group)) return std::nullopt;
    return group;
}

// The first of `places` that is there.
std::string programAt(std::initializer_list<const char*> places) {
    for (const char* place : places)
        if (access(place, X_OK) == 0) return place;
    return {};
}

std::optional<gid_t> madePrivateGroup(const std::string& user) {
    if (const std::optional<gid_t> made = listsOnly(user)) return made;
    const std::string groupadd = programAt({"/usr/sbin/groupadd", "/sbin/groupadd"});
    const std::string gpasswd = programAt({"/usr/bin/gpasswd", "/usr/sbin/gpasswd", "/bin/gpasswd"});
    if (groupadd.empty() || gpasswd.empty()) return std::nullopt;
    const Environment env{{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
    // Another test process may make it at the same time: "-f" answers
    // success for a group that is there, and the lock of the group file
    // makes a second writer fail, after which the group is looked up again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        (void)runProgram(groupadd, {"-f", kMadeGroupName}, "/", env);
        (void)runProgram(gpasswd, {"-M", user, kMadeGroupName}, "/", env);
        if (const std::optional<gid_t> made = listsOnly(user)) return made;
        sleep(1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<gid_t> privateGroupOfUser() {
    const passwd* me = getpwuid(geteuid());
    if (me == nullptr) return std::nullopt;
    if (!hasAnotherMember(me->pw_gid)) return me->pw_gid;
    if (geteuid() != 0) return std::nullopt;
    return madePrivateGroup(me->pw_name);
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
