// Reading the profile entry: default sizes, cost lines, standard-function
// sections and their errors.
#include <gtest/gtest.h>

#include "san/output/costs.h"
#include "san/core/names.h"
#include "san/core/tests/support.h"

namespace zarn::test {
namespace {

// A run state whose default sizes are not set yet.
struct BareRun {
    RecordingSink sink;
    SanState s{sink};
    ProfileCosts costs;
    BareRun() { s.store = std::make_unique<InMemoryStore>(s.diag); }
    void apply(const std::string& text) { applyProfileText(s, costs, text); }
    std::string lastCode() const { return sink.messages.empty() ? "" : sink.messages.back().code; }
};

const char* const kSizes =
    "$INTEGER_LEN:4\n$REAL_LEN:4\n$DOUBLEPRECISION_LEN:8\n$COMPLEX_LEN:8\n$DOUBLECOMPLEX_LEN:16\n$LOGICAL_LEN:4\n";

TEST(OutCosts, CostLinesFillTheTables) {
    BareRun run;
    run.apply(std::string(kSizes) +
              "i4->r4:3\nL1->L4:2\ni4+:5\nr8**i:9\nchar>=:4\nl4&&:6\nchar//:8\nr4=:2\n# comment\n\n   c8neg-:7\n");
    EXPECT_TRUE(run.sink.messages.empty());
    EXPECT_EQ(run.costs.conversion[2][4], 3);
    EXPECT_EQ(run.costs.logicalConversion[0][2], 2);
    EXPECT_EQ(run.costs.arithmetic[3][2], 5);
    EXPECT_EQ(run.costs.arithmetic[5][5], 9);
    EXPECT_EQ(run.costs.relational[0][10], 4);
    EXPECT_EQ(run.costs.logical[4][2], 6);
    EXPECT_EQ(run.costs.concatenation, 8);
    EXPECT_EQ(run.costs.assignment[4], 2);
    EXPECT_EQ(run.costs.arithmetic[0][7], 7);
    EXPECT_EQ(defaultSize(run.s, typeInteger), 4);
}

TEST(OutCosts, DefaultSizes) {
    BareRun run;
    // As -ti4 and the other switches set them.
    for (auto [type, size] : {std::pair{typeInteger, 4}, {typeReal, 4}, {typeDouble, 8}, {typeComplex, 8},
                              {typeLogical, 4}})
        ASSERT_EQ(setDefaultSize(run.s, type, size), 0);
    run.apply("+sqrt\nr4 20\n\n$integer_len:8\n$doublecomplex_len:16\n$unknown_len:2\n");
    // The command line's size wins; a size line after a section is reported
    // and still applied; an unknown key is ignored.
    EXPECT_EQ(defaultSize(run.s, typeInteger), 4);
    EXPECT_EQ(defaultSize(run.s, typeDoubleComplex), 16);
    ASSERT_EQ(run.sink.codes(), (std::vector<std::string>{"3202", "3202"}));
}

TEST(OutCosts, StandardFunctionSections) {
    BareRun run;
    run.apply(std::string(kSizes) +
              "*float(ia) real\n-> r\n\n+sqrt dsqrt(d)\nr4 20\nr8 30\n\n-nint\nr4 i (i1 9) (i4 19)\nr8 i4 25\n");
    ASSERT_TRUE(run.sink.messages.empty());
    ASSERT_EQ(run.costs.functions.size(), 5u);
    EXPECT_EQ(run.costs.functions[0].name, "dsqrt");  // sorted by name
    const StdFunction* dsqrt = findStdFunction(run.costs, "dsqrt");
    ASSERT_NE(dsqrt, nullptr);
    EXPECT_EQ(dsqrt->argumentType, 5);
    const StdCostRecord& root = run.costs.records[dsqrt->record];
    EXPECT_EQ(root.kind, 2);
    EXPECT_EQ(root.cost[4], 20);
    EXPECT_EQ(root.result[5], 5);
    EXPECT_EQ(root.result[2], -1);
    const StdFunction* flt = findStdFunction(run.costs, "float");
    ASSERT_NE(flt, nullptr);
    EXPECT_EQ(flt->argumentType, kAnyIntegerArgument);
    EXPECT_EQ(run.costs.records[flt->record].kind, 1);
    EXPECT_EQ(run.costs.records[flt->record].conversionResult, 4);
    const StdCostRecord& nint = run.costs.records[findStdFunction(run.costs, "nint")->record];
    EXPECT_EQ(nint.cost[4], 19);
    EXPECT_EQ(nint.result[4], 2);
    EXPECT_EQ(nint.cost[5], 25);
    EXPECT_EQ(findStdFunction(run.costs, "sin"), nullptr);
    // The constants' cost types were fixed at the first section.
    EXPECT_EQ(run.costs.constantDefault[0], 2);
    EXPECT_EQ(run.costs.constantDefault[4], 12);
}

TEST(OutCosts, ManyFunctionsAndTheLimit) {
    auto sections = [](int count) {
        std::string text = kSizes;
        for (int i = 0; i < count; ++i) text += "+f" + std::to_string(i) + "\nr4 1\n\n";
        return text;
    };
    BareRun ok;
    ok.apply(sections(512));
    EXPECT_EQ(ok.costs.functions.size(), 512u);
    EXPECT_TRUE(ok.sink.messages.empty());
    BareRun over;
    EXPECT_THROW(over.apply(sections(513)), FatalStop);
    EXPECT_EQ(over.lastCode(), "1237");
}

TEST(OutCosts, MalformedEntries) {
    struct Case {
        std::string text;
        const char* code;
        bool fatal;
    };
    const std::string sizes = kSizes;
    const Case cases[] = {
        {sizes + "+sqrt\nr4 1\n\n+sqrt\nr8 2\n", "1236", true},  // a function defined twice
        {sizes + "i4 plus 5\n", "1201", true},                   // no ':'
        {sizes + "x4+:5\n", "1201", true},                       // no cost type
        {sizes + "i4~:5\n", "1201", true},                       // no operator
        {sizes + "i4->l4:5\n", "2200", false},                   // numeric to logical
        {sizes + "l4+:5\n", "2200", false},                      // arithmetic on logical
        {sizes + "-nint\nr4 i\n", "1203", true},                 // generic result without groups
        {sizes + "-nint\nr4 i (i8 3)\n", "1203", true},          // no group of the default size
        {sizes + "*int\nr4 i\n", "1201", true},                  // conversion without "->"
        {"+sqrt\nr4 1\n", "1205", true},                         // sizes not set before a section
        {"$integer_len:3\n", "1204", true},                      // no INTEGER*3
        {sizes + "i4+:" + std::string(300, '1') + "\n", "2235", false},  // line too long
    };
    for (const Case& c : cases) {
        BareRun run;
        if (c.fatal) {
            EXPECT_THROW(run.apply(c.text), FatalStop) << c.code;
        } else {
            run.apply(c.text);
        }
        EXPECT_EQ(run.lastCode(), c.code) << c.text.substr(sizes.size() < c.text.size() ? 0 : 0, 60);
    }
}

}  // namespace
}  // namespace zarn::test
