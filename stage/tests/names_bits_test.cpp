// Name texts, the integer helpers, and the packed and flag-vector set
// operations with their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/child.h"
#include "stage/bits.h"
#include "stage/msg.h"
#include "stage/names.h"

namespace zarn {
namespace {

// Checks the text and integer helpers directly, then the set operations, first on rows packed
// eight flags to a byte and then on vectors with a byte per flag. The name tables are process-wide
// state: the fixture fills them before a test and empties them after it, and the flag test, which
// has no fixture, does both itself. Calls that must end in a fatal message run in a child process,
// so that the exit status and error text can be compared.
class Names : public ::testing::Test {
protected:
    void SetUp() override {
        StageNames& names = Stage_names();
        // An index runs through the globals and then the locals, so 0 to 4 are globals here and 5
        // to 7 locals. The flag at index 2 marks work as common, hence the slashes in /WORK/.
        names.globals = {"_file", "_stop", "work", "_sub", "a@b"};
        names.globalIsCommon = {0, 0, 1, 0, 0};
        names.locals = {"v@1", "loc", "_control"};
    }
    void TearDown() override { Stage_names() = StageNames{}; }
};

TEST_F(Names, TextsOfEveryKindOfIndex) {
    const std::vector<std::string> expected = {"ZARN_FILE", "ZARN_STOP", "/WORK/", "SUB",
                                               "A.B",       "v.1",       "loc",    "ZARN_GOTO"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::string(Name_text(i)), expected[static_cast<std::size_t>(i)]) << i;
}

TEST_F(Names, TheLastLocalIsGotoOnlyWhenItIsTheControlName) {
    Stage_names().locals = {"v@1", "loc"};
    EXPECT_STREQ(Name_text(6), "loc");
}

TEST_F(Names, ThreeTextsLiveTogetherAndTheFourthReusesTheFirst) {
    const char* a = Name_text(2);
    const char* b = Name_text(3);
    const char* c = Name_text(6);
    EXPECT_STREQ(a, "/WORK/");
    EXPECT_STREQ(b, "SUB");
    EXPECT_STREQ(c, "loc");
    // The fourth call writes A.B over /WORK/, so the first text has to be compared before it.
    const char* d = Name_text(4);
    EXPECT_EQ(d, a);
    EXPECT_STREQ(d, "A.B");
}

TEST_F(Names, IndexOutsideTheTablesIsInternal) {
    for (int bad : {-1, 8}) {
        auto run = test::runChild([bad] {
            Msg_setProgram(MsgProgram{});
            Name_text(bad);
        });
        EXPECT_EQ(run.status, -6);
        EXPECT_EQ(run.err, "0010 : **Fatal** Internal.\n");
    }
}

TEST(Integers, GreatestCommonDivisor) {
    struct Case {
        long a, b, gcd;
    };
    // Two negatives give a negative divisor, while mixed signs or a zero give 0.
    for (auto c : std::vector<Case>{{21, 34, 1}, {-6, -15, -3}, {6, -15, 0}, {0, 5, 0}, {12, 18, 6},
                                    {LONG_MIN, LONG_MIN, LONG_MIN}})
        EXPECT_EQ(Int_gcd(c.a, c.b), c.gcd) << c.a << " " << c.b;
    EXPECT_EQ(Int_lcm(4, 6), 12);
    EXPECT_EQ(Int_lcm(0, 6), 0);
}

TEST(Texts, LowerOnlyTouchesAsciiCapitals) {
    std::string s = "AbC_9\xC4";
    EXPECT_EQ(Text_lower(s), 6u);
    EXPECT_EQ(s, "abc_9\xC4");
    Text_upper(s);
    EXPECT_EQ(s.substr(0, 5), "ABC_9");
}

TEST(Bits, PackUnpackRoundTripAndOperations) {
    std::vector<unsigned char> flags = {0, 7, 0, 1, 1, 0, 0, 0, 0, 255, 0};
    // The 0xff filling shows that packing also clears bits. Flags 1, 3 and 4 give 2 + 8 + 16 =
    // 0x1a, and flag 9 is bit 1 of the second byte.
    std::vector<unsigned char> packed(2, 0xff);
    Bits_pack(packed, flags, 11);
    EXPECT_EQ(packed[0], 0x1a);
    EXPECT_EQ(packed[1], 0x02);
    std::vector<unsigned char> back(11, 9);
    Bits_unpack(back, packed, 11);
    EXPECT_EQ(back, (std::vector<unsigned char>{0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0}));

    std::vector<unsigned char> other(2, 0);
    Bits_set(other, 10);
    EXPECT_EQ(Bits_meetN(packed, other, 11), 0);
    Bits_or(other, packed, 11);
    EXPECT_EQ(other[1], 0x06);
    Bits_clear(other, 9);
    EXPECT_EQ(Bits_test(other, 9), 0);
    EXPECT_EQ(Bits_meetN(packed, other, 11), 1);
    // The count limits the comparison: the rows share bits 1, 3 and 4, but a count of 1 looks at
    // bit 0 alone.
    EXPECT_EQ(Bits_meetN(packed, other, 1), 0);
}

TEST(Bits, FlagOperations) {
    // The 2 tells the operations apart: union and andNot keep it, while minus reduces it to 1.
    const std::vector<unsigned char> a0 = {0, 1, 2, 1};
    const std::vector<unsigned char> b = {1, 1, 0, 0};
    auto apply = [&](void (*op)(Flags, ConstFlags, int)) {
        std::vector<unsigned char> a = a0;
        op(a, b, 4);
        return a;
    };
    EXPECT_EQ(apply(Flags_union), (std::vector<unsigned char>{1, 1, 2, 1}));
    EXPECT_EQ(apply(Flags_and), (std::vector<unsigned char>{0, 1, 0, 0}));
    EXPECT_EQ(apply(Flags_andNot), (std::vector<unsigned char>{0, 0, 2, 1}));
    EXPECT_EQ(apply(Flags_minus), (std::vector<unsigned char>{0, 0, 1, 1}));

    Stage_names().globals = {"a", "b"};
    Stage_names().locals = {"c", "d"};
    EXPECT_EQ(Flags_meet(a0, b), 1);
    EXPECT_EQ(Flags_meet(std::vector<unsigned char>{0, 0, 1, 1}, b), 0);
    Stage_names() = StageNames{};
}

TEST(Bits, ReachBeyondARowIsInternalNotAnOverflow) {
    auto run = test::runChild([] {
        Msg_setProgram(MsgProgram{});
        std::vector<unsigned char> row(2);
        // Two bytes hold bits 0 to 15, so 16 is the first one outside.
        Bits_set(row, 16);
    });
    EXPECT_EQ(run.status, -6);
    EXPECT_EQ(run.err, "0010 : **Fatal** Internal.\n");
    run = test::runChild([] {
        Msg_setProgram(MsgProgram{});
        std::vector<unsigned char> row(2);
        Bits_test(row, -1);
    });
    EXPECT_EQ(run.err, "0010 : **Fatal** Internal.\n");
    run = test::runChild([] {
        Msg_setProgram(MsgProgram{});
        std::vector<unsigned char> b(4);
        Flags_union(Flags{}, b, 4);
    });
    EXPECT_EQ(run.err, "0010 : **Fatal** Internal.\n");
}

}  // namespace
}  // namespace zarn
