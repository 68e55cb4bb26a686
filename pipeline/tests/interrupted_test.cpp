// Runs cut short on the real stages and the bundled example, and the runs
// after them: a generator killed at the files it writes leaves nothing that
// a later run takes for the user's, and a database file emptied or cut
// after its stage ended is made again before anything reads it, so the
// program the run ends with builds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/profiles.h"
#include "testing/run.h"
#include "testing/temp_dir.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kExample = fs::path(ZARN_SOURCE_DIR) / "examples" / "heat";
const std::vector<std::string> kSources{"heat.f", "sweep.f", "totals.f"};

class InterruptedRun : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = {{"ZARN", kTree.string()}, {"HOME", dir_.path()}};
        fs::create_directories(work_);
        for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"}) fs::copy_file(kExample / name, work_ / name);
    }

    // `zarn` on the example in the work directory, with the installation
    // `install` (the real one when empty).
    RunResult zarn(const std::vector<std::string>& args, const fs::path& install = {}) const {
        std::vector<std::string> all{"-FS" + profileWithFreeNetwork()};
        all.insert(all.end(), kSources.begin(), kSources.end());
        all.insert(all.end(), args.begin(), args.end());
        Environment env = env_;
        if (!install.empty()) env["ZARN"] = install.string();
        return runProgram((kTree / "zarn").string(), all, work_.string(), env);
    }

    // An installation whose program `failing` fails at once, so that a run
    // stops before it with the database of the stages before it kept.
    fs::path installationFailingAt(const std::string& failing) const {
        const fs::path install = fs::path(dir_.path()) / ("install-" + failing);
        if (fs::exists(install)) return install;
        fs::create_directories(install);
        for (const auto& entry : fs::directory_iterator(kTree))
            if (entry.path().filename() != failing) fs::create_symlink(entry.path(), install / entry.path().filename());
        fs::create_symlink("/bin/false", install / failing);
        return install;
    }

    // The sources made newer than the database, so that the next run is
    // afresh, or older, so that it resumes what the database holds.
    void touchSources(bool newer = true) const {
        const auto now = fs::file_time_type::clock::now();
        const auto time = newer ? now + std::chrono::seconds(5) : now - std::chrono::hours(1);
        for (const std::string& source : kSources) fs::last_write_time(work_ / source, time);
    }

    // Saves, or puts back, the database and target directories as they are.
    void save() const {
        for (const char* dir : {"zarn.tmp", "ZARN"}) {
            fs::remove_all(saved_ / dir);
            fs::create_directories(saved_);
            fs::copy(work_ / dir, saved_ / dir, fs::copy_options::recursive);
        }
    }
    void restore() const {
        for (const char* dir : {"zarn.tmp", "ZARN"}) {
            fs::remove_all(work_ / dir);
            fs::copy(saved_ / dir, work_ / dir, fs::copy_options::recursive);
        }
    }

    RunResult make() const { return runProgram("/usr/bin/make", {}, (work_ / "ZARN").string(), env_); }

    // The generator as the driver starts it, and one whole run of it traced:
    // the driver stopped before it (the database and target saved as they
    // are then), the arguments it gets, the conditions of the trace and the
    // file changes of the whole run, for runs killed at one of them.
    struct TracedGenerator {
        std::vector<std::string> args;
        Conditions traced;
        std::vector<long> changes;
    };
    void traceGenerator(TracedGenerator* generator) {
        const RunResult stopped = zarn({"-savetmp", "-debug4"}, installationFailingAt("zarn.gen"));
        ASSERT_EQ(stopped.status, -1) << stopped.out << stopped.err;
        ASSERT_EQ(readText(work_ / "zarn.tmp" / "stage"), "4\n");
        const std::map<int, StageStart> starts = stageStartsOf(stopped.out);
        ASSERT_EQ(starts.count(6), 1u) << stopped.out;
        generator->args = starts.at(6).args;
        save();
        generator->traced = tracedConditions(env_);
        const auto whole = runProgramUnder((kTree / "zarn.gen").string(), generator->args, work_.string(),
                                           generator->traced, &generator->changes);
        ASSERT_TRUE(whole) << "the system refused to let the test trace the stage";
        ASSERT_EQ(whole->status, 0) << whole->err;
    }
    // The saved database and target put back, then the generator run again
    // and killed at its file change `point`.
    void killGeneratorAt(const TracedGenerator& generator, long point) {
        restore();
        Conditions killing = generator.traced;
        killing.killAtChange = point;
        const auto killed = runProgramUnder((kTree / "zarn.gen").string(), generator.args, work_.string(), killing);
        ASSERT_TRUE(killed);
    }

    std::vector<std::string> keptAside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work_ / "ZARN"))
            if (entry.path().filename().string().find(".edited") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir dir_;
    Environment env_;
    const fs::path work_ = fs::path(dir_.path()) / "work";
    const fs::path saved_ = fs::path(dir_.path()) / "saved";
};

// The generator killed just before changes it makes to its files (writes,
// renames and removals, spread from the first file to the last; the driver
// that started it gone too, so nothing recorded what it wrote), then a
// rerun, which resumes at the generator, and a run afresh after the sources
// were touched: neither keeps a file aside, and both succeed. The user's
// real edit is still kept aside.
TEST_F(InterruptedRun, AGeneratorKilledAtItsFilesLeavesNothingKeptAside) {
    TracedGenerator generator;
    ASSERT_NO_FATAL_FAILURE(traceGenerator(&generator));
    const std::vector<long>& changes = generator.changes;
    // Points spread over the generator's changes, from its first file to
    // its last: each run after a kill is two whole pipelines.
    constexpr long kPoints = 8;
    const long count = static_cast<long>(changes.size());
    ASSERT_GT(count, kPoints);
    std::vector<long> points;
    for (long k = 1; k <= kPoints; ++k) points.push_back(std::max(1L, k * count / kPoints));

    for (const long point : points) {
        SCOPED_TRACE("the generator killed at its file change " + std::to_string(point) + " of " +
                     std::to_string(changes.size()));
        ASSERT_NO_FATAL_FAILURE(killGeneratorAt(generator, point));
        touchSources(false);
        const RunResult rerun = zarn({});
        EXPECT_EQ(rerun.status, 0) << rerun.out << rerun.err;
        touchSources();
        const RunResult afresh = zarn({});
        EXPECT_EQ(afresh.status, 0) << afresh.out << afresh.err;
        for (const RunResult* run : {&rerun, &afresh}) EXPECT_EQ(run->err.find("3138"), std::string::npos) << run->err;
        EXPECT_EQ(keptAside(), std::vector<std::string>{});
        if (HasFailure()) break;
    }

    writeText(work_ / "ZARN" / "conv.inc", "C     the user's own\n");
    touchSources();
    const RunResult edited = zarn({});
    EXPECT_EQ(edited.status, 0) << edited.out << edited.err;
    EXPECT_NE(edited.err.find("3138 : **Warning** File ./ZARN//conv.inc is not as ZARN 77 wrote it: kept as conv.inc.edited"),
              std::string::npos)
        << edited.err;
    EXPECT_EQ(readText(work_ / "ZARN" / "conv.inc.edited"), "C     the user's own\n");
}

// The generator killed at each change it makes while it copies the include
// files from the installation (found as the first change after which one of
// them, or a temporary of one, stands in the target), its driver gone too,
// so that the record still names the copies it had not made: the resumed
// run keeps nothing aside and succeeds, and no copy is left empty or cut.
TEST_F(InterruptedRun, AGeneratorKilledDuringItsIncludeCopiesLeavesNothingKeptAside) {
    TracedGenerator generator;
    ASSERT_NO_FATAL_FAILURE(traceGenerator(&generator));
    const std::vector<long>& changes = generator.changes;
    const std::vector<std::string> copied{"error.inc", "packet.inc", "split.inc", "warning.inc"};
    const std::string installed = (kTree / "include").string();
    auto killedAt = [&](long point) { killGeneratorAt(generator, point); };
    // Whether anything of a copy stands in the target: monotonic in the
    // point of the kill, so the first such point is found by halving.
    auto copyBegun = [&] {
        for (const auto& entry : fs::directory_iterator(work_ / "ZARN"))
            for (const std::string& name : copied)
                if (entry.path().filename().string().starts_with(name)) return true;
        return false;
    };
    long low = 1;
    long high = static_cast<long>(changes.size());
    while (low < high) {
        const long middle = (low + high) / 2;
        killedAt(middle);
        if (copyBegun())
            high = middle;
        else
            low = middle + 1;
    }
    ASSERT_LT(low, static_cast<long>(changes.size()));

    // Four copies, each a write, a sync, a rename and the directory's sync
    // at most, from the change before the first.
    for (long point = std::max(1L, low - 1); point <= low + 16; ++point) {
        SCOPED_TRACE("the generator killed at its file change " + std::to_string(point) + " of " +
                     std::to_string(changes.size()) + ", the include copies from " + std::to_string(low));
        killedAt(point);
        for (const std::string& name : copied) {
            const fs::path copy = work_ / "ZARN" / name;
            if (fs::exists(copy)) {
                EXPECT_EQ(readText(copy), readText(installed + "/" + name)) << name;
            }
        }
        touchSources(false);
        const RunResult rerun = zarn({});
        EXPECT_EQ(rerun.status, 0) << rerun.out << rerun.err;
        EXPECT_EQ(rerun.err.find("3138"), std::string::npos) << rerun.err;
        EXPECT_EQ(keptAside(), std::vector<std::string>{});
        if (HasFailure()) break;
    }
}

// The driver killed right after the generator wrote its files, before it
// could record them in the target's mark (a full disk at the mark's write
// leaves the same target), then a run afresh: every file the generator
// wrote, the project lists, Makefile.cfg, the include files it writes and
// those it copies from the installation, is known for the pipeline's and
// replaced; none is kept aside. A real edit of each kind still is.
TEST_F(InterruptedRun, FilesTheGeneratorWroteBeforeTheirRecordAreNotKeptAside) {
    const fs::path install = fs::path(dir_.path()) / "install-stopped";
    fs::create_directories(install);
    for (const auto& entry : fs::directory_iterator(kTree))
        if (entry.path().filename() != "zarn.gen") fs::create_symlink(entry.path(), install / entry.path().filename());
    fs::create_symlink(DRIVER_STUB_STAGE, install / "zarn.gen");
    Environment env = env_;
    env["STUB_RUN_zarn_gen"] = (kTree / "zarn.gen").string();
    env["STUB_KILL_PARENT_zarn_gen"] = "1";
    std::vector<std::string> args{"-savetmp", "-FS" + profileWithFreeNetwork()};
    args.insert(args.end(), kSources.begin(), kSources.end());
    env["ZARN"] = install.string();
    const RunResult killed = runProgram((kTree / "zarn").string(), args, work_.string(), env);
    ASSERT_EQ(killed.status, 1000 + SIGKILL) << killed.out << killed.err;
    const std::vector<std::string> written{"master.prj", "worker.prj", "Makefile.cfg", "memory.inc", "conv.inc",
                                           "error.inc",  "packet.inc", "split.inc",    "warning.inc"};
    for (const std::string& name : written) ASSERT_TRUE(fs::exists(work_ / "ZARN" / name)) << name;
    save();

    touchSources();
    const RunResult afresh = zarn({});
    EXPECT_EQ(afresh.status, 0) << afresh.out << afresh.err;
    EXPECT_EQ(afresh.err.find("3138"), std::string::npos) << afresh.err;
    EXPECT_EQ(keptAside(), std::vector<std::string>{});

    // The user's own file at each of those names is kept aside: one written
    // over the killed run's (a file with the generator's tag but no record
    // is taken for the generator's, as a generated source is), and a change
    // to the file of a run that recorded it.
    for (const bool recorded : {false, true}) {
        restore();
        if (recorded) {
            touchSources();
            ASSERT_EQ(zarn({}).status, 0);
        }
        for (const std::string& name : written) {
            SCOPED_TRACE(name + (recorded ? " of a recorded run" : " of the killed run"));
            const fs::path file = work_ / "ZARN" / name;
            const std::string mine = name.ends_with(".inc") ? "C     mine\n" : "# mine\n";
            const std::string edited = recorded ? readText(file) + mine : mine;
            writeText(file, edited);
            touchSources();
            const RunResult run = zarn({});
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.err.find("3138 : **Warning** File ./ZARN//" + name + " is not as ZARN 77 wrote it: kept as " +
                                   name + ".edited"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(readText(work_ / "ZARN" / (name + ".edited")), edited);
            EXPECT_EQ(keptAside(), std::vector<std::string>{name + ".edited"});
            fs::remove(work_ / "ZARN" / (name + ".edited"));
            if (!recorded) restore();
            if (HasFailure()) return;
        }
    }
}

// After each stage, a database file that stage wrote emptied, or cut to
// half (what a crash before the file reached the disk leaves): the rerun
// names it and runs again from the stage that writes it, ends with success,
// and the program it made builds. An intact database still resumes after
// its last stage.
TEST_F(InterruptedRun, ADatabaseFileEmptiedOrCutAfterItsStageIsMadeAgain) {
    struct Stop {
        int completed;        // the stage file's number after the stage
        const char* failing;  // the program after it, made to fail
    };
    // The generator writes into the target, not the database: the stages
    // before it are the ones whose files a later stage reads.
    const Stop stops[] = {{1, "zarn.dan"}, {2, "zarn.pan"}, {3, "zarn.tan"}, {4, "zarn.gen"}};
    const std::vector<std::string> stateFiles{".zarn", "stage", "stages.zarn", "project.prj", "status.zarn"};
    std::map<std::string, std::uintmax_t> before;
    for (const Stop& stop : stops) {
        SCOPED_TRACE("after the stage numbered " + std::to_string(stop.completed));
        fs::remove_all(work_ / "zarn.tmp");
        const RunResult stopped = zarn({"-savetmp"}, installationFailingAt(stop.failing));
        ASSERT_EQ(stopped.status, -1) << stopped.out << stopped.err;
        ASSERT_EQ(readText(work_ / "zarn.tmp" / "stage"), std::to_string(stop.completed) + "\n");
        // The largest file the stage wrote or changed.
        std::map<std::string, std::uintmax_t> sizes;
        std::string largest;
        for (const auto& entry : fs::directory_iterator(work_ / "zarn.tmp")) {
            const std::string name = entry.path().filename().string();
            if (std::find(stateFiles.begin(), stateFiles.end(), name) != stateFiles.end()) continue;
            sizes[name] = entry.file_size();
            const auto old = before.find(name);
            if ((old == before.end() || old->second != sizes[name]) && sizes[name] > 1 &&
                (largest.empty() || sizes[name] > sizes[largest]))
                largest = name;
        }
        before = sizes;
        ASSERT_FALSE(largest.empty());
        save();

        const RunResult intact = zarn({});
        EXPECT_EQ(intact.status, 0) << intact.out << intact.err;
        EXPECT_EQ(intact.err.find("3140"), std::string::npos) << intact.err;
        EXPECT_NE(intact.err.find("Run stage " + std::to_string(stop.completed + 1) + " from 7"), std::string::npos)
            << intact.err;

        // The issue's own case, 0.mod after the scheduler, besides.
        std::vector<std::string> damaged{largest};
        if (stop.completed == 4 && largest != "0.mod" && sizes.count("0.mod") != 0) damaged.push_back("0.mod");
        for (const std::string& name : damaged) {
            for (const bool empty : {true, false}) {
                SCOPED_TRACE(name + (empty ? " emptied" : " cut to half"));
                restore();
                fs::resize_file(work_ / "zarn.tmp" / name, empty ? 0 : sizes.at(name) / 2);
                const RunResult rerun = zarn({});
                EXPECT_EQ(rerun.status, 0) << rerun.out << rerun.err;
                EXPECT_NE(rerun.err.find("3140 : **Warning** Database file ./zarn.tmp//" + name +
                                         (empty ? " is empty" : " is cut (")),
                          std::string::npos)
                    << rerun.err;
                const RunResult built = make();
                EXPECT_EQ(built.status, 0) << built.out << built.err;
                if (HasFailure()) return;
            }
        }
        restore();
    }
}

// A database stopped after the scheduler, then damaged: its record
// (missing, as an earlier version's database has none; garbage; empty; the
// line of a file gone; that file's size set to 0; a directory in its
// place) with a database file emptied, or a file of the same size with
// other bytes under a sound record. The rerun names what it cannot trust
// in warning 3140, starts again from the stage that writes it (from the
// first when the record cannot be read), ends with success, and the
// program it made builds.
TEST_F(InterruptedRun, AResumeTrustsOnlyWhatItsRecordVouchesFor) {
    const RunResult stopped = zarn({"-savetmp"}, installationFailingAt("zarn.gen"));
    ASSERT_EQ(stopped.status, -1) << stopped.out << stopped.err;
    ASSERT_EQ(readText(work_ / "zarn.tmp" / "stage"), "4\n");
    const fs::path db = work_ / "zarn.tmp";
    const std::string record = readText(db / "stages.zarn");
    save();

    // The record with the line of `name` gone, or with its size made 0.
    const auto lineOf = [&](const std::string& name) {
        const std::size_t end = record.find(" " + name + "\n");
        const std::size_t start = record.rfind('\n', end) + 1;
        return std::pair{start, end + name.size() + 2};
    };
    const auto withoutLine = [&](const std::string& name) {
        const auto [start, end] = lineOf(name);
        return record.substr(0, start) + record.substr(end);
    };
    const auto withSizeZero = [&](const std::string& name) {
        const auto [start, end] = lineOf(name);
        std::string line = record.substr(start, end - start);
        const std::size_t size = line.find(' ', line.find(' ') + 1) + 1;
        line.replace(size, line.find(' ', size) - size, "0");
        return record.substr(0, start) + line + record.substr(end);
    };
    struct RecordDamage {
        const char* what;
        std::function<void(const std::string& name)> damage;
        std::string reason;
    };
    const RecordDamage recordDamages[] = {
        {"missing", [&](const std::string&) { fs::remove(db / "stages.zarn"); }, "is missing"},
        {"garbage", [&](const std::string&) { writeText(db / "stages.zarn", "\x01\x02 garbage\n"); },
         "is not a database record"},
        {"empty", [&](const std::string&) { writeText(db / "stages.zarn", ""); }, "is empty"},
        {"line gone", [&](const std::string& name) { writeText(db / "stages.zarn", withoutLine(name)); },
         "does not match its checksum"},
        {"size 0", [&](const std::string& name) { writeText(db / "stages.zarn", withSizeZero(name)); },
         "does not match its checksum"},
        {"a directory",
         [&](const std::string&) {
             fs::remove(db / "stages.zarn");
             fs::create_directories(db / "stages.zarn" / "inside");
             writeText(db / "stages.zarn" / "inside" / "file", "x");
         },
         "cannot be read: it is not a regular file"},
    };
    // Each damaged file and the stage that writes it.
    const std::pair<std::string, std::string> files[] = {
        {"0.mod", "zarn.san"}, {"0.src", "zarn.san"}, {"$$cflow$$.fls", "zarn.tan"}, {"7.tm0", "zarn.dan"},
        {"9.des", "zarn.pan"},
    };
    const auto rerunBuilds = [&](const std::string& warning) {
        const RunResult rerun = zarn({"-savetmp"});
        EXPECT_EQ(rerun.status, 0) << rerun.out << rerun.err;
        EXPECT_NE(rerun.err.find("3140 : **Warning** Database file ./zarn.tmp//" + warning), std::string::npos)
            << rerun.err;
        EXPECT_NE(rerun.out.find("Success"), std::string::npos) << rerun.out;
        const RunResult built = make();
        EXPECT_EQ(built.status, 0) << built.out << built.err;
        // What was at the record's name is the pipeline's, cleared with the rest.
        EXPECT_TRUE(fs::is_regular_file(db / "stages.zarn"));
    };
    for (const RecordDamage& damage : recordDamages) {
        for (const std::string name : {"0.mod", "$$cflow$$.fls"}) {
            SCOPED_TRACE(std::string("record ") + damage.what + ", " + name + " emptied");
            restore();
            ASSERT_TRUE(fs::exists(db / name));
            damage.damage(name);
            fs::resize_file(db / name, 0);
            rerunBuilds("stages.zarn " + damage.reason + ": processing starts again from zarn.san");
            if (HasFailure()) return;
        }
    }
    for (const auto& [name, writer] : files) {
        for (const bool sameSize : {false, true}) {
            SCOPED_TRACE(name + (sameSize ? ": the same size, other bytes" : ": emptied"));
            restore();
            ASSERT_TRUE(fs::exists(db / name));
            std::string bytes = readText(db / name);
            ASSERT_GT(bytes.size(), 1u);
            if (sameSize)
                bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
            else
                bytes.clear();
            writeText(db / name, bytes);
            rerunBuilds(name + (sameSize ? " holds other bytes than recorded" : " is empty") +
                        ": processing starts again from " + writer);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace zarn::test
