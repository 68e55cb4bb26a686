// The copy of the profile's runtime files into a target, for both front doors.
#include "core/runtime_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/safe_file.h"

namespace zarn {

std::string profileTriplet(std::string_view profilePath) {
    const std::string_view marker = "fun.std/";
    const std::size_t at = profilePath.find(marker);
    if (at == std::string_view::npos) return {};
    return std::string(profilePath.substr(at + marker.size()));
}

bool isSafeTriplet(const std::string& triplet) {
    const std::filesystem::path path(triplet);
    if (triplet.empty() || path.is_absolute()) return false;
    for (const std::filesystem::path& part : path)
        if (part == "." || part == "..") return false;
    return true;
}

std::vector<RuntimeCopyFailure> copyRuntimeFilesInto(const std::string& installDir, const std::string& triplet,
                                                     const std::string& targetDir) {
    using Kind = RuntimeCopyFailure::Kind;
    std::vector<RuntimeCopyFailure> failures;
    for (const char* name : {"libZARN.a", "LOAD"}) {
        const std::string source = installDir + "config/" + triplet + "/" + name;
        // The triplet may come from a project file: it may name a profile,
        // never a place outside the installation's config tree.
        if (!isSafeTriplet(triplet)) {
            failures.push_back({Kind::foreignProfile, name, source, {}});
            continue;
        }
        struct stat info {};
        if (stat(source.c_str(), &info) != 0) {
            failures.push_back({Kind::missing, name, source, source + ": " + std::strerror(errno)});
            continue;
        }
        std::string error;
        if (!Copy_File_Safely(source, targetDir + "/" + name, TemporaryName::pipeline, error))
            failures.push_back({Kind::notCopied, name, source, error});
    }
    return failures;
}

}  // namespace zarn
