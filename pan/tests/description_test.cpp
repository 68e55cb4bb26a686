// What zarn.pan writes about the constructs it finds: byte-exact goldens of
// the construct descriptions, the pragma texts and the whole listing of a
// small project of three source files, and tables of the bound texts,
// typed constants and element counts those texts are made of.
//
// ZARN_UPDATE_GOLDENS=1 rewrites the goldens from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "pan/pan.h"
#include "pan/tests/pan_support.h"
#include "stage/names.h"
#include "stage/profile.h"

namespace zarn::test {
namespace {

fs::path heatDir() { return fs::path(ZARN_SOURCE_DIR) / "pan" / "tests" / "projects" / "heat"; }

void compareGolden(const fs::path& golden, const std::string& actual) {
    if (std::getenv("ZARN_UPDATE_GOLDENS") != nullptr) writeText(golden, actual);
    EXPECT_EQ(actual, readText(golden)) << golden;
}

TEST(PanDescriptions, GoldensOfAThreeFileProject) {
    Scratch scratch;
    PanProject p(scratch.path());
    for (const char* f : {"main.f", "init.f", "report.f"}) p.source(f, readText(heatDir() / f));
    ASSERT_TRUE(p.analyseWithStages()) << p.sanOutput << p.danOutput;
    RunResult r = p.pan({"-info", "-np4"});
    ASSERT_EQ(r.status, 0) << r.output;
    // The DATA pragma describes what the second call of the block receives
    // and sends, so its sets no longer meet the first call's; the first
    // call writes to a file (in its callee), which the user is told of.
    EXPECT_EQ(r.output,
              "2428 : **Error** report.f (4): Usage of 'ZARN_FILE' inhibits parallelization of DO LOOP\n"
              "2404 : **Error** report.f (4): File operations in the scope of pragma\n");

    std::string des, txt;
    for (const char* m : {"*main", "init", "report", "show"}) {
        des += std::string("== ") + m + "\n" + p.des(m);
        txt += std::string("== ") + m + "\n" + p.txt(m);
        // The dumps show every byte: encoding what they decoded gives the file back.
        auto bytes = p.moduleFile(m, "des");
        auto decoded = decodeDesFile(bytes);
        ASSERT_TRUE(decoded) << m;
        ByteWriter again;
        encodeDesFile(again, decoded.value());
        EXPECT_EQ(again.data(), bytes) << m;
        auto texts = decodePragTextRecords(p.moduleFile(m, "txt"));
        ASSERT_TRUE(texts) << m;
        ByteWriter textsAgain;
        for (const auto& t : texts.value()) encodePragTextRecord(textsAgain, t);
        EXPECT_EQ(textsAgain.data(), p.moduleFile(m, "txt")) << m;
    }
    compareGolden(heatDir() / "expected.des", des);
    compareGolden(heatDir() / "expected.txt", txt);
    compareGolden(heatDir() / "expected.PAR", p.listing());

    // Without -info the pragma texts are the same and no listing is written.
    fs::remove(p.out() / "project.prj.PAR");
    RunResult quiet = p.pan({"-np4"});
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_FALSE(fs::exists(p.out() / "project.prj.PAR"));
    std::string quietTxt;
    for (const char* m : {"*main", "init", "report", "show"}) quietTxt += std::string("== ") + m + "\n" + p.txt(m);
    EXPECT_EQ(quietTxt, txt);
}

// Where a subscript cannot be described (a read through an index array)
// the section is the array's declared bounds, which read in the text just
// as a loop over the declared range does; the item is marked whatever the
// dimension, for a dummy (whose declared bounds may be a note) as for a
// local (whose bounds are its storage: the generator tells them apart).
// W's rows are undescribed while the loop runs its columns: a row past the
// leading bound is an element of another column, which the part that runs
// column J does not move, so W is marked too. A section the loop
// describes is not marked, nor an assumed-size dummy whose callers all pass
// the same stretch of an array of known size: it ends where theirs ends.
TEST(PanDescriptions, DeclaredBoundsForUndescribedSubscriptsAreMarked) {
    Scratch scratch;
    PanProject p(scratch.path());
    p.source("main.f",
             "      program main\n"
             "      integer a(101), ix(100), s, i, b(2, 100), c(2, 101)\n"
             "      do 10 i = 1, 100\n"
             "         a(i) = i\n"
             "         ix(i) = i + 1\n"
             " 10   continue\n"
             "      a(101) = 0\n"
             "      call gath(a, ix, 100, s, b, c)\n"
             "      call sized(a, ix, 100, s)\n"
             "      print *, s\n"
             "      end\n"
             "      subroutine gath(x, idx, n, s, w, v)\n"
             "      integer n, x(n), idx(n), s, j, loc(100), w(2, n), v(2, n)\n"
             "      do 10 j = 1, 100\n"
             "         loc(j) = j\n"
             " 10   continue\n"
             "      do 20 j = 1, n\n"
             "         s = s + x(idx(j)) + loc(idx(j))\n"
             "     &       + w(idx(j) - j, j) + v(1, idx(j))\n"
             " 20   continue\n"
             "      do 30 j = 1, n\n"
             "         s = s + x(j)\n"
             " 30   continue\n"
             "      end\n"
             "      subroutine sized(p, idx, n, s)\n"
             "      integer n, p(*), idx(*), s, j\n"
             "      do 10 j = 1, n\n"
             "         s = s + p(idx(j))\n"
             " 10   continue\n"
             "      end\n");
    ASSERT_TRUE(p.analyseWithStages()) << p.sanOutput << p.danOutput;
    RunResult r = p.pan();
    ASSERT_EQ(r.status, 0) << r.output;
    // The items of the loop bodies that read arrays, each with its mark.
    auto items = [&](const std::string& m) {
        std::string dump = p.des(m), out;
        bool body = false;
        std::istringstream lines(dump);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("construct")) body = line.find(" type=1 ") != std::string::npos;
            std::size_t text = line.find(" \"");
            if (!body || text == std::string::npos || line.find('(') == std::string::npos) continue;
            out += line.substr(text + 2, line.find('(', text) - text - 2);
            out += line.find(" undescribed ") != std::string::npos ? "* " : " ";
        }
        return out;
    };
    EXPECT_EQ(items("gath"), "loc x* idx w* v* loc* x ");
    EXPECT_EQ(items("sized"), "p idx ");
    EXPECT_NE(p.des("gath").find("\"x([17]1[9]n[9]1[16])\""), std::string::npos) << p.des("gath");
}

TEST(PanDescriptions, TypedConstantsAndLastParentheses) {
    struct Case {
        int type;
        const char* text;
    } consts[] = {
        {1, "CHR(0)"},           {-7, "(0.D0,0.D0)"}, {-33, "(0.D0,0.D0)"}, {-6, "(0.E0,0.E0)"}, {-31, "(0.E0,0.E0)"},
        {-5, "0.D0"},            {-25, "0.D0"},       {-4, "0.E0"},         {-22, "0.E0"},         {-3, "0"},
        {0, "0"},                {12, "0"},
    };
    for (const Case& c : consts) EXPECT_EQ(Pan_typedConst("0", c.type), c.text) << c.type;

    struct Parens {
        const char* text;
        const char* result;  // null: none
        int value;
    } parens[] = {
        {"I+(2)", "2", 2},   {"N", "N", 0},  {"K+(-3))", "-3", -3}, {"()", nullptr, 0},
        {"J+(123456789012345)", nullptr, 0}, {"X+(A)+(7)", "7", 7},  {"(((", nullptr, 0},
    };
    for (const Parens& c : parens) {
        std::string text = c.text, buffer;
        const std::string* r = Pan_lastParens(&text, buffer);
        EXPECT_EQ(r != nullptr ? *r : std::string("(none)"), c.result != nullptr ? c.result : "(none)") << c.text;
        EXPECT_EQ(Pan_lastParensValue(&text), c.value) << c.text;
    }
    std::string unused;
    EXPECT_EQ(Pan_lastParens(nullptr, unused), nullptr);
}

// One module of two locals, an array A(10, M) and a scalar K, a loop over
// I (region 1, 1 .. 10 step 1, ten iterations) and a second loop of step 2.
class SectionTable : public ::testing::Test {
protected:
    void SetUp() override {
        StageNames& n = Stage_names();
        n.globals = {"_file", "_stop", "*main"};
        n.globalIsCommon = {0, 0, 0};
        n.locals = {"a", "i", "k", "m", "_control"};
        s_.meanExtent = 7.4;
        ModuleTables& m = s_.m;
        int T = s_.T();
        m.regions = {TimesRecord{1, 0, 0, 100}, TimesRecord{1, 10, 0, 5}, TimesRecord{1, 5, 0, 5}};
        m.doLoops.resize(3);
        m.doLoops[1] = DoLoop{DoLoopRecord{kLocalBase + 1, 10, {1, 10, 1}, {"1", "10", "1"}}, 4};
        m.doLoops[2] = DoLoop{DoLoopRecord{kLocalBase + 1, 20, {1, 9, 2}, {"1", "9", "2"}}, 4};
        m.nameType.assign(static_cast<std::size_t>(T), -4);
        m.nameLength.assign(static_cast<std::size_t>(T), 4);
        m.nameLength[3] = 40 * 4;
        m.isArray.assign(static_cast<std::size_t>(T), 0);
        m.isArray[3] = 1;
        m.arrayNdims.assign(static_cast<std::size_t>(T), 0);
        m.arrayNdims[3] = 2;
        m.arrayBounds[3] = ArrayBounds{{1, 10, "1:10"}, {1, notConstant, "1:m"}};
        m.recKind.assign(4, std::vector<std::int8_t>(static_cast<std::size_t>(T), 0));
        m.recText.assign(4, {});
        m.recSet.assign(4, {});
        m.regionSets.resize(4);
        m.regionUseRows.assign(3, Row(static_cast<std::size_t>(s_.P()), 0));
        out_.assign(static_cast<std::size_t>(s_.P()), 0);
        s_.curOut = &out_;
    }
    void TearDown() override { Stage_names() = StageNames{}; }

    // The count and the bound texts of A with the given two dimensions in
    // region 1 (the loop over I), as "count|lower,upper,step|lower,upper,step".
    std::string describe(SubscriptDescriptor d1, SubscriptDescriptor d2, int region = 1, int flag = 0) {
        s_.m.regionSets[static_cast<std::size_t>(region)] = std::make_unique<RegionSections>();
        s_.m.regionSets[static_cast<std::size_t>(region)]->slot[0][3] = {d1, d2};
        s_.curRegion = region;
        std::string out = std::to_string(Pan_sectionCount(s_, 3, region, 0));
        Descriptors& d = s_.m.regionSets[static_cast<std::size_t>(region)]->slot[0][3];
        for (int j = 0; j < 2; ++j) {
            out += "|";
            for (int index = 0; index < 3; ++index) {
                SubscriptDescriptor& x = d[static_cast<std::size_t>(j)];
                if (index == 2 && (x.loopRef == 3)) continue;
                out += (index ? "," : "") + Pan_boundText(s_, x, 3, index, j, flag);
            }
        }
        return out;
    }

    PanState s_;
    Row out_;
};

TEST_F(SectionTable, CountsAndBoundTexts) {
    const int I = 4, K = 5;
    SubscriptDescriptor whole{1, 0, 2, 0, 0, 1};
    struct Case {
        const char* label;
        SubscriptDescriptor first;
        int region;
        int flag;
        const char* expected;
    } cases[] = {
        // The second dimension, 1:M, has no constant extent: (40 elements)^(1/2)
    // gives 7. A(I, *): one element of the first dimension per iteration.
        {"loop variable", {I, 0, I, 0, 0, 1}, 1, 0, "-7|$,$,1|1,m,1"},
        // A(I:I+2, *) with the share bounds.
        {"share", {I, 0, I, 2, 0, 1}, 1, 1, "-2|i_ZARN_LOW,i_ZARN_UP+2,1|1,m,1"},
        {"share as $", {I, 0, I, 2, 0, 1}, 1, 0, "-2|$,$+2,1|1,m,1"},
        // A constant element and a constant range.
        {"constant", {0, 3, 0, 3, 0, 1}, 1, 0, "7|3,3,1|1,m,1"},
        {"constant range", {0, 2, 0, 5, 0, 1}, 1, 0, "28|2,5,1|1,m,1"},
        // K+1 .. K+4, K not written: four elements.
        {"variable", {K, 1, K, 4, 0, 1}, 1, 0, "28|k+1,k+4,1|1,m,1"},
        // The range of loop 2 (1, 9, 2): five iterations and one more, cut to
        // the 40 elements the array has.
        {"loop range", {-2, 0, -2, 1, 0, 2}, 1, 0, "40|1,9+1,2|1,m,1"},
        // Whole first dimension: 10 x 7, cut to the array's 40 elements.
        {"whole", whole, 1, 0, "40|1,10,1|1,m,1"},
        // Outside loops nothing is marked.
        {"statement", {I, 0, I, 0, 0, 1}, 3, 0, "7|i,i,1|1,m,1"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.first, whole, c.region, c.flag), c.expected) << c.label;

    // The range of loop 2 when its bounds read I, as a row of a sparse
    // matrix, A(ROWSTR(I):ROWSTR(I+1)-1), in a loop over I: it moves with
    // every iteration, so its count is each iteration's.
    rowSet(s_.m.regionUseRows[2], I);
    EXPECT_EQ(describe({-2, 0, -2, 1, 0, 2}, whole), "-40|1,9+1,2|1,m,1");
    rowClear(s_.m.regionUseRows[2], I);

    // A bound on a variable the construct writes becomes the declared bound.
    rowSet(out_, K);
    EXPECT_EQ(describe({K, 1, K, 4, 0, 1}, whole), "28|1,10,1|1,m,1");
    rowClear(out_, K);

    // An induction variable K changed before use, with the increment (3).
    s_.m.recKind[1][static_cast<std::size_t>(K)] = 64;
    s_.m.recText[1][K] = "k+(3)";
    EXPECT_EQ(describe({K, 0, K, 0, 0, 1}, whole), "-7|k_ZARN_LOW+(3),k_ZARN_UP,1|1,m,1");
}

}  // namespace
}  // namespace zarn::test
