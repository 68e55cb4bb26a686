// Profiles, directories, the stage file and path helpers of the driver. The
// driver deletes only what the pipeline made: directories that could hold the
// user's work are refused before anything is removed.
#include "driver/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/ini.h"
#include "driver/messages.h"

namespace fs = std::filesystem;

namespace zarn {

const ProfileTriplet kProfileTriplets[kProfileCount] = {
    {"Generic/f77", "Generic default type"},
    {"PPro-200-Linux/g77/mpi/mpich/p4",
     "[PentiumPro 200MHz Linux (RedHat 4)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [MPI MPICH/P4 device]"},
    {"PII-400-Linux/g77/mpi/mpich/p4",
     "[PII 400MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [MPI MPICH/P4 device]"},
    {"PII-400-Linux/g77/mpi/lam",
     "[PII 400MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [LAM 6.1 - 100Mbit Ethernet]"},
    {"PII-400-Linux/g77/pvm3.4-100Mbit",
     "[PII 400MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [PVM 3.4.beta7 100Mbit "
     "Ethernet]"},
    {"PIIdual-266-Linux/g77/pvm3.4-100Mbit",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [PVM 3.4.beta7 "
     "100Mbit Ethernet]"},
    {"PIIdual-266-Linux/g77/mpi/mpich/p4",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [MPI MPICH/P4 device]"},
    {"PIIdual-266-Linux/g77/mpi/lam",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [LAM 6.1 - 100Mbit "
     "Ethernet]"},
    {"PIIdual-266-Linux/pgf77/pvm3.4-100Mbit",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [Portland pgf77 Fortran Rel 1.7-5],\n\t    [PVM "
     "3.4.beta7 100Mbit Ethernet]"},
    {"PIIdual-266-Linux/pgf77/mpi/mpich/p4",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [Portland pgf77 Fortran Rel 1.7-5],\n\t    [MPI "
     "MPICH/P4 device]"},
    {"PIIdual-266-Linux/pgf77/mpi/lam",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [Portland pgf77 Fortran Rel 1.7-5],\n\t    [LAM 6.1 - "
     "100Mbit Ethernet]"},
};

namespace {

constexpr int kInvalidDirectory = 8;  // row of the system message table

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isSearchableDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The absolute, symlink-resolved form of a path whose tail may not exist yet.
fs::path resolved(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), error);
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) canonical = absolute.lexically_normal();
    // Drop a trailing separator so that "dir/" and "dir" compare equal.
    std::string text = canonical.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// Is `parent` a proper ancestor of `child`? Both resolved.
bool isParentOf(const fs::path& parent, const fs::path& child) {
    auto p = parent.begin();
    auto c = child.begin();
    for (; p != parent.end(); ++p, ++c) {
        if (c == child.end() || *p != *c) return false;
    }
    return c != child.end();
}

// The first entry of `dir` that the pipeline does not write, or "".
std::string foreignEntry(const std::string& dir) {
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(error) || !isPipelineFileName(name)) return name;
    }
    return error ? "an entry that cannot be read" : "";
}

bool timeAfter(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// The lines of a file as written by writeProjectList; false when unreadable.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return true;
}

// May the database of the previous run be continued? Only for the same input
// files, none of them changed after the joined source was written.
bool projectUnchanged(const DriverState& state) {
    std::vector<std::string> listed;
    if (!readLines(projectListPath(state), listed)) return false;
    const auto inputs = state.inputFiles();
    if (listed.size() != inputs.size()) return false;
    const auto joinedSource = absolutePath(state.options.databaseDir + "/0.src");
    struct stat joined {};
    if (!joinedSource || stat(joinedSource->c_str(), &joined) != 0) return false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto path = absolutePath(inputs[i]);
        struct stat source {};
        if (!path || *path != listed[i] || stat(path->c_str(), &source) != 0) return false;
        if (timeAfter(source.st_mtim, joined.st_mtim)) return false;
    }
    return true;
}

}  // namespace

const ProfileTriplet& chosenTriplet(const DriverState& state) {
    const int number = state.profileNumber >= 1 && state.profileNumber <= kProfileCount ? state.profileNumber : 1;
    return kProfileTriplets[number - 1];
}

void selectProfile(DriverState& state, int number) {
    if (number > kProfileCount || number < 0) {
        driverMessage(DriverMessage::ProfileOutOfRange, kProfileCount);
    }
    state.profileNumber = number;
    state.options.stdProf = state.installDir + "/fun.std/" + chosenTriplet(state).name;
}

std::string substituteInstallDir(const DriverState& state, const std::string& path) {
    std::string result = path;
    for (const char* token : {"$ZARN", "$(ZARN)"}) {
        const std::size_t at = result.find(token);
        if (at != std::string::npos) return result.replace(at, std::strlen(token), state.installDir);
    }
    return result;
}

std::optional<std::string> absolutePath(const std::string& name, std::string* error) {
    auto fail = [&](int code) -> std::optional<std::string> {
        if (error != nullptr) *error = name + ": " + std::strerror(code);
        return std::nullopt;
    };
    std::string start = name;
    if (start.empty() || start[0] != '/') {
        std::error_code ec;
        const fs::path cwd = fs::current_path(ec);
        if (ec) return fail(ec.value());
        start = cwd.string() + "/" + start;
    }
    std::deque<std::string> pending;
    auto queueComponents = [&pending](const std::string& path) {
        std::deque<std::string> parts;
        std::size_t from = 0;
        while (from <= path.size()) {
            std::size_t slash = path.find('/', from);
            if (slash == std::string::npos) slash = path.size();
            if (slash > from) parts.push_back(path.substr(from, slash - from));
            from = slash + 1;
        }
        pending.insert(pending.begin(), parts.begin(), parts.end());
    };
    queueComponents(start);
    std::string result;  // "" stands for the root
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string component = pending.front();
        pending.pop_front();
        if (component == ".") continue;
        if (component == "..") {
            result.erase(result.rfind('/') == std::string::npos ? 0 : result.rfind('/'));
            continue;
        }
        if (component.size() > 254) return fail(ENAMETOOLONG);
        const std::string candidate = result + "/" + component;
        struct stat info {};
        if (lstat(candidate.c_str(), &info) != 0) return fail(errno);
        if (S_ISLNK(info.st_mode)) {
            if (++linksFollowed > 40) return fail(ELOOP);
            std::error_code ec;
            const std::string target = fs::read_symlink(candidate, ec).string();
            if (ec) return fail(ec.value());
            debugPrint(3, "%s -> %s\n", candidate.c_str(), target.c_str());
            if (!target.empty() && target[0] == '/') result.clear();
            queueComponents(target);
            continue;
        }
        if (!pending.empty() && !S_ISDIR(info.st_mode)) return fail(ENOTDIR);
        result = candidate;
    }
    return result.empty() ? std::string("/") : result;
}

bool isPipelineFileName(const std::string& name) {
    static const char* const kNamedFiles[] = {
        "project.prj", "stage",  "status.zarn", "all.out",       "io.out",
        "parser.out",  "gen.out", "common.zrn", "io.swp",
    };
    const std::string lower = lowered(name);
    for (const char* named : kNamedFiles) {
        if (lower == named) return true;
    }
    // The saved program models: "$$cflow$$.fls" and its companions.
    if (lower.size() > 8 && lower.rfind("$$", 0) == 0 && lower.ends_with("$$.fls")) return true;
    // Global and per-module database files: a number, a dot, an extension.
    const std::size_t dot = lower.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == lower.size()) return false;
    const bool numbered = std::all_of(lower.begin(), lower.begin() + static_cast<long>(dot),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
    const bool extension = std::all_of(lower.begin() + static_cast<long>(dot) + 1, lower.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '@' || c == '$' || c == '_';
    });
    return numbered && extension;
}

void checkDirectoriesAreSafe(const DriverState& state) {
    const fs::path database = resolved(state.options.databaseDir);
    const fs::path target = resolved(state.options.targetDir);
    std::vector<std::pair<fs::path, std::string>> guarded;
    guarded.emplace_back(resolved("."), "the working directory");
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        guarded.emplace_back(resolved(home), "the home directory");
    }
    auto refuse = [](const std::string& dir, const std::string& reason) {
        driverMessage(DriverMessage::DirectoryRefused, dir.c_str(), reason.c_str());
    };
    const std::pair<const fs::path*, const std::string*> directories[] = {
        {&database, &state.options.databaseDir}, {&target, &state.options.targetDir}};
    for (const auto& [dir, given] : directories) {
        for (const auto& [place, what] : guarded) {
            if (*dir == place) refuse(*given, "it is " + what);
            if (isParentOf(*dir, place)) refuse(*given, "it is a parent of " + what);
        }
        for (const std::string& input : state.inputFiles()) {
            const fs::path inputDir = resolved(input).parent_path();
            if (*dir == inputDir) refuse(*given, "it is the directory of input file " + input);
            // The database directory is removed with everything below it.
            if (dir == &database && isParentOf(*dir, inputDir)) refuse(*given, "it holds input file " + input);
        }
    }
    if (database == target) refuse(state.options.databaseDir, "it is also the target directory");
    if (isParentOf(database, target)) refuse(state.options.databaseDir, "it holds the target directory");
}

void prepareDirectories(const DriverState& state) {
    const std::string& database = state.options.databaseDir;
    if (isSearchableDirectory(database)) {
        const std::string foreign = foreignEntry(database);
        if (!foreign.empty()) {
            driverMessage(DriverMessage::DirectoryRefused, database.c_str(),
                          ("it holds " + foreign + ", which ZARN 77 did not write").c_str());
        }
        std::error_code error;
        fs::remove_all(database, error);
        if (error) driverMessage(DriverMessage::CannotClearDirectory, database.c_str(), error.value());
    }
    if (mkdir(database.c_str(), 0777) != 0) driverMessage(DriverMessage::CannotCreateDirectory, database.c_str());
    const std::string& target = state.options.targetDir;
    if (isSearchableDirectory(target)) {
        clearDirectory(target);
    } else if (mkdir(target.c_str(), 0777) != 0) {
        driverMessage(DriverMessage::CannotCreateDirectory, target.c_str());
    }
}

void clearDirectory(const std::string& dir) {
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) Msg_fatal(0, nullptr, kInvalidDirectory);
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) Msg_fatal(0, nullptr, kInvalidDirectory);
        const std::string path = it->path().string();
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) Msg_fatal(0, nullptr, kInvalidDirectory);
        if (!S_ISREG(info.st_mode)) continue;
        if (unlink(path.c_str()) != 0) driverMessage(DriverMessage::CannotUnlink, path.c_str(), errno);
    }
    if (error) Msg_fatal(0, nullptr, kInvalidDirectory);
}

void copyRuntimeFiles(const DriverState& state) {
    for (const char* file : {"/libZARN.a", "/LOAD"}) {
        const std::string source = state.installDir + "/config/" + chosenTriplet(state).name + file;
        if (!absolutePath(source)) {
            driverMessage(DriverMessage::InstallationFileMissing, source.c_str());
            continue;
        }
        std::error_code error;
        fs::copy_file(source, fs::path(state.options.targetDir) / (file + 1), fs::copy_options::overwrite_existing,
                      error);
        if (error) driverMessage(DriverMessage::CannotCopy, source.c_str(), state.options.targetDir.c_str());
    }
}

void removeDatabase(const DriverState& state) {
    const std::string& database = state.options.databaseDir;
    if (!isSearchableDirectory(database)) return;
    const std::string foreign = foreignEntry(database);
    if (!foreign.empty()) {
        driverMessage(DriverMessage::DatabaseKept, database.c_str(),
                      ("it holds " + foreign + ", which ZARN 77 did not write").c_str());
        return;
    }
    std::error_code error;
    fs::remove_all(database, error);
    if (error) driverMessage(DriverMessage::CannotClearDirectory, database.c_str(), error.value());
}

std::string stageFilePath(const DriverState& state) { return state.options.databaseDir + "/stage"; }

std::string projectListPath(const DriverState& state) { return state.options.databaseDir + "/project.prj"; }

void writeStageFile(const DriverState& state, int stage) {
    const std::string path = stageFilePath(state);
    std::ofstream out(path, std::ios::trunc);
    if (!out) driverMessage(DriverMessage::CannotClearDirectory, path.c_str(), errno);
    out << stage << "\n";
    out.close();
    if (!out) driverMessage(DriverMessage::CannotClearDirectory, path.c_str(), errno);
}

int readStageFile(const DriverState& state) {
    std::ifstream in(stageFilePath(state), std::ios::binary);
    if (!in) return 0;
    char bytes[5] = {};
    in.read(bytes, 4);
    const int stage = std::atoi(bytes);
    if (stage < 1 || stage > 6 || !projectUnchanged(state)) return 0;
    driverMessage(DriverMessage::ResumeStage, stage + 1, 7);
    return stage;
}

std::string projectListText(const DriverState& state) {
    std::string text;
    for (const std::string& input : state.inputFiles()) {
        const auto path = absolutePath(input);
        if (!path) driverMessage(DriverMessage::CannotOpenFile, input.c_str());
        text += *path + "\n";
    }
    return text;
}

void writeProjectList(const DriverState& state, const std::string& text) {
    const std::string listPath = projectListPath(state);
    std::ofstream out(listPath, std::ios::trunc);
    if (!out) driverMessage(DriverMessage::CannotOpenFile, listPath.c_str());
    out << text;
    out.close();
    if (!out) driverMessage(DriverMessage::CannotOpenFile, listPath.c_str());
}

}  // namespace zarn
