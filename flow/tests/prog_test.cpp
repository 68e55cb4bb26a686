// The program record, the statement table with its swap file, and the model
// file: a model saved by one process and loaded by another, its failures,
// and the call-graph relations of large graphs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "flow_test_support.h"
#include "model_fixture.h"
#include "testing/files.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"

namespace zarn {
namespace {

using test::runChild;

class Model : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        Str_as_s(&env->tmpDir, dir.path().c_str());
        AppErr_register();
    }
    void TearDown() override {
    }

    // Loads the model in a process of its own, failures reported and
    // returned: what Prog_load answered on its output, the messages on its
    // error stream.
    static test::ChildRun loadAlone() {
        return runChild([] {
            Err_notExit = 1;
            Prog* prog = Prog_new();
            std::printf("%d", Prog_load(prog));
            Prog_del(prog);
        });
    }

    std::size_t swapFiles() const {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (Tmp_isTemporaryOf(entry.path().filename().string(), "$$cflow$$.swap")) ++n;
        return n;
    }

    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    FlowTemp dir;
};

TEST_F(Model, StatementsArePinnedAndReleased) {
    Prog* prog = buildSampleModel(dir.path());
    Stat* a = Prog_newStat(prog, 2, nullptr, nullptr);
    Stat* b = Prog_getStat(prog, 2);
    EXPECT_EQ(a, b) << "the existing statement, pinned a second time";
    EXPECT_EQ(prog->stups[2].busy, 2u);
    Prog_releaseStat(prog, a);
    Prog_releaseStat(prog, b);
    Prog_releaseStat(prog, b);
    EXPECT_EQ(prog->stups[2].busy, 0u) << "releasing an unpinned statement leaves it at 0";
    EXPECT_EQ(a->ins, static_cast<Ins*>(Node_find(Ins_key(2), prog->mainMod))) << "its instruction is kept";
    Prog_releaseStat(prog, nullptr);

    // An iterator over a range without statements is exhausted at once; one
    // over a module never yields another module's statement.
    StatI* none = StatI_new(14, 20, prog);
    EXPECT_FALSE(StatI_cont(none));
    StatI_del(none);
    StatI* sub = StatI_new_mod(Prog_mod(prog, 3), prog);
    std::vector<std::int32_t> lines;
    while (StatI_cont(sub)) {
        Stat* s = StatI_tnext(sub, prog);
        EXPECT_EQ(s->mod, Prog_mod(prog, 3));
        lines.push_back(s->start);
        Prog_releaseStat(prog, s);
    }
    StatI_del(sub);
    EXPECT_EQ(lines, (std::vector<std::int32_t>{12, 13}));

    // Lines without a statement take their place from 0.ds.
    EXPECT_EQ(Prog_oriLine(prog, 15), 5);
    EXPECT_STREQ(Str_s(&Prog_fileOfLine(prog, 15)->name), "sub.f");
    EXPECT_EQ(Prog_oriLine(prog, 12), 2) << "a statement's own line";
    EXPECT_EQ(Prog_modOfLine(prog, 14), Prog_mod(prog, 3));
    EXPECT_EQ(Prog_modOfLine(prog, 3), Prog_mod(prog, 2));
    Prog_del(prog);
    Prog_del(nullptr);
}

TEST_F(Model, LookUps) {
    Prog* prog = buildSampleModel(dir.path());
    EXPECT_EQ(Prog_findGname(prog, "MAIN"), nullptr) << "the main program is *main";
    EXPECT_EQ(Prog_findGname(prog, "SUB"), Prog_gname(prog, 3));
    EXPECT_EQ(Prog_modByName(prog, "Sub"), Prog_mod(prog, 3));
    EXPECT_EQ(Prog_modByName(prog, nullptr), nullptr);
    EXPECT_EQ(Prog_comNum(prog, 5), 4);
    EXPECT_EQ(Prog_comNum(prog, 4), 4);
    EXPECT_EQ(Prog_evalMemory(prog), 8 + 400);
    auto run = runChild([&] { Prog_comNum(prog, 2); });
    EXPECT_NE(run.err.find("Internal: source/prog ("), std::string::npos);
    EXPECT_NE(run.err.find("Fals"), std::string::npos);
    Prog_del(prog);
}

TEST_F(Model, LevelsAndInstructionsAskTheirStatements) {
    Prog* prog = buildSampleModel(dir.path());
    Lev* top = LevLst_memInPos(prog->mainMod->levs.get(), 1);
    Lev* sub = LevLst_memInPos(Prog_mod(prog, 3)->levs.get(), 1);
    EXPECT_EQ(Lev_numReps(top, prog), 1) << "the first statement with a count";
    EXPECT_EQ(Lev_numReps(sub, prog), 0) << "none has one";
    EXPECT_EQ(Ins_mod(InsLst_memInPos(sub->inss.get(), 1), prog), Prog_mod(prog, 3));
    EXPECT_EQ(prog->stups[2].busy, 0u) << "every statement asked is released";
    Prog_del(prog);
}

TEST_F(Model, WithoutSwapNoSwapFileIsMade) {
    Prog_setMemLimit(1);
    Prog* prog = buildSampleModel(dir.path());
    EXPECT_EQ(prog->memStats.size(), 8u);
    EXPECT_EQ(swapFiles(), 0u);
    Prog_del(prog);
}

// A model of `count` statements on lines 1..count, of one module whose
// lines are 1..modLast (the longest module, which sets the size of a swap
// batch).
Prog* manyStatements(const std::string& dir, std::int32_t count, std::int32_t modLast) {
    std::int32_t last = std::max(count, modLast);
    writeSourceLines(dir, last, last);
    Prog* prog = Prog_new();
    addSampleFiles(prog);
    Mod* mod = Mod_new_a(2, 1, modLast);
    ModLst_app(prog->mods.get(), mod);
    prog->firstLine = 1;
    prog->lastLine = last;
    Prog_newStatTable(prog);
    for (std::int32_t line = 1; line <= count; ++line) {
        Stat* s = Prog_newStat(prog, line, nullptr, mod);
        s->oriStart = line;
        Prog_releaseStat(prog, s);
    }
    return prog;
}

TEST_F(Model, ASwapOutDropsABatchOfTheOldestUnpinned) {
    Env_setSwt(EnvSwt_swap);
    Prog_setMemLimit(1u << 30);
    Prog* prog = manyStatements(dir.path(), 10, 100);
    Stat* pinned = Prog_getStat(prog, 2);
    // The limit falls to 10 or less: with a module of 100 lines the batch is
    // half of what is held.
    Prog_setMemLimit(12u * Stat_avgStorage(nullptr) * 10u);
    ASSERT_EQ(Prog_maxStatsInMem(prog), 10u);
    Prog_swapOut(prog);
    std::vector<std::int32_t> held;
    for (Stat* s : prog->memStats) held.push_back(s->start);
    EXPECT_EQ(held, (std::vector<std::int32_t>{2, 7, 8, 9, 10}));
    EXPECT_EQ(swapFiles(), 1u);
    EXPECT_EQ(prog->stups[1].flags, StupState_inited) << "swapped out, written once";
    EXPECT_GT(prog->stups[1].pos, 0);
    Prog_releaseStat(prog, pinned);
    Prog_del(prog);
}

TEST_F(Model, SwappedStatementsAreWrittenOnlyWhenChanged) {
    Env_setSwt(EnvSwt_swap);
    Prog_setMemLimit(1u << 30);
    Prog* prog = manyStatements(dir.path(), 10, 3);
    // With no room at all every unpinned statement goes out.
    Prog_setMemLimit(0);
    Prog_swapOut(prog);
    EXPECT_TRUE(prog->memStats.empty());
    const auto swapSize = [&] {
        nfflush(prog->swap->fptr);
        return std::filesystem::file_size(prog->swapPath);
    };
    auto size = swapSize();

    // Read back unchanged, a statement is dropped at its next swap-out
    // without a write; changed with a form of the same length, it is written
    // over its old copy; grown, it goes to the end of the file.
    Stat* unchanged = Prog_getStat(prog, 1);
    EXPECT_EQ(unchanged->oriStart, 1);
    EXPECT_EQ(unchanged->mod, Prog_mod(prog, 2));
    EXPECT_EQ(unchanged->file, Prog_file(prog, 0));
    Stat* changed = Prog_getStat(prog, 3);
    changed->lab1 = 77;
    Prog_chgStat(prog, changed);
    std::int64_t oldPos = prog->stups[3].pos;
    Prog_releaseStat(prog, unchanged);
    Prog_releaseStat(prog, changed);
    Prog_swapOut(prog);
    EXPECT_TRUE(prog->memStats.empty());
    EXPECT_EQ(prog->stups[3].pos, oldPos);
    EXPECT_EQ(swapSize(), size);

    Stat* grown = Prog_getStat(prog, 3);
    EXPECT_EQ(grown->lab1, 77);
    grown->dol.reset(Dol_new());
    Prog_chgStat(prog, grown);
    Prog_releaseStat(prog, grown);
    Prog_releaseStat(prog, Prog_getStat(prog, 5));  // a batch is at least two
    Prog_swapOut(prog);
    EXPECT_TRUE(prog->memStats.empty());
    EXPECT_EQ(prog->stups[3].pos, static_cast<std::int64_t>(size)) << "appended; the old copy is abandoned";
    EXPECT_GT(swapSize(), size);
    Stat* back = Prog_getStat(prog, 3);
    EXPECT_TRUE(back->dol);
    Prog_releaseStat(prog, back);

    std::string swapPath = prog->swapPath;
    EXPECT_NE(swapPath.find(std::to_string(getpid())), std::string::npos) << "one swap file per process";
    // Left by a killed stage, the driver must know it for a temporary.
    EXPECT_TRUE(Tmp_isTemporaryName(std::filesystem::path(swapPath).filename().string())) << swapPath;
    Prog_del(prog);
    EXPECT_FALSE(std::filesystem::exists(swapPath));
}

TEST_F(Model, SwappingUnderATinyBudgetChangesNothingVisible) {
    Prog* plain = buildSampleModel(dir.path());
    std::string expected = dumpOf(plain);
    Prog_del(plain);
    Env_setSwt(EnvSwt_swap);
    Prog_setMemLimit(1);  // every new or read-back statement sends others out
    Prog* swapped = buildSampleModel(dir.path());
    EXPECT_LE(swapped->memStats.size(), 2u);
    EXPECT_EQ(withoutStorage(dumpOf(swapped)), withoutStorage(expected));
    // Saved while swapping and loaded back while swapping.
    ASSERT_EQ(Prog_save(swapped), 1);
    dir.write("$$maxGain_cflow$$.fls", std::string(8, '\0'));
    Prog_del(swapped);
    Prog* loaded = Prog_new();
    ASSERT_EQ(Prog_load(loaded), 1);
    EXPECT_EQ(withoutStorage(dumpOf(loaded)), withoutStorage(expected));
    Prog_del(loaded);
}

TEST_F(Model, EverythingPinnedIsAnInternalError) {
    Env_setSwt(EnvSwt_swap);
    Prog_setMemLimit(1u << 30);
    Prog* prog = manyStatements(dir.path(), 4, 10);
    auto run = runChild([&] {
        for (std::int32_t line = 1; line <= 4; ++line) Prog_getStat(prog, line);
        Prog_setMemLimit(1);
        Prog_newStat(prog, 5, nullptr, Prog_mod(prog, 2));
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_NE(run.err.find("every statement in memory is pinned"), std::string::npos);
    Prog_del(prog);
}

TEST_F(Model, SavedByOneProcessLoadedByAnother) {
    // The saving program has its own options; the loader takes over only
    // the execution model, the time unit, the cost rows and the type lengths.
    auto saved = runChild([&] {
        env->fgc = EnvModel_flow;
        env->numProcs = 16;
        env->TICKS_PER_SECOND = 3e8;
        NetDif row;
        row.START_SIZE = 64;
        row.SEND_INIT_TIME = 5;
        row.SEND_CONST = 0.25;
        Env_addNetDif(env, &row);
        Dtype_lengths()[realDtype] = 8;
        Prog* prog = buildSampleModel(dir.path());
        if (!Prog_save(prog)) _exit(3);
        Env_setSwt(EnvSwt_draft);
        prog->gain = 300;  // the draft pass finds more
        if (!Prog_save(prog)) _exit(3);
        prog->gain = 250;
        std::fputs(dumpOf(prog).c_str(), stdout);
        Prog_del(prog);
    });
    ASSERT_TRUE(saved.returned) << saved.err;
    EXPECT_TRUE(dir.exists("$$cflow$$.fls"));
    EXPECT_TRUE(dir.exists("$$draft_cflow$$.fls"));

    env->numProcs = 4;
    Prog* loaded = Prog_new();
    ASSERT_EQ(Prog_load(loaded), 1);
    EXPECT_EQ(loaded->maxGain, 300);
    loaded->maxGain = 0;  // not in the saver's dump
    EXPECT_EQ(dumpOf(loaded), saved.out);
    EXPECT_EQ(env->fgc, EnvModel_flow);
    EXPECT_EQ(env->TICKS_PER_SECOND, 3e8);
    ASSERT_EQ(env->NetDif->len, 1u);
    EXPECT_EQ(NetDifLst_memInPos(env->NetDif.get(), 1)->START_SIZE, 64);
    EXPECT_EQ(Dtype_length(realDtype), 8);
    EXPECT_EQ(env->numProcs, 4) << "the loader's own option";
    // Relinked in this process: the statement's module and instruction, the
    // call lists and the module of each global name.
    Stat* call = Prog_getStat(loaded, 8);
    EXPECT_EQ(call->mod, loaded->mainMod);
    ASSERT_TRUE(call->ins && call->ins->calls);
    EXPECT_EQ(ModLst_memInPos(call->ins->calls.get(), 1), Prog_mod(loaded, 3));
    Prog_releaseStat(loaded, call);
    EXPECT_EQ(Prog_gname(loaded, 3)->mod, Prog_mod(loaded, 3));
    Prog_del(loaded);
}

TEST_F(Model, DraftSavesLeaveTheNormalModelAlone) {
    Prog* prog = buildSampleModel(dir.path());
    Env_setSwt(EnvSwt_draft);
    ASSERT_EQ(Prog_save(prog), 1);
    EXPECT_FALSE(dir.exists("$$cflow$$.fls"));
    EXPECT_TRUE(dir.exists("$$draft_cflow$$.fls"));
    EXPECT_EQ(dir.read("$$maxGain_cflow$$.fls").size(), 8u);
    Env_unsetSwt(EnvSwt_draft);
    ASSERT_EQ(Prog_save(prog), 1);
    std::string normal = dir.read("$$cflow$$.fls");
    // A save that fails half-way leaves the old model whole, and no
    // temporary file behind.
    auto failed = runChild([&] {
        Err_notExit = 1;
        prog->gain = 999;
        os_fail_nth(OsCall::fwrite, 3, EIO, true);
        std::printf("%d", Prog_save(prog));
    });
    EXPECT_EQ(failed.out, "0");
    EXPECT_NE(failed.err.find("Unable to write file"), std::string::npos);
    EXPECT_EQ(dir.read("$$cflow$$.fls"), normal);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) (void)entry, ++files;
    EXPECT_EQ(files, 4u) << "0.ds and the three model files";
    Prog_del(prog);
}

// The model is written through the file layer's one writer: a full disk, a
// failed sync or rename, or a kill at any point of a save leaves the old
// model whole with at most a temporary the driver knows beside it, and the
// next save succeeds. A link planted at a temporary's name is never
// written through.
TEST_F(Model, ASaveCutShortLeavesTheOldModelWhole) {
    namespace fs = std::filesystem;
    Prog* prog = buildSampleModel(dir.path());
    ASSERT_EQ(Prog_save(prog), 1);
    const std::string model = "$$cflow$$.fls";
    const std::string old = dir.read(model);
    const auto names = [&] {
        std::set<std::string> held;
        for (const auto& entry : fs::directory_iterator(dir.path())) held.insert(entry.path().filename().string());
        return held;
    };
    const std::set<std::string> before = names();
    struct Failure {
        const char* what;
        OsCall call;
        int error;
    };
    const Failure failures[] = {
        {"a full disk", OsCall::write, ENOSPC},
        {"no room for the new file", OsCall::mkstemp, ENOSPC},
        {"a failed sync", OsCall::fsync, EIO},
        {"a failed rename", OsCall::rename, EIO},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        const auto failed = runChild([&] {
            Err_notExit = 1;
            prog->gain = 999;
            os_fail_nth(f.call, 1, f.error);
            std::printf("%d", Prog_save(prog));
        });
        EXPECT_EQ(failed.out, "0") << failed.err;
        EXPECT_NE(failed.err.find(std::strerror(f.error)), std::string::npos) << failed.err;
        EXPECT_EQ(dir.read(model), old);
        EXPECT_EQ(names(), before);
    }
    for (const OsCall pauseAt : {OsCall::write, OsCall::fsync, OsCall::rename}) {
        SCOPED_TRACE(static_cast<int>(pauseAt));
        const bool killed = test::killedWhenStopped(
            [&] {
                prog->gain = 999;
                os_pause_nth(pauseAt, 1);
                (void)Prog_save(prog);
            },
            [&] { EXPECT_EQ(dir.read(model), old) << "while the writer stands"; });
        ASSERT_TRUE(killed) << "the save never reached the pause point";
        EXPECT_EQ(dir.read(model), old);
        for (const std::string& name : names())
            if (!before.contains(name)) {
                EXPECT_TRUE(Tmp_isTemporaryOf(name, model)) << name;
                fs::remove(dir.file(name));
            }
    }
    const std::string precious = dir.file("precious");
    test::writeText(precious, "the user's own\n");
    const auto planted = runChild([&] {
        const std::string guessed = Tmp_name(dir.file(model), std::to_string(static_cast<long>(getpid())));
        if (symlink(precious.c_str(), guessed.c_str()) != 0) _exit(2);
        prog->gain = 998;
        std::printf("%d", Prog_save(prog));
    });
    EXPECT_EQ(planted.out, "1") << planted.err;
    EXPECT_EQ(dir.read("precious"), "the user's own\n");
    prog->gain = 997;
    ASSERT_EQ(Prog_save(prog), 1);
    EXPECT_NE(dir.read(model), old);
    Prog_del(prog);
}

TEST_F(Model, ModelFilesThatCannotBeLoaded) {
    struct Case {
        const char* name;
        std::string content;  // none: no file
        const char* err;
    };
    std::string other = "version 0.99 (01/01/1990,00:00)";
    std::string longer(40, 'v');
    auto strForm = [](const std::string& text) {
        ByteWriter w;
        w.i32(6);
        w.i32(static_cast<std::int32_t>(text.size() + 1));
        w.i32(static_cast<std::int32_t>(text.size()));
        w.bytes(std::string_view(text));
        return bytesOf(w);
    };
    Case cases[] = {
        {"missing", "", "0001 : **Error**: Unable to open database file\n"},
        {"other version", strForm(other),
         "1634 : **Error**: Illegal database. Database is of 'version 0.99 (01/01/1990,00:00)', but ZARN - "
         "'version 1.04.21 (01/30/1999,17:53)'.\n"},
        {"long version", strForm(longer), "1634 : **Error**: Illegal database. \n"},
        {"too short", std::string("\x06\x00", 2), "1634 : **Error**: Illegal database. \n"},
    };
    for (const Case& c : cases) {
        std::remove(dir.file("$$cflow$$.fls").c_str());
        if (!c.content.empty()) dir.write("$$cflow$$.fls", c.content);
        auto run = loadAlone();
        EXPECT_EQ(run.out, "0") << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

// Damage that the stored forms would carry into a count, a size or an
// index: each load ends with the failed read of the model file, coded, and
// nothing more.
TEST_F(Model, DamagedModelFilesAreFailedReads) {
    auto firstMod = [](Prog* prog) { return static_cast<Mod*>(prog->mods->last->next->data); };
    auto localA = [&](Prog* prog) { return Mod_lname(firstMod(prog), 1); };
    struct Case {
        const char* name;
        std::function<void(Prog*)> damage;  // on the model before it is saved
        std::function<void(std::string&)> patch;  // on the saved bytes
    };
    // The project's file list follows the project's stamp and its name.
    auto projectList = [](std::string& bytes) -> std::size_t {
        ByteWriter head;
        head.i32(PrjClass);
        head.i32(StrClass);
        const std::size_t at = bytes.find(bytesOf(head));
        if (at == std::string::npos) return at;
        ByteReader length(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at + 12, 4));
        return at + 16 + static_cast<std::size_t>(length.i32());
    };
    const Case cases[] = {
        {"a list of another stamp", nullptr,
         [&](std::string& bytes) {
             const std::size_t at = projectList(bytes);
             ASSERT_NE(at, std::string::npos);
             ASSERT_EQ(bytes[at], '\x02');
             bytes[at] = '\x04';
         }},
        {"a dimension numbered beyond the array",
         [&](Prog* prog) { static_cast<Dim*>(Arr_e(localA(prog)->dims.get(), 1))->num = 0x7fffffff; }, nullptr},
        {"a dimension numbered 0", [&](Prog* prog) { static_cast<Dim*>(Arr_e(localA(prog)->dims.get(), 1))->num = 0; }, nullptr},
        {"more locals than stored", [&](Prog* prog) { firstMod(prog)->nvl = 0x10000000; }, nullptr},
        {"a negative count of locals", [&](Prog* prog) { firstMod(prog)->nvl = -1; }, nullptr},
        {"a local at another number", [&](Prog* prog) { localA(prog)->num = 7; }, nullptr},
        {"dimensions in an array from another number than 1",
         [&](Prog* prog) {
             Arr* dims = localA(prog)->dims.get();
             dims->array.insert(dims->array.begin(), 1001, nullptr);
             dims->low -= 1001;
         },
         nullptr},
        {"a COMMON block that is no global name",
         [&](Prog* prog) { ComLst_app(firstMod(prog)->coms.get(), Com_new(0x7f000004)); }, nullptr},
        {"a last line beyond the source lines", [](Prog* prog) { prog->lastLine = 21; }, nullptr},
        {"a negative first line", [](Prog* prog) { prog->firstLine = -5; }, nullptr},
        {"a first line after the last", [](Prog* prog) { prog->firstLine = 20; prog->lastLine = 19; }, nullptr},
    };
    const std::string expected = "1018 : **Error**: Unable to read file " + dir.file("$$cflow$$.fls") + "\n";
    for (const Case& c : cases) {
        Prog* prog = buildSampleModel(dir.path());
        if (c.damage) c.damage(prog);
        ASSERT_EQ(Prog_save(prog), 1) << c.name;
        Prog_del(prog);
        dir.write("$$maxGain_cflow$$.fls", std::string(8, '\0'));
        if (c.patch) {
            std::string bytes = dir.read("$$cflow$$.fls");
            c.patch(bytes);
            dir.write("$$cflow$$.fls", bytes);
        }
        auto run = loadAlone();
        EXPECT_EQ(run.out, "0") << c.name;
        EXPECT_EQ(run.err, expected) << c.name;
    }
}

TEST_F(Model, ACalleeStoredTwiceIsCalledOnce) {
    Prog* prog = buildSampleModel(dir.path());
    Lst_app(prog->mainMod->calls.get(), Prog_mod(prog, 3));
    ASSERT_EQ(Prog_save(prog), 1);
    dir.write("$$maxGain_cflow$$.fls", std::string(8, '\0'));
    Prog* loaded = Prog_new();
    ASSERT_EQ(Prog_load(loaded), 1);
    EXPECT_EQ(loaded->mainMod->calls->len, 1u);
    Prog_del(prog);
    Prog_del(loaded);
}

// A lattice of `layers` layers of two modules, each calling both modules of
// the next layer: 2^layers call paths from the top.
Prog* lattice(int layers) {
    Prog* prog = Prog_new();
    std::vector<Mod*> mods;
    for (int i = 0; i < 2 * layers + 1; ++i) {
        Mod* m = Mod_new(i + 2);
        ModLst_app(prog->mods.get(), m);
        mods.push_back(m);
    }
    // Module 2 is the top; layer k holds modules 2k+1 and 2k+2 (indexes).
    for (int k = 0; k < layers; ++k) {
        std::vector<Mod*> callers = k == 0 ? std::vector<Mod*>{mods[0]} : std::vector<Mod*>{mods[2 * k - 1], mods[2 * k]};
        for (Mod* caller : callers)
            for (int j : {2 * k + 1, 2 * k + 2}) Lst_app(caller->calls.get(), mods[static_cast<std::size_t>(j)]);
    }
    prog->mainMod = prog->lpf = mods[0];
    return prog;
}

TEST_F(Model, DeepCallGraphsWithSharedCalleesAreRelatedFast) {
    // 2^200 call paths: a walk over them one by one would never end, so
    // this test finishing at all is the check, with no clock to misjudge a
    // loaded machine.
    const int layers = 200;
    Prog* prog = lattice(layers);
    Prog_markUsed(prog, prog->mainMod);
    Lst* path = Lst_newShallow();
    Prog_mkCallRel(prog, prog->mainMod, path);
    Lst_delShallow(path);
    EXPECT_EQ(Vec_numSet(&prog->isUnusedMod), static_cast<std::uint32_t>(2 * layers + 1));
    Mod* bottom = ModLst_memInPos(prog->mods.get(), prog->mods->len);
    Mod* top = prog->mainMod;
    EXPECT_EQ(Vec_numSet(&bottom->pred), static_cast<std::uint32_t>(2 * layers - 1)) << "all but itself and its twin";
    EXPECT_FALSE(Vec_bit(&bottom->pred, static_cast<std::uint32_t>(bottom->num - 1)));
    EXPECT_EQ(Vec_numSet(&top->foll), static_cast<std::uint32_t>(2 * layers));
    EXPECT_EQ(Vec_numSet(&top->pred), 0u);

    // The same model saved and loaded keeps its call lists.
    prog->firstLine = prog->lastLine = 0;
    ASSERT_EQ(Prog_save(prog), 1);
    dir.write("$$maxGain_cflow$$.fls", std::string(8, '\0'));
    Prog* loaded = Prog_new();
    // Every module needs its global name to be loaded.
    for (std::int32_t n = 0; n < 2 * layers + 3; ++n) GnameArr_addAt(prog->gnames.get(), Gname_new(n, "m"), n);
    ASSERT_EQ(Prog_save(prog), 1);
    ASSERT_EQ(Prog_load(loaded), 1);
    EXPECT_EQ(printed([&] { return Prog_prnCalls(loaded); }), printed([&] { return Prog_prnCalls(prog); }));
    Prog_del(prog);
    Prog_del(loaded);
}

TEST_F(Model, RecursiveCallChainsEnd) {
    Prog* prog = Prog_new();
    Mod* a = Mod_new(2);
    Mod* b = Mod_new(3);
    Mod* c = Mod_new(4);
    for (Mod* m : {a, b, c}) ModLst_app(prog->mods.get(), m);
    Lst_app(a->calls.get(), b);
    Lst_app(b->calls.get(), a);
    Lst_app(b->calls.get(), c);
    Vec_set(&c->joint, 2);
    Lst* path = Lst_newShallow();
    Prog_mkCallRel(prog, a, path);
    Lst_delShallow(path);
    EXPECT_TRUE(Vec_bit(&c->pred, 2) && Vec_bit(&c->pred, 3));
    EXPECT_TRUE(Vec_bit(&a->foll, 4) && Vec_bit(&a->foll, 3));
    EXPECT_TRUE(Vec_bit(&a->pred, 3) && Vec_bit(&a->pred, 2)) << "a reaches itself through b";
    EXPECT_FALSE(Vec_bit(&c->joint, 2));
    Prog_del(prog);
}

}  // namespace
}  // namespace zarn
