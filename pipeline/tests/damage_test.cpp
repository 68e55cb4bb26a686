// Every stage on damaged databases: the bundled example run through the
// driver and every stage (-full, so the information collector has its
// input), then each stage run alone, as the driver starts it, once for each
// damaged copy of each file it reads. The stage ends normally or with a
// coded message, within a memory limit and a few seconds; never an abort, a
// signal or a sanitizer report.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/stage_args.h"
#include "testing/child.h"
#include "testing/damage.h"
#include "testing/files.h"
#include "testing/profiles.h"
#include "testing/temp_dir.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kExample = fs::path(ZARN_SOURCE_DIR) / "examples" / "heat";

// A stage, how the driver starts it, and the files it reads: database
// files by extension (of each, the largest one: a module file is damaged in
// the module with most to read) and files of the target by name.
struct StageCase {
    const char* program;
    StageArguments (*arguments)(const DriverState&, const std::string&);
    std::vector<const char*> extensions;
    std::vector<const char*> targetFiles;
    // A status the stage ends with on purpose after a coded warning.
    int warnedStatus = 0;
};

// Each stage's table has about this many cases, shared out over its files,
// and runs in this many shards (separate tests, so they run in parallel).
constexpr std::size_t kCasesPerStage = 150;
constexpr std::size_t kShards = 3;

const StageCase kStageCases[] = {
    {"zarn.dan", dataAnalysisArguments,
     {"@", "ard", "dcb", "dgn", "dln", "do", "fn", "gn", "ins", "ln", "mln", "ni", "rec", "src", "tgn", "tln"},
     {}},
    {"zarn.pan", parallelAnalysisArguments,
     {"ar", "ard", "dar", "dcb", "dgn", "dhi", "dio", "dln", "do", "ds", "dt0", "eqv", "fn", "gn", "ins", "io", "len",
      "ln", "mln", "ni", "rec", "tln", "tm0", "ver"},
     {}},
    {"zarn.tan", schedulingArguments,
     {"ard", "dcb", "des", "dgn", "dln", "do", "ds", "dtm", "fn", "gn", "ins", "io", "len", "ln", "lpf", "mln", "mod",
      "ni", "src", "tgn", "tln", "tm", "txt"},
     {}},
    {"zarn.inf", collectingInformationArguments, {}, {"project.prj.PAR", "project.prj.SCH"}},
    // Damage to a schedule's flags can leave nothing parallel: warning 26
    // and status 127, as for a program the scheduler kept sequential.
    {"zarn.gen", sourcesGenerationArguments, {"fls", "des", "ds", "ins", "mod", "ni", "prt", "src"}, {}, 127},
    {"zarn.mak", makefileGenerationArguments, {}, {"Makefile.cfg"}},
};

// Every file under `dir`, by its path relative to `dir`.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = readText(entry.path());
    return files;
}

// Puts `dir` back to `files`: what a run added goes, what it changed or
// removed comes back.
void restore(const fs::path& dir, const std::map<std::string, std::string>& files) {
    std::vector<fs::path> extra;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && !files.contains(fs::relative(entry.path(), dir).string()))
            extra.push_back(entry.path());
    for (const fs::path& path : extra) fs::remove(path);
    for (const auto& [name, bytes] : files) {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::error_code error;
        if (fs::file_size(path, error) == bytes.size() && !error && readText(path) == bytes) continue;
        writeText(path, bytes);
    }
}

struct Shard {
    const StageCase* stage;
    std::size_t index;
};

void PrintTo(const Shard& shard, std::ostream* out) { *out << shard.stage->program << " " << shard.index; }

std::vector<Shard> shards() {
    std::vector<Shard> all;
    for (const StageCase& stage : kStageCases) {
        const std::size_t files = stage.extensions.size() + stage.targetFiles.size();
        for (std::size_t k = 0; k < std::min(kShards, files); ++k) all.push_back({&stage, k});
    }
    return all;
}

class DamagedDatabase : public ::testing::TestWithParam<Shard> {};

TEST_P(DamagedDatabase, EveryStageEndsWithACodedMessage) {
    const StageCase& stage = *GetParam().stage;
    TempDir dir;
    const fs::path work = dir.path();
    for (const auto& entry : fs::directory_iterator(kExample)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".f" || extension == ".inc") fs::copy(entry.path(), work / entry.path().filename());
    }
    const Environment env = {{"ZARN", kTree.string()}, {"HOME", work.string()}};
    const std::vector<std::string> driverArgs = {"-savetmp", "-full", "-FS" + profileWithFreeNetwork()};
    std::vector<std::string> zarnArgs = driverArgs;
    for (const char* source : {"heat.f", "sweep.f", "totals.f"}) zarnArgs.push_back(source);
    const RunResult zarn = runProgram((kTree / "zarn").string(), zarnArgs, work.string(), env);
    ASSERT_EQ(zarn.status, 0) << zarn.out << zarn.err;

    // The stage's argument vector, as the driver builds it.
    std::vector<const char*> argv{"zarn"};
    for (const std::string& arg : driverArgs) argv.push_back(arg.c_str());
    ::setenv("HOME", work.c_str(), 1);
    const DriverState state = readRunSettings(kTree.string(), static_cast<int>(argv.size()), argv.data());
    const StageArguments stageArgs = stage.arguments(state, (kTree / stage.program).string());

    const std::map<std::string, std::string> pristine = snapshot(work);
    std::map<std::string, std::string> largest;  // extension -> file
    for (const auto& [name, bytes] : pristine) {
        const fs::path path(name);
        if (path.parent_path() != "zarn.tmp") continue;
        const std::string extension = path.extension().string();
        if (extension.empty()) continue;
        auto [at, fresh] = largest.try_emplace(extension.substr(1), name);
        if (!fresh && pristine.at(at->second).size() < bytes.size()) at->second = name;
    }
    std::vector<std::string> read;
    for (const char* extension : stage.extensions) {
        ASSERT_TRUE(largest.contains(extension)) << extension;
        read.push_back(largest.at(extension));
    }
    for (const char* name : stage.targetFiles) {
        ASSERT_TRUE(pristine.contains(std::string("ZARN/") + name)) << name;
        read.push_back(std::string("ZARN/") + name);
    }

    // The pristine database first: the stage must run to its end on it.
    const RunResult clean = runWithMemoryLimit(stageArgs, work.string(), env);
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;

    const std::size_t budget = std::max<std::size_t>(8, kCasesPerStage / read.size());
    std::size_t cases = 0;
    for (std::size_t k = GetParam().index; k < read.size(); k += kShards) {
        const std::string& name = read[k];
        for (const DamagedCopy& copy : damagedCopies(pristine.at(name), budget)) {
            restore(work, pristine);
            writeText(work / name, copy.bytes);
            const RunResult run = runWithMemoryLimit(stageArgs, work.string(), env);
            const std::string wrong = damageVerdict(run, stage.warnedStatus);
            EXPECT_EQ(wrong, "") << stage.program << " " << name << " " << copy.label << "\n" << run.out << run.err;
            ++cases;
        }
    }
    RecordProperty("cases", static_cast<int>(cases));
}

INSTANTIATE_TEST_SUITE_P(EveryStage, DamagedDatabase, ::testing::ValuesIn(shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             std::string name = info.param.stage->program;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + "_" + std::to_string(info.param.index);
                         });

}  // namespace
}  // namespace zarn::test
