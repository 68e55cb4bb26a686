// What another account can plant at a name in a shared directory the user
// works in, for the tests of the readers of settings files: each plant with
// the reason the readers give when they refuse it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarn::test {

struct PlantedFile {
    const char* what;
    // Makes the thing at `path`; false when this process cannot (a device
    // needs the right to make one, another account's file root).
    std::function<bool(const std::string& path)> plant;
    std::string why;  // the readers' reason, after "cannot be used: " or "is not used: "
    // Where `plant` cannot make it: a file of that kind that every machine
    // has, to read by its own name or to mount at the planted name for a
    // program (Conditions::mounted): /dev/null for the device, /etc/passwd
    // for another account's file without root. Empty when any process can
    // make the plant.
    std::string standIn;
};

// A link to `secret` (a private file of the user's), a pipe and a file of
// the account `other` (when running as root), a device, and a file of the
// user's past the readers' size bound `sizeLimit`.
std::vector<PlantedFile> plantedFiles(const std::string& secret, uid_t other, gid_t otherGroup,
                                      std::size_t sizeLimit);

// Groups for the tests of a directory's group write, which no second
// account need run: the user's primary group when it is private to the user
// (no other account has it as its primary group, none is listed in it), else
// for root a group "zarn-own" listing root alone, made where missing; and
// a group with another member that the user may give a directory (any other
// account's primary group for root, else one of the user's own groups).
// Nothing when the system has none.
std::optional<gid_t> privateGroupOfUser();
std::optional<gid_t> sharedGroupOfUser();

}  // namespace zarn::test
