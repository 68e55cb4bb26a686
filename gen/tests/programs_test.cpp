// Small Fortran programs of our own through the whole pipeline, by the
// differential harness gen/tools/differential.sh: the driver runs every
// stage, make builds the generated program, LOAD runs it under MPI, and it
// must print what the sequential gfortran run prints. The quick subset of
// the harness's matrix runs here (a few programs, 2 and 3 nodes, both
// models); the script runs the whole matrix. Beside it, the generator's own
// ways of not producing a program: a module kept sequential because a local
// hides an intrinsic the generated code calls (and exit 127 when nothing is
// left), a routine from outside the project named like a generated one,
// and -an, which writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "gen/tests/harness_rows.h"
#include "testing/child.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/profiles.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = ZARN_TREE_DIR;
const fs::path kSource = ZARN_SOURCE_DIR;
constexpr unsigned kDeadline = 600;

using test::ProgramCase;

class Programs : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, ParallelRunPrintsTheSequentialOutput) {
    const ProgramCase& c = GetParam();
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    test::TempDir dir;
    ::setenv("ZARN", kTree.c_str(), 1);
    const std::string work = dir.file("work");
    int status = test::runProgram({test::findProgram("bash"), (kSource / "gen" / "tools" / "differential.sh").string(),
                                   "-v", "-p", c.name, "-m", c.model, "-n", c.nodes, "-t", "200", "-k", work, "-f",
                                   test::profileWithoutJobStart()},
                                  dir.file("table"), dir.path(), kDeadline);
    EXPECT_EQ(status, 0) << dir.read("table");
}

INSTANTIATE_TEST_SUITE_P(Pipeline, Programs,
                         ::testing::ValuesIn(test::kQuickHarnessRows),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             return test::rowTestName(info.param.name, info.param.model);
                         });

// Under a network whose messages cost nothing the scheduler hands REPORT's
// two calls of its dummy procedure OUT to workers; the routine passed for
// it (SHOW) prints, which the analysis cannot see. Both levels stay on the
// master, and the lines are printed where the sequential run prints them.
TEST(ProcedureDummies, CallsOfAPrintingRoutineStayOnTheMaster) {
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    test::TempDir dir;
    ::setenv("ZARN", kTree.c_str(), 1);
    int status = test::runProgram({test::findProgram("bash"), (kSource / "gen" / "tools" / "differential.sh").string(),
                                   "-v", "-p", "passed", "-m", "dynamic", "-n", "2", "-t", "200", "-k",
                                   dir.file("work"), "-f", test::profileWithFreeNetwork()},
                                  dir.file("table"), dir.path(), kDeadline);
    EXPECT_EQ(status, 0) << dir.read("table");
}

// Dummy arrays read and written past their declared bounds, where the
// caller's arrays go on (wraps.f: a wrap the caller sets, and one the
// routine sets itself, and a loop writing past both ends): under a network
// whose messages cost nothing every one of those loops is split, and the
// parts move the sections whole, as the loops reach them; the parts once
// left out the elements past the declared bounds, and the runs printed
// other sums. A caller's loop around calls of such routines (callreach.f)
// moves what the calls reach, as the callees' summaries give it; they once
// gave the declared bounds. A dummy whose declared bound does not tell what
// the loop reaches (unbound.f, Y(LY) run to Y(M)) keeps its loop sequential
// with warning 47, in both models. So does a dummy read through an index
// array (indirect.f, X(IDX(J)) of X(N) with an index reaching N+1), whose
// section the analysis gives as the declared bounds, in the FLOW model
// where the part receives it; the DYNAMIC workers hold the caller's array
// and split the loop. A local or COMMON array read so (indlocal.f) moves
// its declared bounds, its storage, and its loops are split in both models.
// A dummy of constant bounds run to a name (constbnd.f, X(10) run to X(M)
// with M from COMMON or an argument) is held by a FLOW worker in its 10
// elements: those loops stay on the master there, each with warning 47,
// while INSIDE, whose loop stays within its constant bounds, is split. A
// dummy read past a leading bound through an index array (idxlead.f,
// A(IDX(K), K) of A(M, N)) keeps its FLOW loop on the master too. Dummies
// named whole in blocks and passed to a routine that runs them to 150
// (wholedum.f): PAIR's Y(*) is the X(10) of a routine whose one caller
// passes 200 elements, and its blocks move them all and run on the workers
// (they once moved 10); NEAR's callers pass 200 directly; HOLDC's X(10),
// whose section stands on its declared bounds, stays on the master with
// warning 47, and PAIRU, whose callers disagree, stays sequential.
// A loop from a start nothing compares with the declared bound, reading
// one element back (wrapfore.f, X(J-1) from ILO = 1 where the caller
// passes XA(2)), reaches before the dummy's first element, where a FLOW
// worker's slot begins: the callers' arguments give SMOOTH's slot that
// element, whose receive once landed on the slot before it, and BEFORE,
// passed whole arrays, needs none; both are split. SHIFTED, passed a
// dummy of ACROSS from its first element (W, X, Z), keeps its FLOW loop on the
// master with warning 47. A dummy
// read and written under a condition to an end its declared bound does not
// bound (runpast.f: Y(LY) run to a COMMON member, an expression, a named
// constant or a local) keeps its loop on the master in both models, while
// its neighbours, run to LY - 1, only read, or written whole, are split:
// the parts once sent back the untouched elements past the caller's array
// over the array after it.
struct ReachCase {
    const char* name;
    const char* nodes;
    bool freeNetwork;
    std::vector<std::string> flowWarned = {};  // "<array> <module>" named by warning 47 in the FLOW model
    std::vector<const char*> flowSplitIn = {};  // routines that keep a level in the FLOW model
    std::vector<const char*> splitIn = {};      // routines that keep a level in both models
    std::vector<std::string> warned = {};       // "<array> <module>" named by warning 47 in both models
};

class DummyReach : public ::testing::TestWithParam<std::tuple<ReachCase, const char*>> {};

TEST_P(DummyReach, SectionsMoveWholeOrTheLoopStaysOnTheMaster) {
    const auto& [c, model] = GetParam();
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    test::TempDir dir;
    ::setenv("ZARN", kTree.c_str(), 1);
    const std::string profile = c.freeNetwork ? test::profileWithFreeNetwork() : test::profileWithoutJobStart();
    int status = test::runProgram({test::findProgram("bash"), (kSource / "gen" / "tools" / "differential.sh").string(),
                                   "-v", "-p", c.name, "-m", model, "-n", c.nodes, "-t", "200", "-k",
                                   dir.file("work"), "-f", profile},
                                  dir.file("table"), dir.path(), kDeadline);
    EXPECT_EQ(status, 0) << dir.read("table");
    const fs::path work = fs::path(dir.file("work")) / c.name / model;
    const std::string log = test::readText(work / "zarn.log") + test::readText(work / "zarn.log.err");
    const bool flow = std::string(model) == "flow";
    std::vector<std::string> warned = c.warned;
    if (flow) warned.insert(warned.end(), c.flowWarned.begin(), c.flowWarned.end());
    for (const std::string& named : warned) {
        const std::string array = named.substr(0, named.find(' ')), module = named.substr(named.find(' ') + 1);
        EXPECT_NE(log.find("dummy array '" + array + "' of module '" + module + "' is not known"), std::string::npos)
            << named << "\n" << log;
    }
    std::vector<const char*> split = c.splitIn;
    if (flow) split.insert(split.end(), c.flowSplitIn.begin(), c.flowSplitIn.end());
    const std::string master = split.empty() ? "" : test::readText(work / "ZARN" / "master00.f");
    for (const char* routine : split) {
        const std::size_t at = master.find(std::string("subroutine ") + routine + "(");
        ASSERT_NE(at, std::string::npos) << routine << "\n" << master;
        const std::size_t level = master.find("call zarn_exec_level_", at);
        EXPECT_TRUE(level != std::string::npos && master.find("subroutine ", at + 1) > level) << routine << "\n"
                                                                                               << master;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, DummyReach,
    ::testing::Combine(::testing::Values(ReachCase{"wraps", "2 3 5", true}, ReachCase{"callreach", "2 3 5", true},
                                         ReachCase{"unbound", "2", false}, ReachCase{"indirect", "2 3 5", true},
                                         ReachCase{"indlocal", "2 3 5", true},
                                         ReachCase{"constbnd", "2 3 5", true, {"x scale", "x scalea"}, {"inside"}},
                                         ReachCase{"idxlead", "2 3 5", true, {"a rows"}},
                                         ReachCase{"wholedum", "2 3 5", true, {"x holdc"}, {"pair", "near"}},
                                         ReachCase{"wrapfore", "2 3 5", true, {"w shifted"}, {"smooth", "before"}},
                                         ReachCase{"runpast",
                                                   "3",
                                                   true,
                                                   {},
                                                   {},
                                                   {"inside", "reads", "whole"},
                                                   {"y updc", "y upde", "y updp", "y updl"}}),
                       ::testing::Values("flow", "dynamic")),
    [](const ::testing::TestParamInfo<std::tuple<ReachCase, const char*>>& info) {
        return test::rowTestName(std::get<0>(info.param).name, std::get<1>(info.param));
    });

// Storage or state the analysis cannot see keeps its loops in order, under
// a network whose messages cost nothing, where every other loop worth any
// time is split: values drawn from the compiler's generator (rndstate.f,
// IRAND and SRAND, whose workers once drew from generators of their own),
// and a COMMON array passed to routines that also reach it through the
// block (comalias.f, where the parts once took the dummy and the COMMON
// name for two arrays), and members of one COMMON block reached one from
// another (blkreach.f: two dummies bound to A and C of one block, X(2001)
// being C(1); a read past a member's end, directly or through a local
// EQUIVALENCE puts on the block), where the
// parts once took each member for storage of its own; the loops of PAIR
// and NEXTE that stay inside their members are still split. The runs print
// the sequential answers, and the driver's log names the routine or the
// two arrays and the line.
struct HiddenCase {
    const char* name;
    std::vector<const char*> warnings;
    std::vector<const char*> splitIn = {};  // routines whose own code keeps a level
};

class HiddenStorage : public ::testing::TestWithParam<std::tuple<HiddenCase, const char*>> {};

TEST_P(HiddenStorage, LoopsStayInOrderWithAWarning) {
    const auto& [c, model] = GetParam();
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    test::TempDir dir;
    ::setenv("ZARN", kTree.c_str(), 1);
    const std::string work = dir.file("work");
    int status = test::runProgram({test::findProgram("bash"), (kSource / "gen" / "tools" / "differential.sh").string(),
                                   "-v", "-p", c.name, "-m", model, "-n", "2 3 5", "-t", "200", "-k", work, "-f",
                                   test::profileWithFreeNetwork()},
                                  dir.file("table"), dir.path(), kDeadline);
    EXPECT_EQ(status, 0) << dir.read("table");
    const std::string log = test::readText((fs::path(work) / c.name / model / "zarn.log.err").string()) +
                            test::readText((fs::path(work) / c.name / model / "zarn.log").string());
    for (const char* warning : c.warnings) EXPECT_NE(log.find(warning), std::string::npos) << warning << "\n" << log;
    const std::string master = test::readText((fs::path(work) / c.name / model / "ZARN" / "master00.f").string());
    for (const std::string routine : c.splitIn) {
        std::size_t at = master.find("subroutine " + routine + "(");
        if (at == std::string::npos) at = master.find("subroutine " + routine + "\n");
        ASSERT_NE(at, std::string::npos) << routine << "\n" << master;
        const std::size_t level = master.find("call zarn_exec_level_", at);
        EXPECT_TRUE(level != std::string::npos && master.find("subroutine ", at + 1) > level) << routine << "\n" << master;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, HiddenStorage,
    ::testing::Combine(::testing::Values(HiddenCase{"rndstate",
                                                    {"3300 : **Warning** ", "rndstate.f (16): Unknown module: IRAND",
                                                     "rndstate.f (23): Unknown module: IRAND"}},
                                         HiddenCase{"comalias",
                                                    {"3419 : **Warning** ",
                                                     "comalias.f (53): Implicit equivalence (x,c) inhibits",
                                                     "comalias.f (61): Implicit equivalence (c,x) inhibits",
                                                     "comalias.f (69): Implicit equivalence (x,c) inhibits",
                                                     "comalias.f (76): Implicit equivalence (x,BLK.1) inhibits"}},
                                         HiddenCase{"blkreach",
                                                    {"3419 : **Warning** ",
                                                     "blkreach.f (75): Implicit equivalence (x,y) inhibits",
                                                     "blkreach.f (86): Implicit equivalence (e,f) inhibits",
                                                     "blkreach.f (95): Implicit equivalence (w,h) inhibits"},
                                                    {"pair", "nexte"}}),
                       ::testing::Values("flow", "dynamic")),
    [](const ::testing::TestParamInfo<std::tuple<HiddenCase, const char*>>& info) {
        return test::rowTestName(std::get<0>(info.param).name, std::get<1>(info.param));
    });

// Switches that change the generated program but not what it prints, end
// to end in both models on one harness program: the run prints what the
// sequential one prints (the harness leaves the traces and the integral
// time out of the comparison) and shows what the switch asked for. Only the
// GUI passes -rpdt to the generator, so the harness generates again for it.
struct SwitchCase {
    const char* name;
    const char* driver;     // the driver's switches (-o)
    const char* generator;  // switches added when generating again (-g)
    const char* file;       // a file of the model's work directory
    const char* shows;      // a text it holds
};

class Switches : public ::testing::TestWithParam<std::tuple<SwitchCase, const char*>> {};

TEST_P(Switches, ProgramPrintsTheSequentialOutputAndShowsTheSwitch) {
    const auto& [c, model] = GetParam();
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    test::TempDir dir;
    ::setenv("ZARN", kTree.c_str(), 1);
    const std::string work = dir.file("work");
    std::vector<std::string> argv = {test::findProgram("bash"),
                                     (kSource / "gen" / "tools" / "differential.sh").string(),
                                     "-v", "-p", "steps", "-m", model, "-n", "3", "-t", "200", "-k", work,
                                     "-f", test::profileWithoutJobStart(), "-o", c.driver};
    if (*c.generator != '\0') argv.insert(argv.end(), {"-g", c.generator});
    ASSERT_EQ(test::runProgram(argv, dir.file("table"), dir.path(), kDeadline), 0) << dir.read("table");
    std::string text;
    const fs::path where = fs::path(work) / "steps" / model;
    if (std::string(c.file) == "sources") {
        for (const auto& entry : fs::directory_iterator(where / "ZARN"))
            if (entry.path().extension() == ".f") text += test::readText(entry.path().string());
    } else {
        ASSERT_TRUE(fs::exists(where / c.file)) << c.file;
        text = test::readText((where / c.file).string());
    }
    EXPECT_NE(text.find(c.shows), std::string::npos) << c.file << " has no '" << c.shows << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, Switches,
    ::testing::Combine(
        ::testing::Values(SwitchCase{"Vw", "-vw", "", "run3.out", ": input data are packed & sent"},
                          SwitchCase{"Vm", "-vm", "", "run3.out", " start zarn_send_level_"},
                          SwitchCase{"Tms", "-tms", "", "ZARN/project.prj.PRF", "****** DATA TRANSFER PROFILE ******"},
                          SwitchCase{"Rpdt", "-tms", "-rpdt2", "sources", "do zarn_prof_rep = 1, zarn_prof_numReps"},
                          SwitchCase{"Shmem", "-shmem", "", "sources", "zarn_n = zarn_current_proc()"},
                          SwitchCase{"Cu", "-cu", "", "sources", "C     the elements from the second, in another unit"}),
        ::testing::Values("flow", "dynamic")),
    [](const ::testing::TestParamInfo<std::tuple<SwitchCase, const char*>>& info) {
        return test::rowTestName(std::get<0>(info.param).name, std::get<1>(info.param));
    });

class Generator : public ::testing::Test {
protected:
    // The driver with every stage on `source`, in a fresh directory `sub`:
    // its exit status.
    int zarn(const std::string& sub, const std::string& source, const std::vector<std::string>& options) {
        ::setenv("ZARN", kTree.c_str(), 1);
        ::setenv("HOME", dir.path().c_str(), 1);
        here = dir.file(sub);
        fs::create_directories(here);
        test::writeText(here + "/p.f", source);
        // Programs of a few lines: no start cost of the job.
        std::vector<std::string> argv = {(kTree / "zarn").string(), "-savetmp", "-FS" + test::profileWithoutJobStart()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back("p.f");
        int status = test::runProgram(argv, here + "/zarn.log", here, kDeadline);
        log = test::readText(here + "/zarn.log");
        return status;
    }
    bool generated(const char* file) { return fs::exists(here + "/ZARN/" + file); }

    test::TempDir dir;
    std::string here, log;
};

// A heavy loop that the scheduler hands to workers, in a subroutine whose
// local is called `sign` or not.
std::string splitLoopProgram(const char* local) {
    return std::string("      program p\n"
                       "      double precision a(300)\n"
                       "      call s(a)\n"
                       "      print *, a(1), a(300)\n"
                       "      end\n"
                       "      subroutine s(a)\n"
                       "      double precision a(300), ") +
           local +
           "\n"
           "      integer i, k\n"
           "      " +
           local +
           " = 1\n"
           "      do 10 i = 1, 300\n"
           "        a(i) = 0\n"
           "        do 10 k = 1, 300\n"
           "          a(i) = a(i) + " +
           local +
           " * sqrt(dble(i + k))\n"
           " 10   continue\n"
           "      end\n";
}

TEST_F(Generator, NothingLeftOnWorkersAfterARefusalEndsWith127) {
    EXPECT_NE(zarn("sign", splitLoopProgram("sign"), {"-2sf"}), 0) << log;
    EXPECT_NE(log.find("Variable 'sign' in module 's' redeclares intrinsic function used by ZARN"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Can't generate parallel program due to your project has not been parallelized"),
              std::string::npos)
        << log;
    EXPECT_FALSE(generated("master00.f"));
}

// A routine from a library outside the project cannot be renamed: named
// like a routine of the parallel program, it is refused before anything is
// written.
TEST_F(Generator, OutsideRoutineNamedLikeAGeneratedOneIsRefused) {
    std::string source = splitLoopProgram("w");
    source.replace(source.find("      print *"), 0, "      call zarn_setup(a)\n");
    EXPECT_NE(zarn("outside", source, {"-2sf"}), 0) << log;
    EXPECT_NE(log.find("Routine 'zarn_setup' is not in the project and is named like a routine of the parallel "
                       "program: rename it"),
              std::string::npos)
        << log;
    EXPECT_FALSE(generated("master00.f"));
}

// A loop over a REAL, DOUBLE PRECISION or INTEGER*2 DO variable is counted
// in its own type, which the integer bookkeeping of a split loop would mix
// with: its level stays on the master with warning 49, which names the type
// as the program spells it, in both models; the loop over an INTEGER beside
// them is still split (dotypes.f runs such loops on the differential
// harness).
TEST_F(Generator, ANonIntegerDoVariableKeepsItsLevelOnTheMaster) {
    const std::string source = "      program p\n"
                               "      double precision a(300), t, d\n"
                               "      integer i, k\n"
                               "      integer*2 i2\n"
                               "      real x\n"
                               "      t = 0\n"
                               "      do 10 x = 1, 300\n"
                               "        do 10 k = 1, 300\n"
                               "          t = t + sqrt(dble(x + k))\n"
                               " 10   continue\n"
                               "      do 20 i = 1, 300\n"
                               "        a(i) = 0\n"
                               "        do 20 k = 1, 300\n"
                               "          a(i) = a(i) + sqrt(dble(i + k))\n"
                               " 20   continue\n"
                               "      do 30 d = 1, 300\n"
                               "        do 30 k = 1, 300\n"
                               "          t = t + sqrt(d + k)\n"
                               " 30   continue\n"
                               "      do 40 i2 = 1, 300\n"
                               "        do 40 k = 1, 300\n"
                               "          t = t + sqrt(dble(i2 + k))\n"
                               " 40   continue\n"
                               "      print *, t, x, d, i2, a(1), a(300)\n"
                               "      end\n";
    const std::vector<std::string> kept = {"p.f (7): parallel DO loop runs DO variable 'x' of type REAL",
                                            "p.f (16): parallel DO loop runs DO variable 'd' of type DOUBLE PRECISION",
                                            "p.f (20): parallel DO loop runs DO variable 'i2' of type INTEGER*2"};
    for (const char* model : {"-2sf", "-1sf"}) {
        EXPECT_EQ(zarn(model + 1, source, {model}), 0) << log;
        for (const std::string& warning : kept)
            EXPECT_NE(log.find(warning + " in module '*main': its level stays sequential"), std::string::npos)
                << model << ": " << warning << "\n"
                << log;
        EXPECT_EQ(log.find("p.f (11): parallel DO loop"), std::string::npos) << log;
        ASSERT_TRUE(generated("master00.f")) << model;
        const std::string master = test::readText(here + "/ZARN/master00.f");
        EXPECT_NE(master.find("call zarn_exec_level_"), std::string::npos) << model << ": loop 20 is split";
        EXPECT_NE(master.find("t = t + sqrt(dble(x + k))"), std::string::npos) << model << ": runs on the master";
    }
}

// A dummy procedure is a routine, never data: no routine of the parallel
// program takes SUB or H as an argument and the master sends neither; the
// level whose loop calls H stays on the master with warning 43, in both
// models, while the other loop of its routine runs on the workers.
TEST_F(Generator, ADummyProcedureIsNeverData) {
    const std::string source = test::readText((kSource / "gen" / "tests" / "programs" / "procimpl.f").string());
    const std::regex sent(R"(zarn_net_(send|receive)\( *(sub|h) *,)");
    const std::regex takesOne(R"((subroutine|function) zarn_\w*\([^)]*\b(sub|h)\b)");
    for (const char* model : {"-2sf", "-1sf"}) {
        ASSERT_EQ(zarn(model + 1, source, {model}), 0) << log;
        EXPECT_NE(log.find("a parallel part calls dummy procedure 'h' of module 'inner': its level stays sequential"),
                  std::string::npos)
            << log;
        std::string text;
        for (const auto& entry : fs::directory_iterator(fs::path(here) / "ZARN"))
            if (entry.path().extension() == ".f") text += test::readText(entry.path().string());
        EXPECT_FALSE(std::regex_search(text, sent)) << model;
        EXPECT_FALSE(std::regex_search(text, takesOne)) << model;
        const std::string loop = "b(i) = b(i) + h(a(i) + k)";
        EXPECT_EQ(text.find(loop), text.rfind(loop)) << model << ": on the master only";
        EXPECT_NE(text.find("call zarn_exec_level_"), std::string::npos) << model;
    }
}

// A part that gives a variable a label by ASSIGN (assignpart.f, a loop the
// user marks parallel) cannot run on a worker: the label stands in the
// routine that ran the ASSIGN. Its level stays on the master with warning
// 48, in both models, and the heavy loop beside it runs on the workers;
// the split copy once named a label its unit did not hold and make failed.
TEST_F(Generator, AnAssignKeepsItsPartOnTheMaster) {
    const std::string source = test::readText((kSource / "gen" / "tests" / "programs" / "assignpart.f").string());
    for (const char* model : {"-2sf", "-1sf"}) {
        ASSERT_EQ(zarn(model + 1, source, {model}), 0) << log;
        EXPECT_NE(log.find("a parallel part gives variable 'ifmt' of module '*main' a label by ASSIGN: its level "
                           "stays sequential"),
                  std::string::npos)
            << log;
        std::string text;
        for (const auto& entry : fs::directory_iterator(fs::path(here) / "ZARN"))
            if (entry.path().extension() == ".f") text += test::readText(entry.path().string());
        const std::string assign = "assign 133 to ifmt";
        EXPECT_NE(text.find(assign), std::string::npos) << model;
        EXPECT_EQ(text.find(assign), text.rfind(assign)) << model << ": on the master only";
        EXPECT_NE(text.find("call zarn_exec_level_"), std::string::npos) << model;
    }
}

TEST_F(Generator, AnalysisOnlyWritesNoProgram) {
    zarn("an", splitLoopProgram("w"), {"-2sf", "-an"});
    EXPECT_NE(log.find("SOURCES GENERATION"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't generate parallel program"), std::string::npos) << log;
    EXPECT_FALSE(generated("master00.f"));
    EXPECT_FALSE(generated("support.f"));
    EXPECT_FALSE(generated("Makefile.cfg"));
    // The same program without -an is parallel: -an, not the schedule, kept
    // the files away.
    EXPECT_EQ(zarn("full", splitLoopProgram("w"), {"-2sf"}), 0) << log;
    EXPECT_TRUE(generated("master00.f"));
}

}  // namespace
}  // namespace zarn
