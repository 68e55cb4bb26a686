// The plants of another account.
#include "testing/planted.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace zarn::test
