// Modules whose worker parts the generated code could not carry stay
// sequential: a local that hides an intrinsic the generated routines call
// (a variable, an argument, an EXTERNAL user function), and, in the FLOW
// model, a dummy array of unknown size, which has no place in the WORKER's
// parameter buffer. A plain reference to the intrinsic keeps the module
// parallel.
#include <gtest/gtest.h>

#include <string>

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "gen/frame/run.h"
#include "sample_model_test.h"

namespace zarn {
namespace {

struct RefusalCase {
    const char* what;
    const char* name;      // the local added to the module with the split loop
    Vec Mod::*set;         // the set that says what the local is
    bool array;            // declared as a dummy array of unknown size
    int model;
    const char* message;   // the report expected, empty when the module stays parallel
};

class Refusal : public SampleModelTest<::testing::TestWithParam<RefusalCase>> {
protected:
    void SetUp() override {
        SampleModelTest::SetUp();
        Env_setSwt(EnvSwt_ds);
    }
};

TEST_P(Refusal, UnsafeModuleStaysSequentialWithItsMessage) {
    const RefusalCase& c = GetParam();
    env->fgc = c.model;
    Mod* main = Prog_mod(prog, 2);
    Ins* loop = static_cast<Ins*>(Node_find(Ins_key(3), main));
    Ins_setWtype(loop, InsWType_loopWrk);
    main->hasWrk = -1;
    const std::int32_t k = main->nvl;
    Lname* ln = Lname_new(k, c.name, doublePrecision);
    ln->size = c.array ? 0 : 8;
    if (c.array) {
        Dim* d = Dim_new(1);
        Str_as_s(&d->slow, "1");
        Str_as_s(&d->sup, "*");
        DimArr_addAt(ln->dims.get(), d, 1);
        Vec_set(&main->isArr, static_cast<std::uint32_t>(k));
    }
    LnameArr_addAt(main->lnames.get(), ln, k);
    main->nvl = k + 1;
    Vec_set(&(main->*(c.set)), static_cast<std::uint32_t>(k));

    ::testing::internal::CaptureStderr();
    const bool left = Gen_refuseUnsafeModules(prog);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const bool refused = *c.message != '\0';
    EXPECT_EQ(left, !refused) << err;
    EXPECT_EQ(Ins_wtype(loop), refused ? InsWType_undef : InsWType_loopWrk);
    EXPECT_EQ(Mod_hasWrk(main, prog) != 0, !refused);
    if (refused) EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Gen, Refusal,
    ::testing::Values(
        RefusalCase{"VariableMax", "max", &Mod::isLoc, false, EnvModel_flow,
                    "Variable 'max' in module '*main' redeclares intrinsic function used by ZARN"},
        RefusalCase{"ArgumentSign", "Sign", &Mod::isArg, false, EnvModel_dynamic,
                    "Variable 'sign' in module '*main' redeclares intrinsic function used by ZARN"},
        RefusalCase{"ExternalMin", "min", &Mod::isExtern, false, EnvModel_dynamic, "Variable 'min' in module"},
        RefusalCase{"IntrinsicReferenceKept", "sqrt", &Mod::isIntr, false, EnvModel_flow, ""},
        RefusalCase{"OtherNameKept", "maxval", &Mod::isLoc, false, EnvModel_flow, ""},
        RefusalCase{"UnknownSizeFlow", "x", &Mod::isArg, true, EnvModel_flow,
                    "Dummy array 'x' of module '*main' has unknown size"},
        RefusalCase{"UnknownSizeDynamicKept", "x", &Mod::isArg, true, EnvModel_dynamic, ""}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace zarn
