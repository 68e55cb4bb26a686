// The resume decision over a database directory: its project list, the
// times of the sources against 0.src, and the state of its containers.
#include "core/resume.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "core/database_record.h"
#include "core/safe_file.h"
#include "core/stage_table.h"
#include "zivid/trusted_file.h"
#include "zivid/vstore.h"

namespace zarn {
namespace {

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The names project.prj lists, one a line; false when it cannot be read.
// It decides what a run keeps, so it is read as any file that steers a run:
// the user's own regular file, no link followed, bounded as a list.
bool listedSources(const std::string& path, std::vector<std::string>& names) {
    const TrustedFile list =
        readTrustedFile(path, TrustRules{TrustedOwner::user, kPathListRules.maxBytes, kPathListRules.maxLine, false});
    if (!list) return false;
    for (std::string& line : splitLines(list.text))
        if (!line.empty()) names.push_back(std::move(line));
    return true;
}

}  // namespace

ResumeDecision decideResume(const std::string& databaseDir, int completed, int highest,
                            const std::vector<std::string>& sources) {
    ResumeDecision decision;
    if (completed < 1 || completed > highest) return decision;
    std::vector<std::string> listed;
    if (!listedSources(databaseDir + "/project.prj", listed) || listed != sources) return decision;
    struct stat joined {};
    if (stat((databaseDir + "/0.src").c_str(), &joined) != 0) return decision;
    for (const std::string& source : sources) {
        struct stat info {};
        if (stat(source.c_str(), &info) != 0) {
            decision.unreadableSource = source;
            return decision;
        }
        if (later(info.st_mtim, joined.st_mtim)) return decision;
    }
    for (const char* name : {"all.out", "io.out", "parser.out", "gen.out"}) {
        const ContainerFile state = V_file_state((databaseDir + "/" + name).c_str());
        if (state == ContainerFile::clean || state == ContainerFile::missing) continue;
        decision.unfinished = std::string(name) + (state == ContainerFile::unclean ? " was not closed cleanly"
                                                                                    : " is not a database container");
        return decision;
    }
    decision.damaged = findDatabaseDamage(databaseDir, completed);
    decision.completed = decision.damaged.empty() ? completed : decision.damaged.back().stage - 1;
    return decision;
}

bool recordCompletedStages(const std::string& databaseDir, int completed, std::string& failed) {
    if (completed > 0 && !recordDatabaseFiles(databaseDir, completed, failed)) return false;
    const std::string path = databaseDir + "/stage";
    if (std::string error; !Replace_File(path, std::to_string(completed) + "\n", TemporaryName::pipeline, error)) {
        failed = path;
        return false;
    }
    return true;
}

std::string databaseUnfinishedText(const std::string& databaseDir, const std::string& unfinished) {
    return "Database " + databaseDir + " was left unfinished: " + unfinished + "; processing starts afresh";
}

std::string databaseDamageText(const std::string& databaseDir, const DatabaseDamage& damage) {
    return "Database file " + databaseDir + "/" + damage.name + " " + damage.reason +
           ": processing starts again from " + std::string(kStageTable[static_cast<std::size_t>(damage.stage - 1)].program);
}

}  // namespace zarn
