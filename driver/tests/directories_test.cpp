// Paths, the pipeline-file rule, clearing the target directory, the runtime
// copy and the resume decision.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "core/database_record.h"
#include "core/directory_claim.h"
#include "driver/directories.h"
#include "core/resume.h"
#include "driver/messages.h"
#include "core/pipeline_files.h"
#include "driver/tests/support.h"
#include "testing/child.h"
#include "zivid/nfile_os.h"

namespace fs = std::filesystem;

namespace zarn {
namespace {

using test::TempDir;

TEST(AbsolutePathTest, ResolvesLikeRealpath) {
    TempDir dir;
    fs::create_directories(dir.file("real/sub"));
    test::writeText(dir.file("real/sub/a.f"), "");
    fs::create_symlink(dir.file("real/sub"), dir.file("link"));
    fs::create_symlink("sub/a.f", dir.file("real/rel"));
    EXPECT_EQ(absolutePath(dir.file("link/a.f")), dir.file("real/sub/a.f"));
    EXPECT_EQ(absolutePath(dir.file("link/../sub//./a.f")), dir.file("real/sub/a.f"));  // ".." of the link's target
    EXPECT_EQ(absolutePath(dir.file("real/rel")), dir.file("real/sub/a.f"));
    EXPECT_EQ(absolutePath("/"), "/");

    std::string error;
    EXPECT_FALSE(absolutePath(dir.file("real/none.f"), &error));
    EXPECT_EQ(error, dir.file("real/none.f: No such file or directory"));
    // A name of the system's longest length is a name; one more is refused.
    EXPECT_FALSE(absolutePath(dir.file(std::string(255, 'x')), &error));
    EXPECT_EQ(error, dir.file(std::string(255, 'x')) + ": No such file or directory");
    const std::string longName = dir.file(std::string(256, 'x'));
    EXPECT_FALSE(absolutePath(longName, &error));
    EXPECT_EQ(error, longName + ": File name too long");
    EXPECT_FALSE(absolutePath(dir.file("real/sub/a.f/b"), &error));
    EXPECT_EQ(error, dir.file("real/sub/a.f/b: Not a directory"));
}

TEST(AbsolutePathTest, DebugLevelThreeShowsFollowedLinks) {
    TempDir dir;
    fs::create_directories(dir.file("real"));
    fs::create_symlink("real", dir.file("link"));
    driverDebugLevel() = 3;
    testing::internal::CaptureStderr();
    absolutePath(dir.file("link"));
    driverDebugLevel() = 0;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DEBUG LEVEL[3]:: " + dir.path() + "/link -> real\n");
}

TEST(DirectoriesTest, InstallationDirectorySubstitution) {
    DriverState state;
    state.installDir = "/inst/";
    EXPECT_EQ(substituteInstallDir(state, "$(ZARN)/lib"), "/inst/lib");
    EXPECT_EQ(substituteInstallDir(state, "$ZARN/a/$ZARN"), "/inst/a/$ZARN");
    EXPECT_EQ(substituteInstallDir(state, "$ZARNlib"), "/inst/lib");
    EXPECT_EQ(substituteInstallDir(state, "./ZARN/"), "./ZARN/");
}

TEST(DirectoriesTest, PipelineFileNames) {
    for (const char* name : {"0.src", "0.ext", "12.@", "3.LEN", "0.TMP", "7.tm0", "12.ins", "project.prj", "stage",
                              "status.zarn", "all.out", "IO.SWP", "io.swp", "COMMON.ZRN", "$$cflow$$.fls",
                              "$$maxGain_cflow$$.fls", "0.ext.a1B2c3", ".zarn", "7.asz", "7.ast", "7.AST"}) {
        EXPECT_TRUE(isDatabaseFileName(name)) << name;
    }
    // Temporary files of stages and of the GUI, left when one is killed.
    for (const char* name : {"0.ext.zarn-tmp-a1B2c3", "$$cflow$$.fls.zarn-tmp-4711", "stage.zarn-tmp-a1B2c3",
                              "project.prj.zarn-tmp-Zz09aa", "$$cflow$$.swap.zarn-tmp-4711x55d0c0a1b2c0",
                              // as earlier versions named them
                              "0.ext.a1B2c3", "$$cflow$$.fls.4711", "$$draft_cflow$$.fls.12", "$$maxGain_cflow$$.fls.9",
                              "stage.a1B2c3", "project.prj.Zz09aa", "$$cflow$$.swap.4711x55d0c0a1b2c0",
                              "$$cflow$$.4711.swap", "$$cflow$$.4711.55d0c0a1b2c0.swap"}) {
        EXPECT_TRUE(isDatabaseTemporaryName(name)) << name;
        EXPECT_TRUE(isDatabaseFileName(name)) << name;
    }
    // In a target, only those of the files written there: its mark, the
    // runtime copies and the Makefile of the name given.
    for (const char* name : {".zarn.zarn-tmp-4711", ".zarn.zarn-tmp-a1B2c3", "LOAD.zarn-tmp-a1B2c3",
                              "libZARN.a.zarn-tmp-Zz09aa", "Build.mk.zarn-tmp-a1B2c3",
                              "master.prj.zarn-tmp-a1B2c3"}) {
        EXPECT_TRUE(isTargetTemporaryName(name, "Build.mk")) << name;
    }
    // The user's copies look like the earlier form: in a target, never
    // taken for a leftover.
    for (const char* name : {"0.ext.zarn-tmp-a1B2c3", "stage.zarn-tmp-a1B2c3",
                              "Makefile.zarn-tmp-a1B2c3", "LOAD.orig", "LOAD", "libZARN.a.", ".LOAD.zarn-tmp-a1B2c3",
                              "LOAD.zarn-tmp-", "LOAD.1", "LOAD.2024", "libZARN.a.orig12", ".zarn.mine01", ".zarn.4711",
                              "LOAD.a1B2c3"}) {
        EXPECT_FALSE(isTargetTemporaryName(name, "Build.mk")) << name;
    }
    for (const char* name : {"$$cflow$$.fls", "$$cflow$$.fls.", "$$cflow$$.fls.12a", "$$cflow$$..swap",
                              "$$cflow$$.swap", "$$other$$.fls.12", "0.src", "$$cflow$$.swap.12xq",
                              "$$cflow$$.4711.swap.bak", "0.ext.abc"}) {
        EXPECT_FALSE(isDatabaseTemporaryName(name)) << name;
    }
    // Numbered names of foreign extensions are what a user's photos look like.
    for (const char* name : {"notes.txt", "main.f", "0.", ".src", "stage.bak", "1a.src", "0.src~", "x$$.fls", "1.jpg",
                              "2.JPG", "12.ins.bak", "0.ext.tmp", "0.ext.abcdefg", "a.ins"}) {
        EXPECT_FALSE(isDatabaseFileName(name)) << name;
    }
    for (const char* name : {"LOAD", "libZARN.a", "master00.f", "mstspr01.f", "worker12.o", "wrkspr100.f",
                              "support.f", "master.prj", "Makefile.cfg", "Makefile", "GNUmakefile", "master",
                              "conv.inc", "prog.PAR", "prog.f.PRG", "heat.SCH", "heat.RES", "heat.INF", "heat.PRF"}) {
        EXPECT_TRUE(isTargetFileName(name, name == std::string("GNUmakefile") ? "GNUmakefile" : "Makefile")) << name;
    }
    for (const char* name : {"prog.f", "master0.f", "master00.c", "mastera0.f", "masterxx.f", "GNUmakefile", "notes",
                              ".PAR", "prog.par", "load", "results.dat", "Makefile.bak"}) {
        EXPECT_FALSE(isTargetFileName(name, "Makefile")) << name;
    }
}

TEST(DirectoriesTest, GeneratedFilesCarryTheirGeneratorsTag) {
    TempDir dir;
    const std::string fortran = "C" + std::string(72, '-') + "zarn\n      END\n";
    const std::string makefile = "#" + std::string(72, '-') + "zarn\nall:\n";
    struct Case {
        const char* name;
        std::string text;
        bool tagged;
    };
    const Case cases[] = {
        {"Makefile", makefile, true},          {"Makefile", "all:\n", false},
        // An empty one is what a writer stopped before its first byte left.
        {"Makefile", fortran, false},          {"Makefile", "", true},
        {"master00.f", fortran, true},         {"support.f", fortran, true},
        {"wrkspr12.f", "      END\n", false},  {"support.f", makefile, false},
        {"heat.RES", "results", true},         {"master", "\x7f" "ELF", true},  // no tag to carry
    };
    for (const Case& c : cases) {
        test::writeText(dir.file(c.name), c.text);
        EXPECT_EQ(carriesGeneratorTag(dir.file(c.name), c.name, "Makefile"), c.tagged) << c.name << ": " << c.text;
    }
}

// What stands at a target file's name when it is read may have changed
// since the directory was listed: a link to a generated file is not that
// file, and a pipe is neither read nor waited on.
TEST(DirectoriesTest, TargetFilesAreReadOnlyAsRegularFilesAtTheirName) {
    TempDir dir;
    const std::string generated = dir.file("elsewhere/master00.f");
    test::writeText(generated, "C" + std::string(72, '-') + "zarn\n      END\n");
    ASSERT_EQ(symlink(generated.c_str(), dir.file("master01.f").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("master02.f").c_str(), 0666), 0);
    for (const char* name : {"master01.f", "master02.f"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(carriesGeneratorTag(dir.file(name), name, "Makefile"));
        EXPECT_FALSE(fingerprintFile(dir.file(name)));
    }
    EXPECT_TRUE(carriesGeneratorTag(generated, "master00.f", "Makefile"));
    EXPECT_TRUE(fingerprintFile(generated));
}

TEST(DirectoriesTest, ClearingTheTargetTouchesOnlyGeneratedFiles) {
    TempDir dir;
    const std::string target = dir.file("target");
    const std::string generated = "C" + std::string(72, '-') + "zarn\n";
    test::writeText(target + "/master00.f", generated);
    test::writeText(target + "/Makefile", "#" + std::string(72, '-') + "zarn\n");
    test::writeText(target + "/master00.o", "object");
    test::writeText(target + "/Makefile.cfg", "FC = f77\n");  // no record, no tag: maybe the user's
    test::writeText(target + "/sub/keep.f", "");
    test::writeText(target + "/a.f", "mine");
    test::writeText(target + "/mine.PAR", "mine");
    test::writeText(dir.file("outside.f"), "");
    fs::create_symlink(dir.file("nowhere"), target + "/dangling");
    fs::create_directory_symlink(target + "/sub", target + "/dirlink");
    clearDirectory(target, "Makefile");
    EXPECT_FALSE(test::exists(target + "/master00.f"));
    EXPECT_FALSE(test::exists(target + "/Makefile"));
    EXPECT_FALSE(test::exists(target + "/master00.o"));
    EXPECT_EQ(test::readText(target + "/Makefile.cfg.edited"), "FC = f77\n");
    // Subdirectories, links and the user's files are left as they are.
    EXPECT_TRUE(test::exists(target + "/sub/keep.f"));
    EXPECT_EQ(test::readText(target + "/a.f"), "mine");
    EXPECT_EQ(test::readText(target + "/mine.PAR"), "mine");
    EXPECT_TRUE(fs::is_symlink(target + "/dangling"));
    EXPECT_TRUE(fs::is_symlink(target + "/dirlink"));

    // A name a stage writes, taken by what is not ours: nothing is removed.
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"Makefile", [&] { fs::create_symlink(dir.file("outside.f"), target + "/Makefile"); }},  // a link, even named so
        {"master02.f", [&] { test::writeText(target + "/master02.f", "      END\n"); }},           // no tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeText(target + "/master01.f", generated);
        c.make();
        EXPECT_EXIT(clearDirectory(target, "Makefile"), testing::ExitedWithCode(250),
                    "^2126 : \\*\\*Error\\*\\* Directory .*/target is not used for ZARN 77 files: it holds " +
                        std::string(c.name) + ", which ZARN 77 did not write\n$");
        EXPECT_EQ(test::readText(target + "/master01.f"), generated);
        EXPECT_EQ(test::readText(dir.file("outside.f")), "");
        fs::remove(target + "/" + c.name);
    }
}

// An include file the generator writes with its tag line, that no record
// lists (a run killed, or stopped by a full disk, before it recorded it), is
// the pipeline's; one without the tag may be the user's and is kept aside.
TEST(DirectoriesTest, AnIncludeFileWithItsGeneratorsTagIsThePipelines) {
    TempDir dir;
    const std::string target = dir.file("target");
    test::writeText(target + "/conv.inc", "C" + std::string(72, '-') + "zarn\n      integer*4 n\n");
    test::writeText(target + "/net.inc", "      integer*4 mine\n");
    const TargetClearing plan = planTargetClearing(target, "Makefile");
    EXPECT_EQ(plan.remove, std::vector<std::string>{"conv.inc"});
    EXPECT_EQ(plan.setAside, std::vector<std::string>{"net.inc"});
}

// A record line naming a file that no stage writes (planted, or from a
// damaged mark) never makes it the pipeline's: it is neither removed nor
// renamed aside, on a fresh run or a resumed one.
TEST(DirectoriesTest, TheRecordReachesOnlyNamesThePipelineWrites) {
    TempDir dir;
    const std::string target = dir.file("target");
    test::writeText(target + "/thesis.txt", "my thesis\n");
    test::writeText(target + "/notes.f", "mine\n");
    TargetRecord record;
    record["thesis.txt"] = *fingerprintFile(target + "/thesis.txt");  // as written: would be removed
    record["notes.f"] = FileFingerprint{1, 2};                        // changed since: would be renamed
    test::writeText(target + "/.zarn", encodeMark(PipelineDirectory::target, record));
    const TargetClearing plan = planTargetClearing(target, "Makefile");
    EXPECT_EQ(plan.remove, std::vector<std::string>{});
    EXPECT_EQ(plan.setAside, std::vector<std::string>{});
    EXPECT_EQ(editedTargetFiles(target, "Makefile"), std::vector<std::string>{});
}

// What a resumed run keeps aside of the listed files is what a clearing
// would keep aside: a listed name that now holds a directory is left as it
// is, and a link or a pipe there is in the way (the run is refused before
// anything is touched), never renamed; only a file changed since goes
// aside. An unlisted one is left to the stage that writes it.
TEST(DirectoriesTest, AResumedRunKeepsAsideWhatTheClearingWould) {
    TempDir dir;
    const std::string target = dir.file("target");
    const std::string precious = dir.file("precious");
    test::writeText(precious, "the user's own\n");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool keptAside;
        bool refused;
    };
    const Case cases[] = {
        {"a directory", [](const std::string& at) { fs::create_directory(at); }, false, false},
        {"a pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, false, true},
        {"a link to the user's file", [&](const std::string& at) { fs::create_symlink(precious, at); }, false, true},
        {"a dangling link", [&](const std::string& at) { fs::create_symlink(dir.file("nowhere"), at); }, false, true},
        {"the file as written", [](const std::string& at) { test::writeText(at, "written\n"); }, false, false},
        {"the file changed", [](const std::string& at) { test::writeText(at, "changed\n"); }, true, false},
    };
    for (const bool listed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (listed ? ", listed" : ", not listed"));
            fs::remove_all(target);
            fs::create_directories(target);
            test::writeText(target + "/Makefile.cfg", "written\n");
            TargetRecord record;
            if (listed) record["Makefile.cfg"] = *fingerprintFile(target + "/Makefile.cfg");
            test::writeText(target + "/.zarn", encodeMark(PipelineDirectory::target, record));
            fs::remove(target + "/Makefile.cfg");
            c.make(target + "/Makefile.cfg");
            const TargetClearing plan = planTargetClearing(target, "Makefile");
            const std::vector<std::string> edited = editedTargetFiles(target, "Makefile");
            if (listed) {
                EXPECT_EQ(edited, plan.setAside);
            }
            EXPECT_EQ(edited, listed && c.keptAside ? std::vector<std::string>{"Makefile.cfg"} : std::vector<std::string>{});
            EXPECT_EQ(plan.refused, c.refused ? "Makefile.cfg" : "");
        }
    }
    EXPECT_EQ(test::readText(precious), "the user's own\n");
}

// A file of the pipeline's that cannot be removed (a file system that has
// become read-only) ends the run with the system's reason and message 2111,
// and the file stays.
TEST(DirectoriesTest, AFileThatCannotBeRemovedIsNamedWithTheSystemsReason) {
    TempDir dir;
    const std::string target = dir.file("target");
    test::writeText(target + "/.zarn", directoryMarkText(PipelineDirectory::target));
    test::writeText(target + "/Makefile", "#" + std::string(72, '-') + "zarn\n");
    EXPECT_EXIT(
        {
            os_fail_nth(OsCall::unlink, 1, EROFS);
            clearDirectory(target, "Makefile");
        },
        testing::ExitedWithCode(250),
        "^[^\n]*/target/Makefile: Read-only file system\n"
        "2111 : \\*\\*Error\\*\\* Failed to unlink [^\n]*/target/Makefile, errno=30\n$");
    EXPECT_TRUE(test::exists(target + "/Makefile"));
}

// The record in the mark: what a step wrote is listed with its fingerprint,
// what the user put there is not, and the mark reads back as it was written.
TEST(DirectoriesTest, TargetRecordListsWhatTheRunWrote) {
    TempDir dir;
    const std::string target = dir.file("target");
    test::writeText(target + "/.zarn", directoryMarkText(PipelineDirectory::target));
    test::writeText(target + "/mine.PAR", "mine");
    test::writeText(target + "/Makefile.cfg", "old");
    const TargetRecord before = targetFingerprints(target, "Makefile");
    test::writeText(target + "/Makefile.cfg", "new");
    test::writeText(target + "/my prog.f.PRG", "pragmas");
    test::writeText(target + "/notes.txt", "mine");
    // A link planted where the new mark could be guessed to go (beside it,
    // under the writer's process id) is never written through.
    const std::string precious = dir.file("precious");
    test::writeText(precious, "the user's own");
    fs::create_symlink(precious, target + "/.zarn." + std::to_string(getpid()));
    std::string failed;
    EXPECT_TRUE(recordTargetFiles(target, "Makefile", before, failed)) << failed;
    EXPECT_EQ(test::readText(precious), "the user's own");
    EXPECT_FALSE(fs::is_symlink(target + "/.zarn"));
    const std::string mark = test::readText(target + "/.zarn");
    const TargetRecord record = decodeMarkRecord(mark);
    EXPECT_EQ(record.size(), 2u);  // the mark is not listed in itself
    EXPECT_EQ(record.at("Makefile.cfg"), fingerprintFile(target + "/Makefile.cfg"));
    EXPECT_EQ(record.at("my prog.f.PRG"), fingerprintFile(target + "/my prog.f.PRG"));
    EXPECT_TRUE(isMark(mark, PipelineDirectory::target));
    EXPECT_EQ(encodeMark(PipelineDirectory::target, record), mark);
    EXPECT_EQ(decodeMarkRecord(directoryMarkText(PipelineDirectory::target) + "12 zz name\n\n1 0123\n"),
              TargetRecord{});
    // A removed file is forgotten; what was listed and is unchanged stays.
    fs::remove(target + "/my prog.f.PRG");
    EXPECT_TRUE(recordTargetFiles(target, "Makefile", targetFingerprints(target, "Makefile"), failed)) << failed;
    EXPECT_EQ(decodeMarkRecord(test::readText(target + "/.zarn")).count("my prog.f.PRG"), 0u);
    EXPECT_EQ(decodeMarkRecord(test::readText(target + "/.zarn")).count("Makefile.cfg"), 1u);
}

// The mark is made as a new file: a second writer, or a link planted at its
// name between the look at an empty directory and the write, is refused and
// nothing is written through it.
TEST(DirectoriesTest, TheMarkIsCreatedOnceAndNeverThroughALink) {
    TempDir dir;
    const std::string fresh = dir.file("fresh");
    fs::create_directories(fresh);
    EXPECT_TRUE(createMark(fresh, PipelineDirectory::database));
    EXPECT_TRUE(carriesMark(fresh, PipelineDirectory::database));
    errno = 0;
    EXPECT_FALSE(createMark(fresh, PipelineDirectory::target));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(carriesMark(fresh, PipelineDirectory::database));

    const std::string precious = dir.file("precious");
    test::writeText(precious, "the user's own");
    const std::string planted = dir.file("planted");
    fs::create_directories(planted);
    fs::create_symlink(precious, planted + "/.zarn");
    EXPECT_FALSE(createMark(planted, PipelineDirectory::target));
    EXPECT_EQ(test::readText(precious), "the user's own");
    fs::remove(planted + "/.zarn");
    fs::create_symlink(dir.file("nowhere"), planted + "/.zarn");
    EXPECT_FALSE(createMark(planted, PipelineDirectory::target));
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
}

// The mark is written whole: a failed write, sync or rename leaves no mark
// and no temporary, with the cause in errno; a writer killed before any of
// its calls leaves no mark or the whole one. What is left either way, and a
// mark cut short by an earlier version that wrote it in place (empty, or the
// start of its line), is the pipeline's own: the next claim clears it and
// marks the directory. A mark of other words stays another's.
TEST(DirectoriesTest, AMarkIsWrittenWholeAndWhatAStoppedWriterLeftIsCleared) {
    TempDir dir;
    const std::string whole = directoryMarkText(PipelineDirectory::database);
    const auto entries = [](const std::string& at) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(at)) names.push_back(entry.path().filename().string());
        return names;
    };
    const auto claimed = [&](const std::string& at) {
        const DirectoryClaim claim = claimAndLock(at, PipelineDirectory::database, LockInheritance::none);
        EXPECT_TRUE(claim.taken()) << claimRefusalReason(claim);
        EXPECT_EQ(test::readText(at + "/.zarn"), whole);
    };
    struct Failure {
        OsCall call;
        int error;
    };
    for (const Failure& f : {Failure{OsCall::write, ENOSPC}, Failure{OsCall::fsync, EIO},
                             Failure{OsCall::rename, ENOSPC}, Failure{OsCall::fchmod, EPERM}}) {
        SCOPED_TRACE(static_cast<int>(f.call));
        const std::string at = dir.file("failed" + std::to_string(static_cast<int>(f.call)));
        fs::create_directories(at);
        os_fail_nth(f.call, 1, f.error);
        errno = 0;
        const bool created = createMark(at, PipelineDirectory::database);
        const int error = errno;
        os_fail_clear();
        EXPECT_FALSE(created);
        EXPECT_EQ(error, f.error);
        EXPECT_EQ(entries(at), std::vector<std::string>{});
        claimed(at);
    }
    for (OsCall call : {OsCall::mkstemp, OsCall::write, OsCall::fsync, OsCall::rename}) {
        SCOPED_TRACE(static_cast<int>(call));
        const std::string at = dir.file("killed" + std::to_string(static_cast<int>(call)));
        fs::create_directories(at);
        const bool killed = test::killedWhenStopped([&] {
            os_pause_nth(call, 1);
            (void)createMark(at, PipelineDirectory::database);
        });
        ASSERT_TRUE(killed) << "the writer never reached the call";
        EXPECT_FALSE(fs::exists(at + "/.zarn"));
        claimed(at);
    }
    struct Leftover {
        const char* name;
        std::string text;
    };
    const Leftover leftovers[] = {
        {".zarn", ""},
        {".zarn", whole.substr(0, 20)},
        {".zarn.zarn-tmp-a1B2c3", whole.substr(0, 20)},
    };
    for (const Leftover& left : leftovers) {
        SCOPED_TRACE(std::string(left.name) + ": " + left.text);
        const std::string at = dir.file("left");
        fs::remove_all(at);
        test::writeText(at + "/" + left.name, left.text);
        claimed(at);
    }
    const std::string others = dir.file("others");
    test::writeText(others + "/.zarn", "my notes\n");
    const DirectoryClaim refused = claimAndLock(others, PipelineDirectory::database, LockInheritance::none);
    EXPECT_EQ(refused.failure, ClaimFailure::foreign);
    EXPECT_EQ(test::readText(others + "/.zarn"), "my notes\n");
}

TEST(DirectoriesTest, RuntimeFilesOfTheChosenProfile) {
    TempDir dir;
    DriverState state;
    state.installDir = dir.file("inst/");
    state.profileNumber = 3;
    state.options.targetDir = dir.file("target");
    fs::create_directories(state.options.targetDir);
    test::writeText(dir.file("inst/config/PII-400-Linux/g77/mpi/mpich/p4/libZARN.a"), "!<arch>\n");
    // A target without its runtime is no success: the missing file is
    // named, and the run ends with an error.
    EXPECT_EXIT(copyRuntimeFiles(state), testing::ExitedWithCode(250),
                "^3117 : \\*\\*Warning\\*\\* Installation problem: File: .*/inst/config/PII-400-Linux/g77/mpi/mpich/p4/"
                "LOAD not found \n2118 : \\*\\*Error\\*\\* Can't copy file: .*/p4/LOAD, to .*/target directory\n");
    EXPECT_EQ(test::readText(dir.file("target/libZARN.a")), "!<arch>\n");
    EXPECT_FALSE(test::exists(dir.file("target/LOAD")));
    // A run that only analyses builds no program: it is warned, and goes on.
    state.analyseOnly = true;
    testing::internal::CaptureStderr();
    copyRuntimeFiles(state);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "3117 : **Warning** Installation problem: File: " + dir.path() +
                  "/inst/config/PII-400-Linux/g77/mpi/mpich/p4/LOAD not found \n");
}

TEST(DirectoriesTest, ProfileSelection) {
    DriverState state;
    state.installDir = "/inst/";
    selectProfile(state, 3);
    EXPECT_EQ(state.options.stdProf, "/inst/fun.std/PII-400-Linux/g77/mpi/mpich/p4");
    EXPECT_STREQ(chosenTriplet(state).name, "PII-400-Linux/g77/mpi/mpich/p4");
    EXPECT_EXIT(selectProfile(state, 12), testing::ExitedWithCode(250),
                "2116 : \\*\\*Error\\*\\* Maximum number of profile entries = 11\\. Try zarn -\\? for help \n");
}

// A database left by an earlier run that stopped after `stage`, its joined
// source written after the sources.
class ResumeTest : public testing::Test {
protected:
    void SetUp() override {
        state.options.databaseDir = dir.file("db");
        for (const char* name : {"a.f", "b.f"}) {
            test::writeText(dir.file(name), "      end\n");
            setTime(dir.file(name), 1000);
        }
        state.commandLineFiles = {dir.file("a.f"), dir.file("b.f")};
        test::writeText(dir.file("db/project.prj"), dir.file("a.f\n") + dir.file("b.f\n"));
        test::writeText(dir.file("db/0.src"), "");
        setTime(dir.file("db/0.src"), 2000);
        // The record a run that completed the parallel analysis left.
        std::string failed;
        ASSERT_TRUE(recordCompletedStages(dir.file("db"), 3, failed)) << failed;
    }
    static void setTime(const std::string& path, long seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    int resumePoint(const std::string& stageText, std::string* messages = nullptr) {
        test::writeText(dir.file("db/stage"), stageText);
        testing::internal::CaptureStderr();
        const int point = readStageFile(state);
        const std::string err = testing::internal::GetCapturedStderr();
        if (messages != nullptr) *messages = err;
        return point;
    }

    TempDir dir;
    DriverState state;
};

TEST_F(ResumeTest, UnchangedProjectResumes) {
    std::string messages;
    EXPECT_EQ(resumePoint("3\n", &messages), 3);
    EXPECT_EQ(messages, "3119 : **Warning** Previous ZARN 77 processing are incomplete. Run stage 4 from 7\n");
    for (const char* text : {"0\n", "7\n", "9\n", "x\n", ""}) {
        EXPECT_EQ(resumePoint(text, &messages), 0) << text;
        EXPECT_EQ(messages, "");
    }
    fs::remove(dir.file("db/stage"));
    EXPECT_EQ(readStageFile(state), 0);
}

TEST_F(ResumeTest, ChangedProjectStartsAfresh) {
    setTime(dir.file("a.f"), 2001);  // the first input file changed after the database was made
    EXPECT_EQ(resumePoint("3\n"), 0);
    setTime(dir.file("a.f"), 2000);  // same time is not newer
    EXPECT_EQ(resumePoint("3\n"), 3);

    state.commandLineFiles = {dir.file("b.f"), dir.file("a.f")};
    EXPECT_EQ(resumePoint("3\n"), 0);
    state.commandLineFiles = {dir.file("a.f")};
    EXPECT_EQ(resumePoint("3\n"), 0);
    state.commandLineFiles = {dir.file("a.f"), dir.file("b.f")};
    fs::remove(dir.file("db/0.src"));
    EXPECT_EQ(resumePoint("3\n"), 0);
}

// The database's list of sources says what a resumed run keeps: one that
// is not a regular file of its own at its name, even with the same names,
// is no list of this database's, and the run starts afresh.
TEST_F(ResumeTest, ListThatIsNoRegularFileOfItsOwnStartsAfresh) {
    const std::string list = dir.file("db/project.prj");
    fs::rename(list, dir.file("elsewhere.prj"));
    fs::create_symlink(dir.file("elsewhere.prj"), list);
    EXPECT_EQ(resumePoint("3\n"), 0);
    fs::remove(list);
    ASSERT_EQ(mkfifo(list.c_str(), 0666), 0);
    EXPECT_EQ(resumePoint("3\n"), 0);
    fs::remove(list);
    fs::rename(dir.file("elsewhere.prj"), list);
    EXPECT_EQ(resumePoint("3\n"), 3);
}

// A container a killed stage left open: its contents cannot be trusted.
TEST_F(ResumeTest, UnclosedContainerStartsAfresh) {
    test::writeText(dir.file("db/all.out"), "");
    std::string messages;
    EXPECT_EQ(resumePoint("3\n", &messages), 0);
    EXPECT_EQ(messages, "3132 : **Warning** Database " + dir.file("db") +
                            " was left unfinished: all.out was not closed cleanly; processing starts afresh\n");
}

// The database's record of what each completed stage wrote vouches for a
// file by its size and bytes, each dated to the stage that writes it by the
// stage table, whatever order the files appeared in: a file it does not
// vouch for moves the resume back to that stage, and a record it cannot
// read (missing, garbage, empty, a line gone or changed, a directory) back
// to the first, each said in warning 3140 in the words the GUI shows too.
TEST_F(ResumeTest, ADatabaseFileTheRecordDoesNotVouchForRunsItsStageAgain) {
    const std::string db = dir.file("db");
    const std::map<std::string, std::string> files{
        {"0.mod", "declarations\n"}, {"0.ver", "san version\n"}, {"10.ins", "statements\n"},  // zarn.san's
        {"10.tm0", "times\n"},                                                                 // zarn.dan's
        {"10.des", "descriptions\n"},                                                          // zarn.pan's
    };
    // The parallel analysis's files first and the syntax analysis's last:
    // each is still dated to the stage that writes it.
    std::string failed;
    for (const char* name : {"10.des", "10.tm0", "0.mod", "0.ver", "10.ins"}) test::writeText(db + "/" + name, files.at(name));
    ASSERT_TRUE(recordCompletedStages(db, 1, failed)) << failed;
    test::writeText(db + "/0.ver", "version of zarn.dan\n");  // written again, whole, by zarn.dan
    ASSERT_TRUE(recordCompletedStages(db, 2, failed)) << failed;
    ASSERT_TRUE(recordCompletedStages(db, 3, failed)) << failed;
    const std::string record = test::readText(db + "/stages.zarn");
    EXPECT_NE(record.find("\n1 2 20 "), std::string::npos) << record;  // 0.ver: zarn.san's, last by zarn.dan
    EXPECT_NE(record.find("\n3 3 13 "), std::string::npos) << record;  // 10.des: zarn.pan's
    std::string messages;
    EXPECT_EQ(resumePoint("3\n", &messages), 3);
    EXPECT_EQ(messages, "3119 : **Warning** Previous ZARN 77 processing are incomplete. Run stage 4 from 7\n");

    // The record with its first `from` made `to`.
    const auto replaceFirst = [&](const std::string& from, const std::string& to) {
        std::string text = record;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string modLine = record.substr(record.find("1 1 13 "), record.find(" 0.mod\n") + 7 - record.find("1 1 13 "));
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string file;  // the file the warning names
        std::string reason;
        int point;
    };
    const Case cases[] = {
        {"zarn.pan's file emptied", [&] { test::writeText(db + "/10.des", ""); }, "10.des", "is empty", 2},
        {"zarn.dan's file, the same size, other bytes", [&] { test::writeText(db + "/10.tm0", "tumes\n"); },
         "10.tm0", "holds other bytes than recorded", 1},
        {"zarn.san's file removed", [&] { fs::remove(db + "/10.ins"); }, "10.ins", "is missing", 0},
        {"zarn.san's file cut", [&] { test::writeText(db + "/0.mod", "decl"); }, "0.mod", "is cut (4 of 13 bytes)", 0},
        {"a file of zarn.san's the record does not list", [&] { test::writeText(db + "/10.do", "loops\n"); }, "10.do",
         "is not listed in the database record", 0},
        {"record missing", [&] { fs::remove(db + "/stages.zarn"); }, "stages.zarn", "is missing", 0},
        {"record of garbage", [&] { test::writeText(db + "/stages.zarn", "\x7f" "ELF garbage\n"); }, "stages.zarn",
         "is not a database record", 0},
        {"record empty", [&] { test::writeText(db + "/stages.zarn", ""); }, "stages.zarn", "is empty", 0},
        {"record without the line of 0.mod",
         [&] { test::writeText(db + "/stages.zarn", replaceFirst(modLine, "")); },
         "stages.zarn", "does not match its checksum", 0},
        {"record with the size of 0.mod set to 0, and 0.mod emptied",
         [&] {
             test::writeText(db + "/stages.zarn", replaceFirst(" 13 ", " 0 "));
             test::writeText(db + "/0.mod", "");
         },
         "stages.zarn", "does not match its checksum", 0},
        {"record a directory",
         [&] {
             fs::remove(db + "/stages.zarn");
             fs::create_directory(db + "/stages.zarn");
         },
         "stages.zarn", "cannot be read: it is not a regular file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(db);
        fs::create_directories(db);
        test::writeText(db + "/project.prj", dir.file("a.f\n") + dir.file("b.f\n"));
        test::writeText(db + "/0.src", "");
        setTime(db + "/0.src", 2000);
        for (const auto& [name, text] : files) test::writeText(db + "/" + name, text);
        test::writeText(db + "/0.ver", "version of zarn.dan\n");
        test::writeText(db + "/stages.zarn", record);
        ASSERT_EQ(resumePoint("3\n"), 3);
        c.damage();
        const DatabaseDamage damage{c.file, c.reason, c.point + 1};
        std::string expected = "3140 : **Warning** " + databaseDamageText(db, damage) + "\n";
        if (c.point > 0)
            expected += "3119 : **Warning** Previous ZARN 77 processing are incomplete. Run stage " +
                        std::to_string(c.point + 1) + " from 7\n";
        EXPECT_EQ(resumePoint("3\n", &messages), c.point);
        EXPECT_EQ(messages, expected);
    }
}

// A file a later stage writes again: zarn.dan writes 0.ver anew, so what a
// zarn.dan stopped on the way left of it is no damage; a resume after the
// stage file but before a record names what changed since; a record written
// after the stage that the stage file does not count (a kill between the
// two) vouches for no file of a stage before it that a later one changed,
// unless the table knows that stage writes it again.
TEST_F(ResumeTest, AFileALaterStageWritesAgainIsNoDamage) {
    const std::string db = dir.file("db");
    std::string failed;
    test::writeText(db + "/0.ver", "san\n");
    test::writeText(db + "/7.ln", "names\n");
    ASSERT_TRUE(recordCompletedStages(db, 1, failed)) << failed;
    std::string messages;
    // zarn.dan stopped after it wrote 0.ver: resumed with zarn.dan, no word.
    test::writeText(db + "/0.ver", "version of zarn.dan\n");
    EXPECT_EQ(resumePoint("1\n", &messages), 1);
    EXPECT_EQ(messages, "3119 : **Warning** Previous ZARN 77 processing are incomplete. Run stage 2 from 7\n");
    // zarn.dan stopped while it added to the names list: its end may be cut.
    test::writeText(db + "/7.ln", "names\n_cont");
    EXPECT_EQ(resumePoint("1\n", &messages), 0);
    EXPECT_EQ(messages, "3140 : **Warning** Database file " + db +
                            "/7.ln was written again by zarn.dan, which did not complete: processing starts again "
                            "from zarn.san\n");
    // zarn.dan completed and recorded, killed before the stage file said so:
    // it runs again on what it wrote itself.
    test::writeText(db + "/7.ln", "names\n_control\n");
    ASSERT_TRUE(recordCompletedStages(db, 2, failed)) << failed;
    EXPECT_EQ(resumePoint("1\n"), 1);
    // A file the table does not know, changed by that stage: not trusted.
    test::writeText(db + "/7.vl", "values\n");
    ASSERT_TRUE(recordCompletedStages(db, 2, failed)) << failed;
    EXPECT_EQ(resumePoint("2\n"), 2);
    EXPECT_EQ(resumePoint("1\n", &messages), 0);
    EXPECT_EQ(messages, "3140 : **Warning** Database file " + db +
                            "/7.vl was written again by zarn.dan, which the stage file does not count as completed: "
                            "processing starts again from zarn.san\n");
}

// The record is read strictly: one spelling of each line, names of the
// database's own files each once and in order, the stage table's writer;
// a record of the earlier version (sizes, no checksums) is read for what it
// proves, its stages replaced by the table's.
TEST(DatabaseRecordTest, OnlyAWholeRecordIsRead) {
    DatabaseRecord record;
    record["0.mod"] = {1, 1, 13, 0x1234abcdu};
    record["0.ver"] = {1, 2, 20, 0xffffffffu};
    record["10.des"] = {3, 3, 0, 0u};
    const std::string text = encodeDatabaseRecord(record);
    std::string why;
    ASSERT_EQ(decodeDatabaseRecord(text, why), record) << why;
    const std::string body = text.substr(0, text.rfind("end "));
    const struct {
        std::string text;
        std::string why;
    } refused[] = {
        {"", "is empty"},
        {text.substr(0, text.size() - 1), "is not whole: its last line is cut"},
        {"ZARN 77 database recorded\n", "is not a database record"},
        {body, "is not whole: its end line is missing"},
        {body + "end 00000000\n", "does not match its checksum"},
        {"ZARN 77 database record\n1 13 0.mod\njunk\n", "holds a line that is no record line (line 3)"},
        {"ZARN 77 database record\n1 013 0.mod\n", "holds a line that is no record line (line 2)"},
        {"ZARN 77 database record\n8 13 0.mod\n", "holds a line that is no record line (line 2)"},
        {"ZARN 77 database record\n1 13 ..\n", "lists .., which is no file of a database"},
        {"ZARN 77 database record\n1 13 ../0.mod\n", "lists ../0.mod, which is no file of a database"},
        {"ZARN 77 database record\n1 13 stage\n", "lists stage, which is no file of a database"},
        {"ZARN 77 database record\n1 13 0.mod\n1 13 0.mod\n", "lists 0.mod twice or out of order"},
        {"ZARN 77 database record\n1 13 0.ver\n1 13 0.mod\n", "lists 0.mod twice or out of order"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        why.clear();
        EXPECT_EQ(decodeDatabaseRecord(r.text, why), std::nullopt);
        EXPECT_EQ(why, r.why);
    }
    // The earlier version's record: its stage is not trusted.
    const std::optional<DatabaseRecord> sizes =
        decodeDatabaseRecord("ZARN 77 database record\n5 13 0.mod\n3 20 0.ver\n5 90 10.des\n", why);
    ASSERT_TRUE(sizes) << why;
    EXPECT_EQ(sizes->at("0.mod"), (RecordedDatabaseFile{1, 1, 13, std::nullopt}));
    EXPECT_EQ(sizes->at("0.ver"), (RecordedDatabaseFile{1, 2, 20, std::nullopt}));
    EXPECT_EQ(sizes->at("10.des"), (RecordedDatabaseFile{3, 3, 90, std::nullopt}));
}

// A database of the earlier version, whose record has sizes and no
// checksums, resumes as far as the sizes prove: a file of another size, or
// one the record does not list, runs its stage again.
TEST_F(ResumeTest, ARecordOfTheEarlierVersionVouchesForSizesAlone) {
    const std::string db = dir.file("db");
    test::writeText(db + "/0.mod", "declarations\n");
    test::writeText(db + "/10.des", "descriptions\n");
    test::writeText(db + "/stages.zarn", "ZARN 77 database record\n3 13 0.mod\n1 0 0.src\n3 13 10.des\n");
    std::string messages;
    EXPECT_EQ(resumePoint("3\n"), 3);
    test::writeText(db + "/0.mod", "DECLARATIONS\n");  // what its size cannot tell
    EXPECT_EQ(resumePoint("3\n"), 3);
    test::writeText(db + "/10.des", "");
    EXPECT_EQ(resumePoint("3\n", &messages), 2);
    EXPECT_EQ(messages.substr(0, messages.find('\n')), "3140 : **Warning** Database file " + db +
                                                           "/10.des is empty: processing starts again from zarn.pan");
    test::writeText(db + "/10.des", "descriptions\n");
    test::writeText(db + "/10.ins", "statements\n");
    EXPECT_EQ(resumePoint("3\n", &messages), 0);
    EXPECT_EQ(messages, "3140 : **Warning** Database file " + db +
                            "/10.ins is not listed in the database record: processing starts again from zarn.san\n");
}

// What fails while a stage is recorded is named: the record at a full
// disk, the database whose files could not be made durable, the stage file.
TEST_F(ResumeTest, ARecordThatCannotBeWrittenIsNamed) {
    const std::string db = dir.file("db");
    const struct {
        OsCall call;
        int nth;
        std::string failed;
    } rows[] = {
        {OsCall::write, 1, db + "/stages.zarn"},
        {OsCall::syncfs, 1, db},
        {OsCall::rename, 2, db + "/stage"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.failed);
        os_fail_nth(row.call, row.nth, ENOSPC);
        EXPECT_EXIT(writeStageFile(state, 4), testing::ExitedWithCode(250),
                    "2131 : \\*\\*Error\\*\\* Can't write file: " + row.failed + ", errno=28\n");
        os_fail_clear();
        std::string failed;
        os_fail_nth(row.call, row.nth, ENOSPC);
        EXPECT_FALSE(recordCompletedStages(db, 4, failed));
        os_fail_clear();
        EXPECT_EQ(failed, row.failed);
    }
}

TEST(DirectoriesTest, ProjectListAndStageFile) {
    TempDir dir;
    DriverState state;
    state.options.databaseDir = dir.file("db/");
    fs::create_directories(dir.file("db"));
    test::writeText(dir.file("src/a.f"), "");
    fs::create_symlink(dir.file("src"), dir.file("link"));
    state.commandLineFiles = {dir.file("link/a.f")};
    state.xzpFiles = {dir.file("src/../src/a.f")};
    writeProjectList(state, projectListText(state));
    EXPECT_EQ(test::readText(dir.file("db/project.prj")), dir.file("src/a.f\n") + dir.file("src/a.f\n"));
    writeStageFile(state, 6);
    EXPECT_EQ(test::readText(dir.file("db/stage")), "6\n");

    state.xzpFiles = {dir.file("src/unknown.f")};
    EXPECT_EXIT(projectListText(state), testing::ExitedWithCode(250),
                "2103 : \\*\\*Error\\*\\* Unable to open file: .*/src/unknown\\.f\n");
}

}  // namespace
}  // namespace zarn
