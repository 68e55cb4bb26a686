// The real zarn.mak: Makefile goldens of the generator's FLOW and DYNAMIC
// project lists under the exact argument vector the driver builds, and of
// hand-written lists; `make` run on them and the programs run; messages and
// exit statuses; the failing link of a target without a linker, a project
// list of another directory and a missing include directory.
#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

#include "driver/driver.h"
#include "driver/messages.h"
#include "driver/stage_args.h"
#include "core/pipeline_files.h"
#include "nmaker/tests/support.h"
#include "testing/child.h"
#include "testing/run.h"

namespace zarn::nmaker {
namespace {

namespace fs = std::filesystem;
using zarn::test::readText;
using zarn::test::writeText;

const fs::path kData = fs::path(ZARN_SOURCE_DIR) / "nmaker/tests/data";
const std::string kProgram = std::string(ZARN_TREE_DIR) + "/zarn.mak";

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

class NmakerRun : public test::ScratchTest {
protected:
    Outcome run(const std::vector<std::string>& argv, const fs::path& cwd) {
        const fs::path log = dir_ / "run.log";
        Outcome result;
        result.status = zarn::test::runProgram(argv, log.string(), cwd.string());
        result.output = readText(log);
        return result;
    }
    Outcome mak(std::vector<std::string> words, const fs::path& cwd) {
        words.insert(words.begin(), kProgram);
        return run(words, cwd);
    }
    Outcome make(const fs::path& cwd, const std::vector<std::string>& goals = {}) {
        std::vector<std::string> argv = {"/usr/bin/make", "-s"};
        argv.insert(argv.end(), goals.begin(), goals.end());
        return run(argv, cwd);
    }
    // A library of the stand-in runtime routines, built with `compiler`.
    void buildRuntime(const fs::path& into, const std::string& compiler, const char* source) {
        const fs::path work = dir_ / "runtime";
        fs::create_directories(work);
        fs::copy(kData / "runtime", work, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Outcome compiled = run({compiler, "-c", source, "-o", "zarn.o"}, work);
        ASSERT_EQ(compiled.status, 0) << compiled.output;
        ASSERT_EQ(run({"/usr/bin/ar", "rc", (into / "libZARN.a").string(), "zarn.o"}, work).status, 0);
    }
    // The Makefile with the scratch directory written as @DIR@.
    std::string makefile(const fs::path& path) {
        std::string text = readText(path);
        const std::string dir = dir_.string();
        for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "@DIR@");
        return text;
    }
};

DriverState driverState() {
    DriverState state;
    state.installDir = "/inst/";
    return state;
}

// The argument vector the driver starts zarn.mak with for the command line
// `zarn <words>`: its settings read as the driver reads them, from this
// build's installation (the chosen profile's tools.cfg) with no settings file
// of the user's, and given to its own builder.
std::vector<std::string> driversVector(const fs::path& home, std::vector<std::string> words) {
    // The driver reads its input files' names; the sources themselves play no part here.
    writeText(home / "prog.f", "      END\n");
    words.push_back((home / "prog.f").string());
    registerDriverMessages();
    ::setenv("ZARN", ZARN_TREE_DIR, 1);
    ::setenv("HOME", home.c_str(), 1);
    words.insert(words.begin(), "zarn");
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    const DriverState state = readRunSettings(ZARN_TREE_DIR, static_cast<int>(words.size()), argv.data());
    return makefileGenerationArguments(state, kProgram);
}

// FLOW: master.prj and worker.prj as the generator writes them, under the
// default profile (the MPI compilers of this installation).
TEST_F(NmakerRun, FlowListsUnderTheDriversArgumentsBuildMasterAndWorker) {
    const fs::path target = dir_ / "ZARN";
    fs::copy(kData / "flow", target);
    buildRuntime(target, "/usr/bin/gfortran", "zarn_stub.f");
    const std::vector<std::string> argv = driversVector(dir_, {"-2sf"});
    Outcome r = run(argv, dir_);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(makefile(target / "Makefile"), readText(kData / "flow.Makefile"));

    Outcome built = make(target);
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_NE(built.output.find("All targets are up-to-date"), std::string::npos);
    EXPECT_EQ(run({(target / "master").string()}, target).output, " master packet 1\n zarn_exit\n");
    EXPECT_EQ(run({(target / "worker").string()}, target).output, " worker packet 1\n zarn_exit\n");

    // An include file changed: only the objects that read it are made again.
    fs::last_write_time(target / "error.inc", fs::last_write_time(target / "master") + std::chrono::seconds(5));
    Outcome again = run({"/usr/bin/make", "-n"}, target);
    EXPECT_NE(again.output.find("-c mstspr00.f"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("-c support.f"), std::string::npos);
    EXPECT_EQ(again.output.find("-c master00.f"), std::string::npos);
    EXPECT_EQ(again.output.find("-c wrkspr00.f"), std::string::npos);
}

// DYNAMIC: one master.prj, under a PVM profile chosen on the command line
// (its compiler, its link flags, its -D definitions of the PVM directories)
// and a target directory of the user's.
TEST_F(NmakerRun, DynamicListUnderAPvmProfileBuildsOneProgramForEveryNode) {
    const fs::path target = dir_ / "par";
    fs::copy(kData / "dynamic", target);
    buildRuntime(target, "/usr/bin/gfortran", "zarn_stub.f");
    const std::vector<std::string> argv = driversVector(dir_, {"-profile5", "-1sf", "-tg" + target.string()});
    Outcome r = run(argv, dir_);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(makefile(target / "Makefile"), readText(kData / "dynamic.Makefile"));

    Outcome built = make(target);
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(run({(target / "master").string()}, target).output, " master packet 1\n zarn_exit\n");
}

// What the generator writes into Makefile.cfg (its compiler, and with -pvm
// the PVM flags of the link) holds under the driver's arguments when the
// settings do not name them; a setting that is given still wins.
TEST_F(NmakerRun, GeneratorsMakefileCfgHoldsUnlessASettingIsGiven) {
    const fs::path target = dir_ / "ZARN";
    fs::copy(kData / "flow", target);
    writeText(target / "Makefile.cfg",
              "-fc mpif77\n-ff \n-ldf -I$(PVM_ROOT)/include -L$(PVM_ROOT)/lib/$(PVM_ARCH) -lpvm3 -lfpvm3 -lgpvm3\n");
    struct Case {
        const char* name;
        std::function<void(DriverOptions&)> settings;
        std::vector<std::string> lines;  // each a line of the Makefile
    };
    const std::vector<Case> cases = {
        {"nothing given",
         [](DriverOptions& o) { o.fc = o.ff = o.ld = o.ldf = ""; },
         {"FC = mpif77", "FFLAGS = ", "LDFLAGS = -I$(PVM_ROOT)/include -L$(PVM_ROOT)/lib/$(PVM_ARCH) -lpvm3 -lfpvm3 -lgpvm3",
          "\t$(FC) $(TARGET1_OBJS) $(LDFLAGS) -o $(TARGET1)"}},
        {"every setting given",
         [](DriverOptions& o) {
             o.fc = o.ld = "gfortran";
             o.ff = "-O2";
             o.ldf = "-lpvm3";
         },
         {"FC = gfortran", "FFLAGS = -O2", "LDFLAGS = -lpvm3", "\tgfortran $(TARGET1_OBJS) $(LDFLAGS) -o $(TARGET1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverState state = driverState();
        c.settings(state.options);
        Outcome r = run(makefileGenerationArguments(state, kProgram), dir_);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string text = "\n" + readText(target / "Makefile");
        for (const std::string& line : c.lines) EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    }
}

TEST_F(NmakerRun, HandWrittenListsWithDestinationsCommandsLibrariesAndIncludes) {
    const fs::path target = dir_ / "mixed";
    fs::copy(kData / "mixed", target, fs::copy_options::recursive);
    Outcome r = mak({"-p", ".", "-ar:ranlib", "-lib+", "-D", "FOO = 1", "-fc", "gfortran", "-cc", "gcc"}, target);
    ASSERT_EQ(r.status, 0) << r.output;
    // shared.f is in two projects with different flags: both get a rule.
    EXPECT_NE(r.output.find("3731 : **Warning**: files shared.f from " + (target / "tool.prj").string() +
                            " and shared.f from " + (target / "app.prj").string() +
                            " have the same destinations, but different flags"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(makefile(target / "Makefile"), readText(kData / "mixed.Makefile"));

    Outcome built = make(target, {"run"});
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_NE(built.output.find(" app result  42"), std::string::npos) << built.output;
    EXPECT_TRUE(fs::exists(target / "obj/main.o"));
    EXPECT_FALSE(fs::exists(target / "tool"));  // standalone: built only when asked
}

TEST_F(NmakerRun, MessagesAndExitStatuses) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> words;
        int status;
        std::string output;
    };
    const std::string d = dir_.string() + "/case/";
    const std::vector<Case> cases = {
        {"incomplete switch", {}, {"-inc"}, 250, "1723 : **Error**: line options (1): unknown option <-inc>"},
        {"unknown line of Makefile.cfg",
         {{"Makefile.cfg", "# flags\n-bogus\n"}},
         {},
         250,
         "1723 : **Error**: " + d + "Makefile.cfg (2): unknown option <-bogus>"},
        {"missing -cfg file", {}, {"-cfg", "none.cfg"}, 250,
         "none.cfg: No such file or directory\n1017 : **Error**: Unable to open file none.cfg"},
        {"file command before any file",
         {{"a.prj", "\t@-echo start\nx.f\n"}},
         {},
         250,
         "1725 : **Error**: " + d + "a.prj (1): no file the command `\t@-echo start' has to be used"},
        {"group without its end", {{"a.prj", "x.f\n@begin before\ndate\n"}}, {}, 250, "1727 : **Error**: " + d + "a.prj (3): no <tab>@end command"},
        {"standalone with a trailing blank",
         {{"a.prj", "@standalone \n"}},
         {},
         250,
         "1728 : **Error**: " + d + "a.prj (1): illegal command `@standalone '"},
        {"two projects of one target",
         {{"a/x.prj", "x.f\n"}, {"b/x.prj", "y.f\n"}},
         {"-t", "a/x", "-t", "b/x"},
         250,
         "1733 : **Error**: projects " + d + "a/x.prj and " + d + "b/x.prj have the same targets"},
        {"replacing flags in Makefile.cfg",
         {{"Makefile.cfg", "-ff -g\n-ff -O\n-ff+ -w\n"}, {"a.prj", ""}},
         {"-ff", "-O3"},
         0,
         "**Warning** : previous flags <-g>\n              for FORTRAN compiler were changed by new flags\n"
         "              <-O>.\n              To add flags use -ff+ option.\n"},
        {"missing include",
         {{"a.prj", "x.f\n"}, {"x.f", "      INCLUDE 'y.inc'\n      INCLUDE 'none.inc'\n"}, {"y.inc", "\n"}},
         {},
         0,
         "4732 : **Information**: \nFile included from " + d + "a.prj:1,\n              from " + d +
             "x.f:2:\nnone.inc: no such file\n"},
        {"missing include directory",
         {{"a.prj", "x.f\n"}, {"x.f", "      INCLUDE 'y.inc'\n"}, {"y.inc", "\n"}},
         {"-ff", "-Inowhere -I" + d},
         0,
         "3730 : **Warning**: " + d + "nowhere/: no directory, pointed by -I option\n"},
        // Names that make or the shell would take for syntax.
        {"source name with a quote and a semicolon",
         {{"a.prj", "x';touch;'.f\n"}},
         {},
         250,
         "1734 : **Error**: name \"x';touch;'.o\" cannot be written into a Makefile: it holds '''"},
        {"source name with a make function",
         {{"a.prj", "$(shell.f\n"}},
         {},
         250,
         "1734 : **Error**: name \"$(shell.o\" cannot be written into a Makefile: it holds '$'"},
        {"include name with a percent sign",
         {{"a.prj", "x.f\n"}, {"x.f", "      INCLUDE 'y%.inc'\n"}, {"y%.inc", "\n"}},
         {},
         250,
         "1734 : **Error**: name \"y%.inc\" cannot be written into a Makefile: it holds '%'"},
        {"Makefile name with a blank",
         {{"a.prj", "x.f\n"}},
         {"-name", "My Makefile"},
         250,
         "1734 : **Error**: name \"My Makefile\" cannot be written into a Makefile: it holds a blank"},
        {"a Makefile of the user's",
         {{"a.prj", "x.f\n"}, {"x.f", "      END\n"}, {"Makefile", "all:\n\techo mine\n"}},
         {},
         250,
         "1735 : **Error**: " + d + "Makefile was not written by ZARN 77: it is kept, and no Makefile is written"},
        {"usage", {}, {"-ff", "-O", "-h"}, 0, "zarn.mak version 1.04. UNIX\n"},
        {"message list", {}, {"-MessageList"}, 0, "\n3729 : ** Warning ** : option string \"%s\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(d);
        fs::create_directories(d);
        for (const auto& [name, text] : c.files) writeText(d + name, text);
        Outcome r = mak(c.words, d);
        EXPECT_EQ(r.status, c.status) << r.output;
        std::size_t at = r.output.find(c.output);
        EXPECT_NE(at, std::string::npos) << r.output;
        // Each message is given once.
        if (at != std::string::npos) {
            EXPECT_EQ(r.output.find(c.output, at + 1), std::string::npos) << r.output;
        }
        if (c.status == 0 && c.name != std::string("usage") && c.name != std::string("message list")) {
            EXPECT_TRUE(fs::exists(d + "Makefile"));
        }
        for (const auto& [name, text] : c.files) {
            if (name == "Makefile") {
                EXPECT_EQ(readText(d + name), text);  // the user's stays as it was
            }
        }
    }
}

TEST_F(NmakerRun, TargetWithoutALinkerFailsInMake) {
    const fs::path target = dir_ / "nolink";
    writeText(target / "lib.f", "      SUBROUTINE LIBSUB\n      END\n");
    writeText(target / "libsub.a.prj", "lib.f\n");
    writeText(target / "prog.prj", "libsub.a\n");
    ASSERT_EQ(mak({"-p", ".", "-fc", "gfortran"}, target).status, 0);
    Outcome built = make(target);
    EXPECT_NE(built.status, 0);
    EXPECT_NE(built.output.find("** Error **: no linker for prog"), std::string::npos) << built.output;
    EXPECT_EQ(built.output.find("All targets are up-to-date"), std::string::npos) << built.output;

    // With a linker given, the target is linked from what it lists.
    writeText(target / "main.f", "      PROGRAM P\n      CALL LIBSUB\n      END\n");
    writeText(target / "prog.prj", "libsub.a\n");
    ASSERT_EQ(mak({"-p", ".", "-fc", "gfortran", "-ld", "gfortran main.f"}, target).status, 0);
    EXPECT_EQ(make(target).status, 0);
}

TEST_F(NmakerRun, ProjectListOfAnotherDirectoryIsFoundAndBuilt) {
    writeText(dir_ / "src/prog.prj", "main.f\n");
    writeText(dir_ / "src/main.f",
              "      PROGRAM P\n      INCLUDE 'defs.inc'\n      WRITE (*, '(I3)') N\n      END\n");
    writeText(dir_ / "src/defs.inc", "      INTEGER N\n      PARAMETER (N = 7)\n");
    fs::create_directories(dir_ / "build");
    Outcome r = mak({"-p", "build", "-t", "src/prog", "-fc", "gfortran"}, dir_);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string text = readText(dir_ / "build/Makefile");
    EXPECT_NE(text.find("main.o: ../src/main.f ../src/defs.inc\n"), std::string::npos) << text;
    EXPECT_NE(text.find("$(MAKEFILE): ../src/prog.prj\n"), std::string::npos) << text;
    Outcome built = make(dir_ / "build");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(run({(dir_ / "build/prog").string()}, dir_).output, "  7\n");
}

// The Makefile is replaced whole or not at all. A write that fails (past the
// file-size limit, on a full disk) leaves the old Makefile as it was and no
// temporary, and says why with a non-zero status; a writer killed at any
// change it makes leaves the old Makefile or the new one, never a cut one;
// the next run writes it. An empty Makefile, what an earlier zarn.mak that
// wrote in place left when it was stopped before its first byte, is the
// generator's own and is replaced.
TEST_F(NmakerRun, TheMakefileIsReplacedWholeOrNotAtAll) {
    const fs::path d = dir_ / "whole";
    std::string list;
    // Enough sources for a Makefile larger than one page of a small disk.
    for (int k = 0; k < 200; ++k) {
        const std::string name = "source" + std::to_string(k) + ".f";
        writeText(d / name, "      END\n");
        list += name + "\n";
    }
    writeText(d / "a.prj", list);
    const std::vector<std::string> args{"-p", "."};
    ASSERT_EQ(mak(args, d).status, 0);
    const std::string written = readText(d / "Makefile");
    ASSERT_GT(written.size(), 8192u);
    const std::string old = "#" + std::string(72, '-') + "zarn\nall:\n";
    const auto names = [&d] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(d)) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".f")) found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> kept{"Makefile", "a.prj"};

    for (long limit : {0L, 100L, static_cast<long>(written.size()) - 1}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        writeText(d / "Makefile", old);
        zarn::test::Conditions limited;
        limited.fileSizeLimit = limit;
        const auto r = zarn::test::runProgramUnder(kProgram, args, d.string(), limited);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, -6);
        EXPECT_NE(r->err.find((d / "Makefile").string() + ": File too large\n"), std::string::npos) << r->err;
        EXPECT_EQ(readText(d / "Makefile"), old);
        EXPECT_EQ(names(), kept);
    }

    // An empty Makefile is replaced.
    writeText(d / "Makefile", "");
    EXPECT_EQ(mak(args, d).status, 0);
    EXPECT_EQ(readText(d / "Makefile"), written);
    EXPECT_EQ(names(), kept);

    // A full disk under the Makefile's directory.
    const fs::path full = dir_ / "full";
    fs::create_directories(full);
    zarn::test::Conditions small;
    small.smallDisk = full.string();
    small.smallDiskBytes = 4096;
    const auto onFullDisk = zarn::test::runProgramUnder(kProgram, {"-p", full.string(), "-t", "a"}, d.string(), small);
    ASSERT_TRUE(onFullDisk) << "the system refused a private mount namespace with a small file system";
    EXPECT_EQ(onFullDisk->status, -6);
    EXPECT_NE(onFullDisk->err.find(full.string() + "/Makefile: No space left on device\n"), std::string::npos)
        << onFullDisk->err;

    // Killed before each change it makes to the file system.
    writeText(d / "Makefile", old);
    const zarn::test::Conditions traced = zarn::test::tracedConditions({});
    std::vector<long> changes;
    const auto clean = zarn::test::runProgramUnder(kProgram, args, d.string(), traced, &changes);
    ASSERT_TRUE(clean) << "the system refused to let the test trace the program";
    ASSERT_EQ(clean->status, 0) << clean->err;
    ASSERT_GT(changes.size(), 1u);
    for (long moment = 1; moment <= static_cast<long>(changes.size()); ++moment) {
        SCOPED_TRACE("killed before change " + std::to_string(moment));
        writeText(d / "Makefile", old);
        zarn::test::Conditions killing = traced;
        killing.killAtChange = moment;
        const auto killed = zarn::test::runProgramUnder(kProgram, args, d.string(), killing);
        ASSERT_TRUE(killed);
        EXPECT_EQ(killed->status, 1000 + SIGKILL);
        const std::string left = readText(d / "Makefile");
        EXPECT_TRUE(left == old || left == written) << left.size() << " bytes";
        // What the killed writer left beside it is the pipeline's to clear.
        for (const std::string& name : names()) {
            if (name != "Makefile" && name != "a.prj") {
                EXPECT_TRUE(isTargetTemporaryName(name, "Makefile")) << name;
            }
        }
        const Outcome again = mak(args, d);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(readText(d / "Makefile"), written);
    }

}

}  // namespace
}  // namespace zarn::nmaker
