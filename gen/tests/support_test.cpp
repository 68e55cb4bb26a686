// The include files, support.f and the MASTER and WORKER support files of a
// generated program: written for a small model in each execution model with
// and without -im and time profiling, and every file compiled by gfortran
// (with -fimplicit-none too) so that a name left undeclared, a statement
// gfortran refuses or a line past column 72 fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/options/env.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "gen/support/support.h"
#include "model_fixture.h"
#include "testing/child.h"
#include "testing/temp_dir.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

struct SupportCase {
    const char* name;
    int model;
    std::vector<int> switches;
};

class Support : public ::testing::TestWithParam<SupportCase> {};

// Compiles every .f of the directory; the messages of the first failure.
std::string compileAll(const test::TempDir& dir, bool implicitNone) {
    std::vector<std::string> sources;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".f") sources.push_back(entry.path().filename().string());
    if (sources.empty()) return "no source written";
    for (const std::string& source : sources) {
        std::vector<std::string> argv = {test::findProgram("gfortran"), "-std=legacy", "-fallow-argument-mismatch", "-c", source,
                                         "-o", source + ".o"};
        if (implicitNone) argv.push_back("-fimplicit-none");
        if (test::runProgram(argv, dir.file("gfortran.log"), dir.path()) != 0)
            return source + ":\n" + dir.read("gfortran.log") + "\n--- source:\n" + dir.read(source);
    }
    return "";
}

TEST_P(Support, FilesCompile) {
    ASSERT_FALSE(test::findProgram("gfortran").empty()) << "gfortran is not installed";
    const SupportCase& c = GetParam();
    test::TempDir dir;
    dava_use = 0;
    AppErr_register();
    bool profiled = false;
    {
        ModelRun run;
        RunScope use(run);
        Env* env = run.env();
        Str_as_s(&env->tmpDir, dir.path().c_str());
        Str_as_s(&env->tgDir, dir.path().c_str());
        Str_as_s(&env->zarnDir, ZARN_TREE_DIR);
        env->fgc = c.model;
        for (int s : c.switches) Env_setSwt(s);
        profiled = Env_isSwt(EnvSwt_tm) != 0;
        Prog* prog = buildSampleModel(dir.path());
        Sup_writeSupport(prog);
        Prog_del(prog);
    }  // the run closes every file it wrote

    for (const char* name : {"packet.inc", "error.inc", "split.inc", "warning.inc", "net.inc", "memory.inc",
                             "conv.inc", "support.f"})
        EXPECT_TRUE(fs::exists(dir.file(name))) << name;
    EXPECT_EQ(fs::exists(dir.file("profile.inc")), profiled);
    EXPECT_EQ(compileAll(dir, false), "");
    EXPECT_EQ(compileAll(dir, true), "");
}

INSTANTIATE_TEST_SUITE_P(
    Models, Support,
    ::testing::Values(SupportCase{"dynamic", EnvModel_dynamic, {}},
                      SupportCase{"flow", EnvModel_flow, {}},
                      SupportCase{"dynamicImplicitNoneProfiled", EnvModel_dynamic,
                                  {EnvSwt_im, EnvSwt_tm, EnvSwt_tmSave, EnvSwt_tmPrint, EnvSwt_rpdt}},
                      SupportCase{"flowImplicitNoneProfiledTrace", EnvModel_flow,
                                  {EnvSwt_im, EnvSwt_tm, EnvSwt_tmSave, EnvSwt_tmIntegral, EnvSwt_vm, EnvSwt_vw}}),
    [](const ::testing::TestParamInfo<SupportCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn
