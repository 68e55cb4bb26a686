// The LPF tree: a module's tree read from its level-parallel-form and
// statement files (levels, loop types, hidden parts that keep the DO
// records in step, empty levels dropped), damaged files refused, the
// iterator's modes, parent links, the tree check and the derived gains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/lpf/tree.h"
#include "flow/run/run.h"
#include "flow_test_support.h"
#include "formats/parallel/lpf_record.h"
#include "formats/syntax/ins_record.h"
#include "model_fixture.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

using test::runChild;

// A compact picture of a tree: levels as {start-end: ...}, a loop's type
// after its line (P parallel, S sequential) and its body in brackets.
std::string shape(const Obj* node) {
    std::string out;
    if (node->isA == ModClass) {
        Node_forEachChild(const_cast<Obj*>(node), false, [&](Obj* lev) { out += shape(lev); });
        return out;
    }
    if (node->isA == LevClass) {
        const auto* lev = static_cast<const Lev*>(node);
        out += "{" + std::to_string(lev->start) + "-" + std::to_string(lev->end) + ":";
        Node_forEachChild(const_cast<Obj*>(node), false, [&](Obj* ins) { out += " " + shape(ins); });
        return out + "}";
    }
    const auto* ins = static_cast<const Ins*>(node);
    out += std::to_string(ins->start);
    if (ins->type == InsType_parDo) out += "P";
    if (ins->type == InsType_seqDo) out += "S";
    if (ins->levs) {
        out += "[";
        Node_forEachChild(const_cast<Obj*>(node), false, [&](Obj* lev) { out += shape(lev); });
        out += "]";
    }
    return out;
}

struct LpfFiles {
    ByteWriter lpf;
    ByteWriter ins;

    void record(std::int32_t depth, std::vector<std::int32_t> values) { encodeLpfRecord(lpf, {depth, std::move(values)}); }
    void statement(std::int32_t start, std::int32_t type) { encodeInsRecord(ins, {start, 0, start, type, 0, 0, 0, 0}); }
};

class LpfTree : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        Str_as_s(&env->tmpDir, dir.path().c_str());
        writeSourceLines(dir.path(), 40, 40);
        prog = Prog_new();
        addSampleFiles(prog);
        mod = Mod_new_a(2, 1, 40);
        ModLst_app(prog->mods.get(), mod);
        prog->mainMod = prog->lpf = mod;
        prog->firstLine = 1;
        prog->lastLine = 40;
        Prog_newStatTable(prog);
    }
    void TearDown() override {
        Prog_del(prog);
    }
    void write(const LpfFiles& f) {
        dir.write("2.lpf", f.lpf.data());
        dir.write("2.ins", f.ins.data());
    }

    FlowTemp dir;
    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
    Mod* mod = nullptr;
};

// Statements: 2; DO 3..6 {4; 5}; DO 8..14 {DO 9..12 {10}}; DO 16..18 {17}.
LpfFiles sampleFiles() {
    LpfFiles f;
    for (auto [start, type] : std::vector<std::pair<int, int>>{
             {2, 1}, {3, 8}, {4, 1}, {5, 1}, {6, 11}, {8, 8}, {9, 8}, {10, 1}, {12, 11}, {14, 11}, {16, 8}, {17, 1}, {18, 11}})
        f.statement(start, type);
    // Two levels at module level (members out of line order in the second),
    // a zero group for an empty level, and the filling.
    f.record(1, {2, 3, 6, 2, 2, 2, 16, 18, 8, 14, 0, 0, 0});
    f.record(2, {1, 3, 6});
    f.record(3, {2, 4, 4, 5, 5});
    f.record(2, {});
    // The body of DO 8 carries nothing: DO 9 and its body are hidden, yet
    // DO 9 takes its record of 2.ins, so DO 16 finds its own.
    f.record(3, {});
    f.record(4, {});
    f.record(5, {1, 10, 10});
    f.record(2, {1, 16, 18});
    f.record(3, {1, 17, 17});
    return f;
}

TEST_F(LpfTree, AModuleTreeFromItsFiles) {
    write(sampleFiles());
    Lpf_rd(mod, mod, prog);
    EXPECT_EQ(shape(mod), "{2-6: 2 3P[{4-5: 4 5}]}{8-18: 8S 16P[{17-17: 17}]}");

    Stat* loop = Prog_getStat(prog, 3);
    ASSERT_NE(loop->dol, nullptr);
    EXPECT_EQ(loop->dol->end, 6);
    EXPECT_EQ(loop->ins, Node_find(Ins_key(3), mod));
    EXPECT_EQ(Ins_savedType(loop->ins), InsType_parDo);
    Prog_releaseStat(prog, loop);
    EXPECT_FALSE(Prog_hasStat(prog, 10)) << "a statement below an empty linear area is not built";
    Stat* plain = Prog_getStat(prog, 2);
    EXPECT_EQ(plain->dol, nullptr);
    Prog_releaseStat(prog, plain);

    // Records of one depth in a row share their area number.
    Lev* last = static_cast<Lev*>(Node_find(Lev_key(17), mod));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->linArea, 9);
}

TEST_F(LpfTree, AnEmptyFileLeavesTheModuleWithoutLevels) {
    write(LpfFiles{});
    Lpf_rd(mod, mod, prog);
    EXPECT_EQ(mod->levs->len, 0u);
}

TEST_F(LpfTree, DamagedFilesEndTheRun) {
    struct Case {
        const char* what;
        LpfFiles files;
        const char* message;
    };
    std::vector<Case> cases;
    {
        LpfFiles f;  // a DO record with no DO statement left in 2.ins
        f.statement(3, 1);
        f.record(1, {1, 3, 3});
        f.record(2, {});
        cases.push_back({"no DO record", std::move(f), "Unable to read file"});
    }
    {
        LpfFiles f;  // depth 3 straight under the module
        f.statement(3, 1);
        f.record(3, {1, 3, 3});
        cases.push_back({"depth that does not fit", std::move(f), "Internal: source/lpf"});
    }
    {
        LpfFiles f;  // a parallel loop's group of two members
        f.statement(3, 8);
        f.record(1, {1, 3, 6});
        f.record(2, {2, 3, 6, 4, 4});
        cases.push_back({"loop group of two", std::move(f), "Fals"});
    }
    {
        LpfFiles f;  // a group that runs past the record's values
        f.statement(3, 1);
        f.record(1, {2, 3, 3});
        cases.push_back({"group past the values", std::move(f), "2.lpf"});
    }
    for (const Case& c : cases) {
        write(c.files);
        auto run = runChild([&] { Lpf_rd(mod, mod, prog); });
        EXPECT_TRUE(run.exited) << c.what;
        EXPECT_EQ(run.status, -6) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    }
}

class LpfWalk : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        Str_as_s(&env->tmpDir, dir.path().c_str());
        prog = buildSampleModel(dir.path());
        main = prog->mainMod;
        sub = Prog_mod(prog, 3);
    }
    void TearDown() override {
        Prog_del(prog);
    }
    std::string walk(int mode, Obj* node) {
        std::string out;
        Own<LpfI, LpfI_del> li(LpfI_new(prog, mode, node));
        while (LpfI_cont(li.get())) {
            Obj* n = LpfI_tnext(li.get());
            out += n->isA == ModClass   ? " M" + std::to_string(static_cast<Mod*>(n)->num)
                   : n->isA == LevClass ? " L" + std::to_string(static_cast<Lev*>(n)->start)
                                        : " I" + std::to_string(static_cast<Ins*>(n)->start);
        }
        return out;
    }

    FlowTemp dir;
    ModelRun run;
    RunScope use{run};
    Env* env = run.env();
    Prog* prog = nullptr;
    Mod* main = nullptr;
    Mod* sub = nullptr;
};

TEST_F(LpfWalk, IteratorModes) {
    Obj* call = Node_find(Ins_key(8), main);
    Obj* loop = Node_find(Ins_key(3), main);
    EXPECT_EQ(walk(LpfI_allModules, nullptr), " M2 L2 I2 I3 L4 I4 I5 I8 M3 L12 I12 I13");
    EXPECT_EQ(walk(LpfI_subtree, main), " M2 L2 I2 I3 L4 I4 I5 I8");
    EXPECT_EQ(walk(LpfI_subtree, Node_find(Ins_key(2), main)), " I2");
    EXPECT_EQ(walk(LpfI_children, Node_find(Lev_key(2), main)), " I2 I3 I8");
    EXPECT_EQ(walk(LpfI_children, call), "");
    EXPECT_EQ(walk(LpfI_childrenCalls, call), " M3");
    EXPECT_EQ(walk(LpfI_childrenCalls, loop), " L4");

    Own<LpfI, LpfI_del> li(LpfI_new(prog, LpfI_children, main));
    EXPECT_EQ(LpfI_tnext(li.get()), Node_find(Lev_key(2), main));
    EXPECT_FALSE(LpfI_cont(li.get()));
    LpfI_restart(li.get());
    EXPECT_TRUE(LpfI_cont(li.get()));
    auto run = runChild([&] {
        LpfI_tnext(li.get());
        LpfI_tnext(li.get());
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_NE(run.err.find("LpfI_cont(li)"), std::string::npos);
}

TEST_F(LpfWalk, ParentsAndTheTreeCheck) {
    Obj* call = Node_find(Ins_key(8), main);
    Obj* top = Node_find(Lev_key(2), main);
    EXPECT_TRUE(Lpf_isTree(main, prog));
    // A second instruction calling the same module: the module is met twice,
    // unless one of the calling instructions is frozen.
    auto* second = static_cast<Ins*>(Node_find(Ins_key(2), main));
    second->calls.reset(Lst_newShallow());
    Lst_app(second->calls.get(), sub);
    EXPECT_FALSE(Lpf_isTree(main, prog));
    LB_setFlag(second->lb.get(), LBFlag_notSched);
    EXPECT_TRUE(Lpf_isTree(main, prog));

    Lpf_linkParents(prog, main);
    EXPECT_EQ(Node_lb(call)->parents->last->data, top);
    EXPECT_EQ(Node_lb(top)->parents->last->data, main);
    ASSERT_EQ(Node_lb(sub)->parents->len, 2u);
    EXPECT_EQ(Lst_memInPos(Node_lb(sub)->parents.get(), 1), second);
    EXPECT_EQ(Lst_memInPos(Node_lb(sub)->parents.get(), 2), call);
    EXPECT_EQ(Node_lb(Node_find(Lev_key(12), sub))->parents->len, 1u) << "walked again, not linked again";
}

TEST_F(LpfWalk, GainsOfANodeAndOfTheProgram) {
    Obj* lev = Node_find(Lev_key(2), main);
    LB* lb = Node_lb(lev);
    lb->seqTime = 400;
    lb->gain = 300;
    lb->gainIfPar = 200;
    lb->numPartsIfPar = 3;
    prog->seqTime = 1000;
    EXPECT_DOUBLE_EQ(Node_speedup(lev), 4);
    EXPECT_DOUBLE_EQ(Node_relGain(lev), 75);
    EXPECT_DOUBLE_EQ(Node_progSpeedup(lev, prog), 1000.0 / 700);
    EXPECT_DOUBLE_EQ(Node_progGain(lev, prog), 30);
    EXPECT_DOUBLE_EQ(Node_speedupIfPar(lev), 2);
    EXPECT_EQ(Node_numPartsIfPar(lev), 3u);
    EXPECT_DOUBLE_EQ(Node_gainIfPar(main), 0);
    EXPECT_EQ(Node_numPartsIfPar(main), 1u);

    lb->seqTime = 0;
    EXPECT_DOUBLE_EQ(Node_speedup(lev), 1);
    EXPECT_DOUBLE_EQ(Node_relGain(lev), 0);
    lb->seqTime = 300;
    auto run = runChild([&] { Node_speedup(lev); });
    EXPECT_EQ(run.status, -6);
    EXPECT_NE(run.err.find("(seqTime - Node_gain(node)) > 0"), std::string::npos);
}

TEST_F(LpfWalk, CalledModulesOfASubtree) {
    Stat* call = Prog_getStat(prog, 8);
    call->calledMods.reset(Vec_new());
    Vec_set(call->calledMods.get(), 3);
    Prog_releaseStat(prog, call);
    Vec set;
    Node_calledMods(main, &set, prog);
    EXPECT_EQ(Vec_numSet(&set), 1u);
    EXPECT_TRUE(Vec_bit(&set, 3));
}

}  // namespace
}  // namespace zarn
