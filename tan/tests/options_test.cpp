// The scheduler's options and machine profile: the two passes of the
// command line, the clock rate and cost rows of fun.std and fun.usr, the
// I/O check of the DYNAMIC model, and the requests and faults that end the
// program with their statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "formats/syntax/ins_record.h"
#include "tan/io_check.h"
#include "testing/child.h"
#include "testing/temp_dir.h"
#include "tan/options.h"
#include "tan/run.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace zarn::tan {
namespace {

// The installed Generic/f77's cost of starting the parallel job, in ticks:
// a base and a cost per node.
constexpr double kInstalledJobStart = 2.3e9;
constexpr double kInstalledJobStartPerNode = 3.8e8;

using test::runChild;

class Options : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        setenv("ZARN", ZARN_TREE_DIR, 1);
        // The profile of fun.std when no -FS names one.
        setenv("ZARN_DBASE_ENTRY", "Generic/f77", 1);
        run.messageModule = 5;
        AppErr_register();
        Env_setProgramName("zarn.tan");
        prog = Prog_new();
    }
    void TearDown() override {
        Prog_del(prog);
    }
    void parse(std::vector<std::string> words) {
        words.insert(words.begin(), "zarn.tan");
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        Env_parseOptions(prog, static_cast<int>(argv.size()), argv.data());
    }
    // The rows of the current Env as "start:init:perByte" texts.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        const Lst* lst = env->NetDif.get();
        for (LstElem* e = lst->len ? lst->last->next : nullptr; e; e = e == lst->last ? nullptr : e->next) {
            const auto* r = static_cast<const NetDif*>(e->data);
            char text[80];
            std::snprintf(text, sizeof text, "%d:%g:%g", r->START_SIZE, r->SEND_INIT_TIME, r->SEND_CONST);
            out.push_back(text);
        }
        return out;
    }

    test::TempDir dir;
    ModelRun run{tan::Env_new()};
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
};

TEST_F(Options, BothPassesFillTheEnvAndTheProject) {
    parse({"&/db/project.prj", "-mfoo/", "-tgout", "-np4", "-npm8", "-lse", "-lre", "-ls", "-1src", "-2sf", "-ps2",
           "-ds-", "-rpdt5", "-td4", "-fs", "-swap", "-an", "-pioef", "not-an-option", "-zzz"});
    EXPECT_STREQ(Str_s(&prog->prj->name), "project.prj");
    EXPECT_STREQ(Str_s(&env->tmpDir), "foo/");
    EXPECT_STREQ(Str_s(&env->tgDir), "out");
    EXPECT_STREQ(Str_s(&env->src), "foo/0.src");
    EXPECT_EQ(env->numProcs, 4);
    EXPECT_EQ(env->maxNumProcs, 8);
    EXPECT_TRUE(Env_isSwt(EnvSwt_ls));
    EXPECT_FALSE(Env_isSwt(EnvSwt_lsExtended)) << "the last of -lse and -ls wins";
    EXPECT_TRUE(Env_isSwt(EnvSwt_lr) && Env_isSwt(EnvSwt_lrExtended));
    EXPECT_EQ(env->oriFgc, EnvModel_flow);
    EXPECT_EQ(env->fgc, EnvModel_flow);
    EXPECT_EQ(env->maxPackSize, 2048);
    EXPECT_FALSE(Env_isSwt(EnvSwt_ds));
    EXPECT_FALSE(Env_isSwt(EnvSwt_rpdt)) << "-rpdt without -tm is dropped";
    EXPECT_EQ(env->numDataTransReps, 0);
    EXPECT_EQ(Dtype_length(doublePrecision), 4);
    EXPECT_TRUE(Env_isSwt(EnvSwt_fs) && Env_isSwt(EnvSwt_swap) && Env_isSwt(EnvSwt_an));
    EXPECT_TRUE(Env_isSwt(EnvSwt_pio) && Env_isSwt(EnvSwt_pioFrame));
    EXPECT_FALSE(Env_isSwt(EnvSwt_pioNotExtended));
    EXPECT_EQ(dava_use, 1) << "virtual files stay on without -f";
}

TEST_F(Options, PacketSizesAreWholeDoublePrecisionValues) {
    struct Case {
        std::vector<std::string> words;
        std::int32_t size;
    };
    const Case cases[] = {{{"-np2"}, 4072}, {{"-np2", "-ps0"}, 8}, {{"-np2", "-ps2"}, 2048}, {{"-np2", "-td0"}, 4068}};
    for (const Case& c : cases) {
        env->maxPackSize = 4068;
        Dtype_lengths() = Dtype_initialLengths();
        parse(c.words);
        EXPECT_EQ(env->maxPackSize, c.size) << c.words.back();
    }
}

TEST_F(Options, TheProfileGivesTheClockAndTheRowsAndFunUsrWins) {
    parse({"-f", "-np2", "-FS" + std::string(ZARN_TREE_DIR) + "/fun.std/Generic/f77"});
    EXPECT_EQ(env->TICKS_PER_SECOND, 1e10);
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:6500:5.3", "4096:45300:4.14", "65536:30000:5.6"}));
    EXPECT_EQ(env->jobStartTime, kInstalledJobStart);
    EXPECT_EQ(env->jobStartPerNode, kInstalledJobStartPerNode);
    EXPECT_EQ(dava_use, 0);

    // A user profile: a row of a start size fun.std has replaces it, an
    // entry without its third field ends its line.
    dir.write("fun.usr",
              "# the user's measurements\n"
              "  $TICKS_PER_SECOND:2000\n"
              "$NET2:0:1.5e-4:1.0e-6;1024:2e-4:8e-7\n"
              "$NET1:4096:7\n"
              "$JOB_START: 0\n");
    NetDifLst_clean(env->NetDif.get());
    parse({"-np2", "-FS" + std::string(ZARN_TREE_DIR) + "/fun.std/Generic/f77", "-FU" + dir.file("fun.usr")});
    EXPECT_EQ(env->TICKS_PER_SECOND, 2000);
    EXPECT_EQ(env->jobStartTime, 0);
    EXPECT_EQ(env->jobStartPerNode, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:0.00015:1e-06", "1024:0.0002:8e-07", "4096:45300:4.14",
                                                "65536:30000:5.6"}));
}

TEST_F(Options, AProfileWithoutAClockRateIsWarnedAbout) {
    dir.write("prof", "$NET1:0:100:2;\n");
    auto run = runChild([&] { readProfile(dir.file("prof")); });
    EXPECT_TRUE(run.returned);
    EXPECT_NE(run.err.find("3529 : **Warning**: Incorrect format of file fun.std"), std::string::npos) << run.err;
    readProfile(dir.file("prof"));
    EXPECT_EQ(env->TICKS_PER_SECOND, Env_defaultTicksPerSecond());
}

// A start cost that is no number of ticks, or no base and cost per node,
// is the profile's fault: said, and taken as none, so the schedule is the
// one without the key. One number is a base alone.
TEST_F(Options, AJobStartCostThatIsNoNumberOfTicksIsWarnedAboutAndIgnored) {
    for (const char* value : {"-5", "fast", "3e9x", "", "inf", "1e9:-1", "1e9:x", "1e9:", ":5e7", "1e9:5e7:1"}) {
        SCOPED_TRACE(value);
        dir.write("prof", std::string("$TICKS_PER_SECOND:1000\n$JOB_START:") + value + "\n");
        auto run = runChild([&] { readProfile(dir.file("prof")); });
        EXPECT_TRUE(run.returned);
        EXPECT_NE(run.err.find("3529 : **Warning**: Incorrect format of file fun.std"), std::string::npos) << run.err;
        env->jobStartTime = 7;
        env->jobStartPerNode = 7;
        readProfile(dir.file("prof"));
        EXPECT_EQ(env->jobStartTime, 0);
        EXPECT_EQ(env->jobStartPerNode, 0);
    }
    dir.write("prof", "$TICKS_PER_SECOND:1000\n$JOB_START:1.8e9: 3e8\n");
    readProfile(dir.file("prof"));
    EXPECT_EQ(env->jobStartTime, 1.8e9);
    EXPECT_EQ(env->jobStartPerNode, 3e8);
    dir.write("prof", "$TICKS_PER_SECOND:1000\n$JOB_START:2.5e9\n");
    readProfile(dir.file("prof"));
    EXPECT_EQ(env->jobStartTime, 2.5e9);
    EXPECT_EQ(env->jobStartPerNode, 0);
}

// A module of two locals whose local 1 is an array of unknown size, with
// three statements: an assignment, an I/O statement writing local 0 and an
// I/O statement under a logical IF writing local 1; a pragma record between
// them has no rows in .io.
void writeIoFixture(test::TempDir& dir) {
    ByteWriter ins, io;
    auto record = [&](std::int32_t oriStart, std::int32_t type, std::uint8_t modified) {
        InsRecord r;
        r.oriStart = r.start = oriStart;
        r.type = type;
        encodeInsRecord(ins, r);
        if (Ins_hasUsageRows(type)) {
            io.u8(0);
            io.u8(modified);
        }
    };
    record(3, typeAssignment, 0x10);
    record(4, typeIo, 0x10);  // local 0 is bit nvg + 0 = 4
    record(5, kFirstPragmaType + 5, 0);
    record(6, kLogicalIfType + typeIo, 0x20);  // local 1
    dir.write("2.ins", ins.data());
    dir.write("2.io", io.data());
}

// The I/O check in each model asked for: with the choice left to the
// scheduler each such statement is reported and FLOW is forced; with
// DYNAMIC asked for the message tells the user to ask for FLOW; with FLOW
// asked for no file is opened.
TEST_F(Options, AnIoStatementWritingAnArrayOfUnknownSizeForcesFlow) {
    writeIoFixture(dir);
    struct Case {
        std::int32_t model;
        const char* message;
    };
    const Case cases[] = {
        {EnvModel_auto, "2537 : **Error**: io.f (6): IO statement uses OUT array of unknown size. Sorry, ZARN "
                        "can't parallelize this program in DYNAMIC schema.\n"},
        {EnvModel_dynamic, "1538 : **Error**: io.f (6): IO statement uses OUT array of unknown size. Sorry, ZARN "
                           "can't parallelize this program in DYNAMIC schema. Please, use FLOW schema.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        auto child = runChild([&] {
            Err_notExit = 1;
            env->oriFgc = c.model;
            Str_as_s(&env->tmpDir, dir.path().c_str());
            prog->nvg = 4;
            File* file = File_new(0);
            Str_as_s(&file->name, "io.f");
            FileLst_app(prog->prj->files.get(), file);
            Mod* mod = Mod_new(2);
            mod->nvl = 2;
            Vec_set(&mod->isAstDeclArr, 1);
            ModLst_app(prog->mods.get(), mod);
            Env_checkIoArrays(prog);
            std::printf("oriFgc=%d", env->oriFgc);
        });
        EXPECT_EQ(child.out, "oriFgc=2");
        EXPECT_EQ(child.err, c.message);
    }
}

TEST_F(Options, UnderFlowTheIoCheckOpensNothing) {
    env->oriFgc = EnvModel_flow;
    Str_as_s(&env->tmpDir, dir.path().c_str());
    ModLst_app(prog->mods.get(), Mod_new(2));  // its files do not exist
    auto child = runChild([&] { Env_checkIoArrays(prog); });
    EXPECT_EQ(child.err, "");
    EXPECT_EQ(env->oriFgc, EnvModel_flow);
}

// The whole program on requests and faults: its output and exit status.
TEST(Program, RequestsAndFaultsEndWithTheirStatuses) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        bool unsetZarn;
        int status;
        const char* stream;  // "out" or "err"
        const char* text;
    };
    const Case cases[] = {
        {"banner", {}, false, 0, "err", "zarn.tan version 1.04.21 (01/30/1999,17:53)\n"},
        {"about", {"-about"}, false, 0, "err", "        FACILITY: Tasks scheduler.\n"},
        {"usage", {"-?"}, false, 0, "out", "    -fs       = fast scheduling\n"},
        {"messages", {"-MessageList"}, false, 0, "out", "\n1530 : Environment variable 'ZARN' is not set.\n"},
        {"no ZARN", {"-np4"}, true, -6, "err", "1530 : **Error**: Environment variable 'ZARN' is not set\n"},
        {"one processor", {"-np1"}, false, -6, "err", "1531 : **Error**: Number of processors insufficient"},
        {"no processor count", {"-m/nowhere"}, false, -6, "err", "1531 : **Error**"},
        {"unknown database", {"-np4", "-f", "-m/nowhere/"}, false, -6, "err", "Unable to open file /nowhere/0.fn"},
    };
    for (const Case& c : cases) {
        auto run = runChild([&] {
            dava_use = 0;
            setenv("ZARN_DBASE_ENTRY", "Generic/f77", 1);
            if (c.unsetZarn) unsetenv("ZARN");
            else setenv("ZARN", ZARN_TREE_DIR, 1);
            std::vector<std::string> words = c.words;
            words.insert(words.begin(), "zarn.tan");
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            normalExitWithCode(runScheduler(static_cast<int>(argv.size()), argv.data()));
        });
        EXPECT_TRUE(run.exited) << c.what;
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        const std::string& stream = std::string(c.stream) == "out" ? run.out : run.err;
        EXPECT_NE(stream.find(c.text), std::string::npos) << c.what << ":\n" << stream;
    }
}

}  // namespace
}  // namespace zarn::tan
