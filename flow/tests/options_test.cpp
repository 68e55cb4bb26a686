// The options record: defaults, the byte-exact stored form, the network
// cost look-ups, profile rows from two files and the usage text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <string>

#include <unistd.h>

#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/options/env_options.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "flow_test_support.h"
#include "formats/syntax/ins_record.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

using test::runChild;

// Checks the options record against bytes, costs and texts worked out by hand. In the storage
// tests strForm and a ByteWriter build the expected bytes while written returns what the code
// really stored. The Options fixture gives every test a fresh run with default options, and the
// cost tests add rows to that run's Env and then ask for times. The parsing tests make their own
// run for each command line, because parsed values stay in the Env.
void strForm(ByteWriter& w, const char* text) {
    std::string s = text;
    // A stored string is the number 6, the length plus one, the length, and the characters without
    // a closing zero: "f77" gives 6, 4, 3 and three bytes.
    w.i32(6);
    w.i32(static_cast<std::int32_t>(s.size() + 1));
    w.i32(static_cast<std::int32_t>(s.size()));
    w.bytes(std::string_view(s));
}

// The file is closed before it is read back, so that everything the callback wrote has reached it.
template <class F>
std::string written(FlowTemp& dir, F&& write) {
    FS* fs = FS_open(dir.file("form").c_str(), "w");
    write(fs);
    FS_close(&fs);
    return dir.read("form");
}

// The order of the members matters: use makes run the current one, which functions without an Env
// argument, such as Env_isSwt, rely on, and env is taken from that same run. Members are destroyed
// in reverse, so the scope ends before the run it refers to.
class Options : public ::testing::Test {
protected:
    NetDif row(std::int32_t start, double init, double perByte) {
        NetDif r;
        r.START_SIZE = start;
        r.SEND_INIT_TIME = init;
        r.SEND_CONST = perByte;
        return r;
    }

    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    FlowTemp dir;
};

TEST_F(Options, DefaultsAndTheirStoredForm) {
    EXPECT_EQ(name_of_me, 5);
    EXPECT_TRUE(Env_isSwt(EnvSwt_ds));
    EXPECT_EQ(Vec_numSet(&env->swt), 1u);
    EXPECT_EQ(env->maxPackSize, 4068);
    ByteWriter w;
    w.i32(264);
    w.i32(7);
    w.i32(25);
    // The 25 bits take four bytes. Bit 17 is 2 * 8 + 1, hence bit 1 of the third byte, 0x02.
    for (std::uint8_t b : {0x00, 0x00, 0x02, 0x00}) w.u8(b);  // bit 17
    w.i32(0);
    w.i32(0);
    for (int i = 0; i < 3; ++i) strForm(w, "");
    w.i32(4068);
    w.i32(65536);
    w.i32(0);
    w.i32(0);
    strForm(w, "f77");
    w.i32(2);
    // The count of the compiler names that follow.
    w.i32(4);
    for (const char* c : {"nf77", "lpiftn", "lpifortran", "gf77"}) strForm(w, c);
    w.i32(-1);
    w.f64(-1.0);
    strForm(w, "");
    strForm(w, "");
    strForm(w, "$(ZARN)/libZARN.a");
    strForm(w, "");
    w.i32(0);
    w.f64(0.0);
    // An empty list closes the record: the same 2 that opens the list of compiler names, then a
    // count of 0.
    w.i32(2);
    w.i32(0);
    EXPECT_EQ(written(dir, [&](FS* fs) { EXPECT_TRUE(Env_wrt(env, fs)); }), bytesOf(w));
}

// The start size takes 4 bytes and the two doubles 8 each. Nothing is stored between them, whereas
// the struct in memory usually has padding after the first number, so the fields cannot be written
// as one block of memory.
TEST_F(Options, NetDifRowsAreTwentyBytes) {
    NetDif r = row(1024, 2.5, 0.125);
    ByteWriter w;
    w.i32(1024);
    w.f64(2.5);
    w.f64(0.125);
    EXPECT_EQ(written(dir, [&](FS* fs) { EXPECT_TRUE(NetDif_wrt(&r, fs)); }), bytesOf(w));
}

TEST_F(Options, StoredFormRoundTrips) {
    Env_setSwt(EnvSwt_draft);
    env->fgc = EnvModel_flow;
    Str_as_s(&env->tmpDir, "/db/");
    env->pPrag = 0.7;
    env->TICKS_PER_SECOND = 1.5e9;
    NetDif r1 = row(0, 10, 1), r2 = row(4096, 20, 0.5);
    // The rows go in with the higher start size first, so the stored table does not depend on the
    // caller adding them in order.
    Env_addNetDif(env, &r2);
    Env_addNetDif(env, &r1);
    FS* out = FS_open(dir.file("env").c_str(), "w");
    EXPECT_TRUE(Env_wrt(env, out));
    FS_close(&out);
    FS* in = FS_open(dir.file("env").c_str(), "r");
    Env* back = Env_rd(in);
    FS_close(&in);
    ASSERT_TRUE(back);
    std::string original = printed([&] { return Env_prn(env); });
    EXPECT_EQ(withoutCapacities(printed([&] { return Env_prn(back); })), withoutCapacities(original));
    // Makes sure that the compared dump really contains the rows; two dumps without them would
    // also be equal.
    EXPECT_NE(original.find("START_SIZE=4096"), std::string::npos);
    Env_del(back);
}

TEST_F(Options, WithoutRowsCommunicationCostsTheStagesDefault) {
    EXPECT_EQ(Env_sendTime(0), 10000);
    // The cost per byte is the double just above 100, not 100 itself, and the comparison is exact.
    // From 1024 bytes on, the next line uses the other formula: 98000 + 16 * 1024 = 114384.
    EXPECT_EQ(Env_sendTime(1023), 10000 + std::nextafter(100.0, 200.0) * 1023);
    EXPECT_EQ(Env_sendTime(1024), 98000 + 16.0 * 1024);
    env->numProcs = 8;
    // Eight processors are reached in three stages, since 2 * 2 * 2 = 8, and each stage costs one
    // send.
    EXPECT_DOUBLE_EQ(Env_bcastTime(100), 3 * Env_sendTime(100));
    // Sizes beyond 32 bits are costed, not wrapped.
    EXPECT_EQ(Env_sendTime(std::int64_t{1} << 33), 98000 + 16.0 * 8589934592.0);
    EXPECT_EQ(Env_defaultTicksPerSecond(), 20000000);
}

TEST_F(Options, SendTimeLookUpTable) {
    NetDif a = row(0, 100, 2), b = row(1000, 500, 1);
    Env_addNetDif(env, &a);
    Env_addNetDif(env, &b);
    // The row used is the last one whose start size does not exceed the message. 999 bytes still
    // use the first row, 100 + 2 * 999 = 2098, and 1000 bytes the second, 500 + 1000 = 1500.
    struct Case {
        std::int64_t bytes;
        double time;
    } cases[] = {{0, 100}, {999, 100 + 2 * 999.0}, {1000, 500 + 1000.0}, {5000, 500 + 5000.0}};
    for (const Case& c : cases) EXPECT_EQ(Env_sendTime(c.bytes), c.time) << c.bytes;

    // The first row's start size is an overhead of every message.
    NetDifLst_clean(env->NetDif.get());
    // The 16 is added before the row is chosen. 983 bytes count as 999 and stay in the first row,
    // while 984 count as 1000 and move to the second.
    NetDif c = row(16, 100, 2), d = row(1000, 500, 1);
    Env_addNetDif(env, &c);
    Env_addNetDif(env, &d);
    EXPECT_EQ(Env_sendTime(0), 100 + 2 * 16.0);
    EXPECT_EQ(Env_sendTime(983), 100 + 2 * 999.0);
    EXPECT_EQ(Env_sendTime(984), 500 + 1000.0);

    EXPECT_EQ(Env_sizeInTime(50), 0);              // cheaper than any message
    // The inverse look-up does not take the 16 off again: a time of 1100 gives 500, although
    // Env_sendTime reaches 1100 at 484 bytes, which count as 500.
    EXPECT_EQ(Env_sizeInTime(100 + 2 * 500.0), 500);
    // In the first row 3500 would mean 1700 bytes, past the start of the second row at 1000, so
    // the second row answers: 3500 - 500 = 3000.
    EXPECT_EQ(Env_sizeInTime(500 + 3000.0), 3000);
    // A single processor has nobody to send to, so a broadcast costs nothing.
    env->numProcs = 1;
    EXPECT_EQ(Env_bcastTime(100), 0);
}

TEST_F(Options, ALaterProfileRowReplacesOneOfTheSameStartSize) {
    // Four rows go in but two share the start size 1024, so three remain, sorted as 0, 512, 1024.
    // The time 3 of the later row takes the place of 2.
    NetDif std0 = row(0, 1, 1), std1 = row(1024, 2, 2), usr1 = row(1024, 3, 3), usr2 = row(512, 4, 4);
    for (NetDif* r : {&std0, &std1, &usr1, &usr2}) Env_addNetDif(env, r);
    ASSERT_EQ(env->NetDif->len, 3u);
    std::int32_t starts[3];
    double inits[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Positions in the list count from 1, hence the i + 1.
        starts[i] = NetDifLst_memInPos(env->NetDif.get(), i + 1)->START_SIZE;
        inits[i] = NetDifLst_memInPos(env->NetDif.get(), i + 1)->SEND_INIT_TIME;
    }
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 512);
    EXPECT_EQ(starts[2], 1024);
    EXPECT_EQ(inits[2], 3);
}

TEST_F(Options, SwitchesAndModels) {
    EXPECT_TRUE(is0src());
    env->fgc = EnvModel_dynamic;
    EXPECT_TRUE(is1src());
    Env_setSwt(EnvSwt_swap);
    EXPECT_TRUE(Env_isSwt(EnvSwt_swap));
    // The run has the swap switch set at this point, so the check after it tests the clearing and
    // not the default.
    Env_unsetSwt(EnvSwt_swap);
    EXPECT_TRUE(Env_isNotSwt(EnvSwt_swap));
}

TEST_F(Options, UsageTextThroughThePager) {
    auto run = runChild([] {
        close(0);  // no terminal: the pager ends at its first prompt
        // The directory part must not show up in the text, which names the program as zarn.gen
        // only.
        Env_setProgramName("/opt/zarn/zarn.gen");
        Env_usage();
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 can match only at the very start, so this tests for a prefix without
    // searching the long text.
    EXPECT_EQ(run.out.rfind("zarn.gen version 1.04.21 (01/30/1999,17:53)\nUsage : zarn.gen [<options>]\n\n"
                            "Available options:\n    -?         = for help;\n",
                            0),
              0u);
    EXPECT_NE(run.out.find("    -Fc<comp>  = FORTRAN compiler to be used for parallel program compilation\n"
                           "                 (f77 by default);\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("-- Page 1 -- More"), std::string::npos);
}

TEST_F(Options, AboutText) {
    Env_setProgramName("zarn.gen");
    // Env_about returns to its caller, so capturing the output in this process is enough; the
    // usage text needs a child.
    testing::internal::CaptureStdout();
    Env_about();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("zarn.gen version 1.04.21 (01/30/1999,17:53)\n", 0), 0u);
    EXPECT_NE(out.find("        FACILITY: Parallel programs generator.\n"), std::string::npos);
    EXPECT_NE(out.find("           USAGE: zarn.gen <fiErrCode_name> [-<options>]\n"), std::string::npos);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// The generator's options: the two passes read into the Env and the
// project name, with the rounding of the packet size and -rpdt only with -tm.
TEST(ParsedOptions, SwitchesAndValues) {
    // on and off list switches that must be set or clear after parsing; others are not looked at.
    // check covers values and is null where the switches say enough.
    struct Case {
        std::vector<std::string> words;
        std::vector<int> on, off;
        std::function<void(const Env*, const Prog*)> check;
    };
    // Packet sizes round up to a multiple of 8: the default 4068 becomes 4072, -ps8 gives 8 * 1024
    // = 8192 and -ps0 ends at 8. With -td4 the default stays 4068, already a multiple of 4. Of
    // -nods and -ds the later word wins, and -mp8 is read as -m with the directory p8.
    const std::vector<Case> cases = {
        {{"-mp8"}, {}, {}, [](const Env* e, const Prog*) { EXPECT_STREQ(Str_s(&e->tmpDir), "p8"); }},
        {{"-pioef"}, {EnvSwt_pio, EnvSwt_pioFrame}, {EnvSwt_pioNotExtended}, nullptr},
        {{"-pio"}, {EnvSwt_pio, EnvSwt_pioNotExtended}, {EnvSwt_pioFrame}, nullptr},
        {{"-tmp"}, {EnvSwt_tm, EnvSwt_tmPrint, EnvSwt_tmIntegral}, {EnvSwt_tmSave}, nullptr},
        {{"-tm"}, {EnvSwt_tm}, {EnvSwt_tmPrint, EnvSwt_tmSave, EnvSwt_tmIntegral}, nullptr},
        {{"-ds-"}, {}, {EnvSwt_ds}, nullptr},
        {{"-nods", "-ds"}, {EnvSwt_ds}, {}, nullptr},
        {{"-rpdt5"}, {}, {EnvSwt_rpdt}, [](const Env* e, const Prog*) { EXPECT_EQ(e->numDataTransReps, 0); }},
        {{"-rpdt5", "-tms"}, {EnvSwt_rpdt, EnvSwt_tmSave}, {}, [](const Env* e, const Prog*) { EXPECT_EQ(e->numDataTransReps, 5); }},
        {{}, {EnvSwt_ds}, {}, [](const Env* e, const Prog*) { EXPECT_EQ(e->maxPackSize, 4072); }},
        {{"-ps8"}, {}, {}, [](const Env* e, const Prog*) { EXPECT_EQ(e->maxPackSize, 8192); }},
        {{"-ps0"}, {}, {}, [](const Env* e, const Prog*) { EXPECT_EQ(e->maxPackSize, 8); }},
        {{"-td4"}, {}, {}, [](const Env* e, const Prog*) { EXPECT_EQ(e->maxPackSize, 4068); }},
        {{"&dir/proj.prj", "-mdb/", "-tgout", "-Fcmpif77", "-BLlib.a", "-np4", "-npm16", "-Pp0.7", "-2sf"},
         {},
         {},
         [](const Env* e, const Prog* p) {
             EXPECT_STREQ(Str_s(&p->prj->name), "proj.prj");
             EXPECT_STREQ(Str_s(&e->src), "db/0.src");
             EXPECT_STREQ(Str_s(&e->tgDir), "out");
             EXPECT_STREQ(Str_s(&e->compiler), "mpif77");
             EXPECT_STREQ(Str_s(&e->libZARN), "lib.a");
             EXPECT_EQ(e->numProcs, 4);
             EXPECT_EQ(e->maxNumProcs, 16);
             EXPECT_DOUBLE_EQ(e->pPrag, 0.7);
             EXPECT_EQ(e->fgc, EnvModel_flow);
             EXPECT_EQ(e->oriFgc, EnvModel_flow);
         }},
        {{"-cb", "-cu", "-vm", "-vw", "-im", "-an", "-pvm", "-shmem", "-swap", "-nocfg", "-draft", "-fs", "-R", "-x"},
         {EnvSwt_cb, EnvSwt_cu, EnvSwt_vm, EnvSwt_vw, EnvSwt_im, EnvSwt_an, EnvSwt_pvm, EnvSwt_shmem, EnvSwt_swap,
          EnvSwt_nocfg, EnvSwt_draft, EnvSwt_fs},
         {},
         nullptr},
    };
    // Parsing refuses to go on without this variable, and its value must turn up in zarnDir.
    setenv("ZARN", "/install", 1);
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& w : c.words) trace += w + " ";
        SCOPED_TRACE(trace);
        // A new run for every case brings back the default options, so no switch leaks from one
        // command line to the next.
        ModelRun run;
        RunScope use(run);
        Env* env = run.env();
        Prog* prog = Prog_new();
        std::vector<char*> argv{const_cast<char*>("zarn.gen")};
        // The pointers lead into the strings of the case, which outlive the call.
        for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
        EXPECT_EQ(Env_parseOptions(prog, static_cast<int>(argv.size()), argv.data()), 1);
        EXPECT_STREQ(Str_s(&env->zarnDir), "/install");
        for (int s : c.on) EXPECT_TRUE(Env_isSwt(s)) << "switch " << s;
        for (int s : c.off) EXPECT_FALSE(Env_isSwt(s)) << "switch " << s;
        if (c.check) c.check(env, prog);
        Prog_del(prog);
    }
    dava_use = 1;
}

TEST(ParsedOptions, ZarnMustBeSetBeforeAnything) {
    auto run = test::runChild([] {
        // Done in the child, so that the variable stays set in the test process.
        unsetenv("ZARN");
        AppErr_register();
        ModelRun model;
        RunScope use(model);
        char* argv[] = {const_cast<char*>("zarn.gen"), const_cast<char*>("-about")};
        static_cast<void>(Env_parseOptions(Prog_new(), 2, argv));  // -about ends the child
    });
    // With the variable set, -about would end the child in the normal way. The status -6, an
    // abort, shows that the check on ZARN comes first.
    EXPECT_EQ(run.status, -6);
    EXPECT_NE(run.err.find("1630 : **Error**: Environment variable 'ZARN' is not set"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zarn
