// The transfer code of descriptor items, written for a split loop of a small
// model: which items travel in each direction, side and model, the strided
// call and its element fallback, the buffered element form and its flush,
// reductions and induction variables, overlaps, and the loop subscripts that
// may and may not be taken by stride.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/run/run.h"
#include "flow/stat/stat.h"
#include "formats/data/length_file.h"
#include "gen/names/decls.h"
#include "gen/names/snames.h"
#include "gen/transfer/reach.h"
#include "gen/transfer/transfer.h"
#include "sample_model_test.h"

namespace zarn {
namespace {

struct ItemCase {
    const char* name;
    std::int32_t type;  // DitemType
    const char* local;  // the local the item names
    std::string str1, str2, str3;
    int model;
    int direction, side;
    bool bcast;
    std::vector<std::string> expected;  // lines that must appear, in this order
    std::vector<std::string> absent;    // texts that must not appear
};

class Transfers : public SampleModelTest<> {
protected:
    void SetUp() override {
        SampleModelTest::SetUp();
        Mod* main = Prog_mod(prog, 2);
        // Locals: i (0), a(100) (1), then s, b(10,20), c*8, n, x.
        addLocal(main, 2, "s", doublePrecision, 0, {});
        addLocal(main, 3, "b", realDtype, 0, {{"1", "10"}, {"1", "20"}});
        addLocal(main, 4, "c", characterDtype, 8, {{"1", "5"}});
        addLocal(main, 5, "n", integerDtype, 0, {});
        // Dummy arguments: x(l:n), h(lh, *), y(ly), and the scalars l, lh, ly.
        addLocal(main, 6, "x", doublePrecision, 0, {{"l", "n"}}, true);
        addLocal(main, 7, "h", doublePrecision, 0, {{"1", "lh"}, {"1", "*"}}, true);
        addLocal(main, 8, "y", doublePrecision, 0, {{"1", "ly"}}, true);
        addLocal(main, 9, "l", integerDtype, 0, {}, true);
        addLocal(main, 10, "lh", integerDtype, 0, {}, true);
        addLocal(main, 11, "ly", integerDtype, 0, {}, true);
        // A dummy of constant bounds: z(10).
        addLocal(main, 12, "z", doublePrecision, 0, {{"1", "10"}}, true);
        Vec_set(&main->isArg, 5);
        main->nvl = 13;
        loop = static_cast<Ins*>(Node_find(Ins_key(3), main));
        Ins_setWtype(loop, InsWType_loopWrk);
    }
    void TearDown() override {
        SampleModelTest::TearDown();
    }
    void addLocal(Mod* mod, std::int32_t num, const char* name, int type, std::int32_t len,
                  std::vector<std::pair<const char*, const char*>> dims, bool argument = false) {
        Lname* ln = Lname_new(num, name, type);
        ln->len = len;
        std::int32_t elem = type == characterDtype ? len : Dtype_length(type);
        std::int32_t count = 1;
        for (std::size_t k = 0; k < dims.size(); ++k) {
            Dim* d = Dim_new(static_cast<std::int32_t>(k) + 1);
            Str_as_s(&d->slow, dims[k].first);
            Str_as_s(&d->sup, dims[k].second);
            DimArr_addAt(ln->dims.get(), d, static_cast<std::int32_t>(k) + 1);
            count *= std::atoi(dims[k].second);
        }
        ln->size = elem * count;
        LnameArr_addAt(mod->lnames.get(), ln, num);
        if (!dims.empty()) Vec_set(&mod->isArr, static_cast<std::uint32_t>(num));
        Vec_set(argument ? &mod->isArg : &mod->isLoc, static_cast<std::uint32_t>(num));
    }
    // The loop's statement with one item naming `local` (and, with
    // `alsoOut`, an output item of the same section), its DO running from
    // `low` to `up`.
    void setItem(std::int32_t type, const char* local, const std::string& str1, const std::string& str2,
                 const std::string& str3, const char* low = nullptr, const char* up = nullptr,
                 bool alsoOut = false, std::int32_t flags = 0) {
        Stat* s = Prog_getStat(prog, 3);
        DitemLst_del(s->dol->des->items.release());
        s->dol->des->items.reset(DitemLst_new());
        Mod* main = Prog_mod(prog, 2);
        Ditem* d = Ditem_new(static_cast<std::uint32_t>(prog->nvg + Mod_findLname(main, local)->num), type);
        Str_as_s(&d->str1, str1.c_str());
        Str_as_s(&d->str2, str2.c_str());
        Str_as_s(&d->str3, str3.c_str());
        d->size = Mod_findLname(main, local)->size;
        d->flags = flags;
        DitemLst_app(s->dol->des->items.get(), d);
        if (alsoOut) {
            Ditem* o = Ditem_new(d->name, DitemType_out);
            Str_as_s(&o->str1, str1.c_str());
            o->size = d->size;
            o->flags = flags;
            DitemLst_app(s->dol->des->items.get(), o);
        }
        Str_as_s(&s->dol->sstep, "1");
        if (low) Str_as_s(&s->dol->slow, low);
        if (up) Str_as_s(&s->dol->sup, up);
        Prog_chgStat(prog, s);
        Prog_releaseStat(prog, s);
    }
    std::string generate(const ItemCase& c) {
        env->fgc = c.model;
        setItem(c.type, c.local, c.str1, c.str2, c.str3);
        Out_open(prog, OutKind_any, dir.file("t.f").c_str(), "w");
        Ins_genTransfers(prog, loop, c.direction, c.side, c.bcast, nullptr);
        Out_close();
        return dir.read("t.f");
    }

    Ins* loop = nullptr;
};

// The statements of generated code, one a line: indentation dropped and
// continuation lines joined to the line they continue.
std::string squeezed(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        bool continued = line.size() > 6 && line.compare(0, 5, "     ") == 0 && line[5] != ' ';
        std::string body = continued ? line.substr(6) : line;
        std::size_t first = body.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (continued && !lines.empty()) lines.back() += body.substr(first);
        else lines.push_back(body.substr(first));
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

const std::string sec(const char* low, const char* up, const char* step, const char* over = nullptr) {
    std::string s = "\x11" + std::string(low) + "\t" + up + "\t" + step;
    if (over) s += "\x1a" + std::string(over) + "\x1b";
    return s + "\x10";
}

TEST_F(Transfers, ItemsByDirectionSideAndModel) {
    const std::vector<ItemCase> cases = {
        {"input scalar, FLOW master sends", DitemType_in, "n", "n", "", "", EnvModel_flow, Transfer_send,
         Transfer_master, false, {"call zarn_net_send( n, 1, 0, 4 )"}, {"zarn_buf_elems"}},
        {"input scalar, DYNAMIC: nothing", DitemType_in, "n", "n", "", "", EnvModel_dynamic, Transfer_send,
         Transfer_master, false, {}, {"call"}},
        {"input scalar, FLOW worker receives", DitemType_in, "n", "n", "", "", EnvModel_flow, Transfer_receive,
         Transfer_worker, false, {"call zarn_net_receive( n, 1, 0, 4 )"}, {}},
        {"output is not sent by the master", DitemType_out, "n", "n", "", "", EnvModel_flow, Transfer_send,
         Transfer_master, false, {}, {"call"}},
        {"CHARACTER*8 element travels whole", DitemType_in, "c", "c(2)", "", "", EnvModel_flow, Transfer_send,
         Transfer_master, false, {"call zarn_net_send( c(2), 1, 0, 8 )"}, {}},
        {"loop element a($) by stride, inside the local array's declared bounds", DitemType_out, "a", "a($)", "",
         "", EnvModel_flow, Transfer_send, Transfer_worker, false,
         {"zarn_buf_elems = 0", "zarn_conv_elems = ((i_zarn_up) - (i_zarn_low) + (1))/(1)",
          "zarn_conv_bytes = (zarn_conv_elems) * 4", "zarn_conv_step = 0",
          "if (zarn_conv_bytes .ge. ZARN_MIN_CONV_BYTES .and. (i_zarn_low) .ge. (1) .and. (i_zarn_low) .le. (100) "
          ".and. ((i_zarn_low) + ((zarn_conv_elems) - 1)*(1)) .ge. (1) .and. ((i_zarn_low) + ((zarn_conv_elems) - "
          "1)*(1)) .le. (100)) then",
          "call zarn_net_send(a(i_zarn_low),zarn_conv_elems,zarn_conv_step,4)", "else",
          "do zarn_dim_1 = (i_zarn_low), (i_zarn_up), (1)",
          "if ((zarn_dim_1) .ge. (1) .and. (zarn_dim_1) .le. (100)) then",
          "if (zarn_buf_elems .eq. zarn_max_real_elems) then",
          "zarn_real_buf(zarn_buf_elems) = a(zarn_dim_1)", "enddo", "endif", "if (zarn_buf_elems .gt. 0) then"},
         {}},
        {"loop element of a dummy array moves whole, without a bounds test", DitemType_in, "x", "x($)", "", "",
         EnvModel_flow, Transfer_send, Transfer_master, false,
         {"if (zarn_conv_bytes .ge. ZARN_MIN_CONV_BYTES) then",
          "call zarn_net_send(x(i_zarn_low),zarn_conv_elems,zarn_conv_step,8)", "else",
          "do zarn_dim_1 = (i_zarn_low), (i_zarn_up), (1)",
          "zarn_doubleprecision_buf(zarn_buf_elems) = x(zarn_dim_1)"},
         {".ge. (l)", ".le. (n)"}},
        {"loop element running downwards is not strided", DitemType_out, "a", "a(101-$)", "", "", EnvModel_flow,
         Transfer_send, Transfer_worker, false,
         {"do i_zarn = i_zarn_low, i_zarn_up, (1)", "call zarn_net_send( a(101-i_zarn), 1, 0, 4 )", "enddo"},
         {"zarn_conv_step"}},
        {"section of the second dimension: stride of the rows", DitemType_in, "b", "b(3\t" + sec("1", "20", "2") + ")",
         "", "", EnvModel_flow, Transfer_send, Transfer_master, false,
         {"zarn_conv_elems = ((20) - (1) + (2))/(2)", "zarn_conv_step = (10 - (1) + 1)*(2) - 1",
          "call zarn_net_send(b(3,1),zarn_conv_elems,zarn_conv_step,4)"},
         {}},
        {"section with overlap: bounds cut on all but the last part", DitemType_out, "a",
         "a(" + sec("$", "$+1", "1", "1") + ")", "", "", EnvModel_flow, Transfer_receive, Transfer_master, false,
         {"zarn_not_last_loop = 0", "if ( i_zarn_cur .ne. i_zarn_lst ) zarn_not_last_loop = 1",
          "do i_zarn = i_zarn_low, i_zarn_up, (1)",
          "zarn_dim_1_up = (min((i_zarn+1), ((i_zarn_up+1) - zarn_not_last_loop*(1))))"},
         {}},
        {"reduction: master receives into the copy and combines", DitemType_reduction, "s", "s", "s = s + #",
         "s = 0", EnvModel_flow, Transfer_receive, Transfer_master, false,
         {"call zarn_net_receive( s_zarn, 1, 0, 8 )", "s = s + s_zarn"}, {"s = 0"}},
        {"reduction: worker starts from the initial value", DitemType_reduction, "s", "s", "s = s + #", "s = 0",
         EnvModel_flow, Transfer_receive, Transfer_worker, false, {"s = 0"}, {"call"}},
        {"reduction: master sends nothing", DitemType_reduction, "s", "s", "s = s + #", "s = 0", EnvModel_flow,
         Transfer_send, Transfer_master, false, {}, {"call", "s = "}},
        {"induction: worker starts at the part's value", DitemType_induction, "n", "n", "n = n + 1", "",
         EnvModel_flow, Transfer_receive, Transfer_worker, false,
         {"call zarn_net_receive( n_zarn_low, 1, 0, 4 )", "call zarn_net_receive( n_zarn_up, 1, 0, 4 )",
          "n = n_zarn_low"},
         {}},
        {"broadcast of an output section", DitemType_out, "a", "a(" + sec("1", "100", "1") + ")", "", "",
         EnvModel_dynamic, Transfer_send, Transfer_master, true,
         {"call zarn_broadcast(a(1),zarn_conv_elems,zarn_conv_step,4)",
          "if (zarn_is_master(zarn_n) .and. (zarn_buf_elems.gt.0)) then"},
         {"zarn_prof"}},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = squeezed(generate(c));
        std::size_t at = 0;
        for (const std::string& line : c.expected) {
            std::size_t found = text.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << text;
            if (found != std::string::npos) at = found + line.size();
        }
        for (const std::string& none : c.absent) EXPECT_EQ(text.find(none), std::string::npos) << none << "\nin:\n" << text;
    }
}

// What the sections of dummy arrays reach against their declared bounds,
// with the loop's bounds put in for its variable: x(l:n), h(lh, *), y(ly)
// and z(10) are dummies, n, l, lh and ly scalar dummies. Each case moves the
// array in, and the marked ones out as well. A section whose declared
// bounds stand for subscripts the analysis could not describe (its item
// marked undescribed) is known against nothing where it travels. A FLOW
// worker's slot holds the callers' largest array where a bound is not
// constant, the declared extent where all are: there an end that does not
// compare with the bound (z(10) run to z(n)) leaves the section unplaced.
// A start that does not compare with the declared lower bound reaches as
// far before the dummy as the callers' arrays hold before the element they
// pass, as the data analysis wrote it (%d.AST, the byte counted from 1):
// nothing for whole arrays, K-1 elements for X(K), and where it is unknown
// (0) the section is not placed.
// An array read and written whose last dimension is declared to a name is
// known only where the run's end compares with it, whatever the end is.
TEST_F(Transfers, DummyReaches) {
    struct ReachCase {
        const char* name;
        const char* local;
        std::string str1;
        const char* low;
        const char* up;
        int model;
        bool readAndWritten, travels, bounded;
        std::int64_t below, above;
        std::int32_t flags = 0;
        bool placed = true;
        std::int32_t callersStart = 1;  // written for the dummy to %d.AST
    };
    const std::vector<ReachCase> cases = {
        {"one before the first and one past the last declared element", "x", "x(" + sec("$-1", "$+1", "1") + ")",
         "l", "n", EnvModel_flow, false, true, true, 1, 1},
        {"the loop over the declared range", "x", "x($)", "l", "n", EnvModel_flow, false, true, true, 0, 0},
        {"a start from another name, the slot the callers' array", "x", "x($+2)", "1", "n", EnvModel_flow, false,
         true, true, 0, 2},
        {"a start from another name where a caller passes X(3)", "x", "x($+2)", "1", "n", EnvModel_flow, false,
         true, true, 2, 2, 0, true, 17},
        {"a start from another name where the callers' start is unknown", "x", "x($+2)", "1", "n", EnvModel_flow,
         false, true, true, 0, 0, 0, false, 0},
        {"a range from a constant to one past the bound", "y", "y(" + sec("1", "ly+1", "1") + ")", "1",
         "n", EnvModel_flow, false, true, true, 0, 1},
        {"read and written, run to one argument, declared to another", "y", "y($)", "1", "n", EnvModel_flow, true,
         true, false, 0, 0},
        {"read and written, run to a name no argument holds (a COMMON member)", "y", "y($)", "1", "m",
         EnvModel_flow, true, true, false, 0, 0},
        {"read and written, run to an expression", "y", "y($)", "1", "2*n", EnvModel_dynamic, true, true, false, 0,
         0},
        {"read and written, run to a name beside a constant bound, placed nowhere in FLOW", "z", "z($)", "1", "m",
         EnvModel_flow, true, true, true, 0, 0, 0, false},
        {"read and written, run to the bound less one", "y", "y($)", "1", "ly-1", EnvModel_dynamic, true, true, true,
         0, 0},
        {"read and written, a range one past the bound", "y", "y(" + sec("$", "ly+1", "1") + ")", "1", "ly",
         EnvModel_flow, true, true, true, 0, 1},
        {"read and written, one element the statements name", "y", "y(n)", "1", "n", EnvModel_flow, true, true, true,
         0, 0},
        {"only read, run to one argument, declared to another", "y", "y($)", "1", "n", EnvModel_flow, false, true,
         true, 0, 0},
        {"run to a constant beside an argument's bound", "y", "y($)", "1", "10", EnvModel_flow, false, true, true, 0, 0},
        {"one element the statements name, the slot the callers' array", "y", "y(n)", "1", "n", EnvModel_flow, false,
         true, true, 0, 0},
        {"one element the statements name past a constant bound is not placed", "z", "z(n)", "1", "n",
         EnvModel_flow, false, true, true, 0, 0, 0, false},
        {"a constant start before a constant bound", "z", "z($-2)", "1", "10", EnvModel_flow, false, true, true, 2,
         0},
        {"constant bound run to a name is not placed", "z", "z($)", "1", "n", EnvModel_flow, false, true, true, 0, 0,
         0, false},
        {"constant bound, the loop inside it", "z", "z($+1)", "1", "9", EnvModel_flow, false, true, true, 0, 0},
        {"constant bound, one past it", "z", "z(" + sec("$-1", "$+1", "1") + ")", "1", "10", EnvModel_flow, false,
         true, true, 1, 1},
        {"rows to another argument than the leading bound, assumed size", "h", "h(" + sec("1", "n", "1") + "\t$)",
         "1", "n", EnvModel_flow, false, true, true, 0, 0},
        {"an input moves nowhere in the DYNAMIC model", "y", "y($)", "1", "n", EnvModel_dynamic, false, false, true, 0, 0},
        {"declared bounds for an undescribed subscript", "x", "x(" + sec("l", "n", "1") + ")", "l", "n",
         EnvModel_flow, false, true, false, 0, 0, desItemUndescribed},
        {"the same, read and written in the DYNAMIC model", "x", "x(" + sec("l", "n", "1") + ")", "l", "n",
         EnvModel_dynamic, true, true, false, 0, 0, desItemUndescribed},
        {"the same, an input of the DYNAMIC model", "x", "x(" + sec("l", "n", "1") + ")", "l", "n",
         EnvModel_dynamic, false, false, true, 0, 0, desItemUndescribed},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        env->fgc = c.model;
        setItem(DitemType_in, c.local, c.str1, "", "", c.low, c.up, c.readAndWritten, c.flags);
        Mod* main = Prog_mod(prog, 2);
        std::vector<std::int32_t> starts(static_cast<std::size_t>(prog->nvg + main->nvl), 0);
        starts[static_cast<std::size_t>(prog->nvg + Mod_findLname(main, c.local)->num)] = c.callersStart;
        ByteWriter out;
        encodeLengths(out, starts);
        dir.write(std::to_string(main->num) + ".ast", out.data());
        const std::vector<DummyReach> found = Gen_dummyReaches(prog, Prog_mod(prog, 2), loop);
        ASSERT_EQ(found.size(), c.travels ? 1u : 0u);
        if (!c.travels) continue;
        EXPECT_EQ(found[0].name, c.local);
        EXPECT_EQ(found[0].bounded, c.bounded);
        if (!c.bounded) continue;
        EXPECT_EQ(found[0].placed, c.placed);
        if (!c.placed) continue;
        EXPECT_EQ(found[0].below, c.below);
        EXPECT_EQ(found[0].above, c.above);
    }
}

TEST_F(Transfers, ForwardLoopSubscripts) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"$", true}, {"$+1", true}, {"$-2", true}, {"k+$", true}, {"k+$-1", true},
        {"m+1-$", false}, {"-$", false}, {"2*$", false}, {"$*2", false}, {"k-$+1", false}, {"$+$", false},
    };
    for (const auto& [text, forward] : cases) EXPECT_EQ(Gen_isForwardIndex(text), forward) << text;
}

// An item naming no global and no local of its module comes only from a
// damaged flow file: it ends the stage with internal error 10 at once,
// before its bit grows the name sets that every declaration walk steps
// through (such a file once kept the generator busy for ten seconds).
TEST_F(Transfers, AnItemPastTheModulesNamesIsAnInternalError) {
    Stat* s = Prog_getStat(prog, 3);
    DitemLst_app(s->dol->des->items.get(), Ditem_new(static_cast<std::uint32_t>(prog->nvg) + 0xFF0005u, DitemType_in));
    Prog_chgStat(prog, s);
    Prog_releaseStat(prog, s);
    EXPECT_EXIT(Mod_argNames(Prog_mod(prog, 2), prog, loop, Select_in | Select_out),
                ::testing::ExitedWithCode(static_cast<unsigned char>(-6)), "ditem->name < prog->nvg \\+ mod->nvl");
}

}  // namespace
}  // namespace zarn
