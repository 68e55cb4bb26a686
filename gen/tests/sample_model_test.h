// What the generator's unit tests share: the sample program model of the
// model library's tests, built in a directory of the test's own with a
// current environment that names it, and every generator table reset after.
#pragma once

#include <gtest/gtest.h>

#include "flow/options/env.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "gen/names/decls.h"
#include "model_fixture.h"
#include "testing/temp_dir.h"
#include "zivid/nfile.h"

namespace zarn {

template <class Base = ::testing::Test>
class SampleModelTest : public Base {
protected:
    void SetUp() override {
        dava_use = 0;
        AppErr_register();
        Str_as_s(&env->tmpDir, dir.path().c_str());
        Str_as_s(&env->tgDir, dir.path().c_str());
        prog = buildSampleModel(dir.path());
    }
    void TearDown() override {
        Prog_del(prog);
    }

    test::TempDir dir;
    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
};

}  // namespace zarn
