// The copy of the profile's runtime files into a target, for both front doors.
#include "core/runtime_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/pipeline_files.h"
#include "core/safe_file.h"
#include "zivid/directory_mark.h"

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
        // The target's record names the copy before it appears: a run killed
        // just after the copy would otherwise leave a runtime file the next
        // run cannot tell from one of the user's, and keeps aside. A record
        // that cannot be written fails the copy, which is not made: a copy
        // no record names is such a file already.
        std::optional<FileFingerprint> previous;
        std::string recordFailure;
        const std::optional<FileFingerprint> print = fingerprintFile(source);
        const bool recorded = print && recordTargetFile(targetDir, name, *print, previous, recordFailure);
        if (print && !recorded) {
            failures.push_back({Kind::notCopied, name, source, recordFailure + ": " + std::strerror(errno)});
            continue;
        }
        std::string error;
        if (!Copy_File_Safely(source, targetDir + "/" + name, TemporaryName::pipeline, error)) {
            failures.push_back({Kind::notCopied, name, source, error});
            // What stands at the name is not what was recorded for it: the
            // line is taken back, and a record that cannot be is named too,
            // since the next run would keep the file there aside.
            const int copyError = errno;
            if (recorded && fingerprintFile(targetDir + "/" + name) != *print &&
                !restoreTargetRecord(targetDir, name, previous, recordFailure))
                failures.back().error += "; " + recordFailure + ": " + std::strerror(errno);
            errno = copyError;
        }
    }
    return failures;
}

bool recordInstalledIncludes(const std::string& installDir, const std::string& targetDir,
                             RecordedIncludes& recorded, std::string& failed) {
    recorded = {};
    for (std::string_view name : kInstalledIncludeNames) {
        const std::string source = installDir + std::string(kInstalledIncludeDirectory) + "/" + std::string(name);
        if (const std::optional<FileFingerprint> print = fingerprintFile(source))
            recorded.coming[std::string(name)] = *print;
    }
    const TargetRecord before = decodeMarkRecord(readMark(targetDir));
    for (const auto& [name, print] : recorded.coming) {
        const auto listed = before.find(name);
        recorded.replaced[name] = listed == before.end() ? std::nullopt : std::optional(listed->second);
    }
    return recordComingFiles(targetDir, recorded.coming, failed);
}

bool takeBackInstalledIncludes(const std::string& targetDir, const RecordedIncludes& recorded,
                               std::string& failed) {
    const TargetRecord record = decodeMarkRecord(readMark(targetDir));
    for (const auto& [name, print] : recorded.coming) {
        const auto listed = record.find(name);
        // A line the step after the generator wrote again is its own.
        if (listed == record.end() || !(listed->second == print)) continue;
        const std::optional<FileFingerprint> standing = fingerprintFile(targetDir + "/" + name);
        if (!standing || *standing == print) continue;
        const auto replaced = recorded.replaced.find(name);
        const std::optional<FileFingerprint> previous =
            replaced == recorded.replaced.end() ? std::nullopt : replaced->second;
        if (!restoreTargetRecord(targetDir, name, previous, failed)) return false;
    }
    return true;
}

}  // namespace zarn
