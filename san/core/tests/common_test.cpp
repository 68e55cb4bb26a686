// The COMMON registry and the check that every unit lays a block out alike.
#include <gtest/gtest.h>

#include "san/core/common_check.h"
#include "san/core/tests/support.h"

namespace zarn::test {
namespace {

// One member: name, type, length, upper bounds of its dimensions
// ("*" assumed size; a name is an unknown extent).
struct M {
    std::string name;
    int type = typeReal;
    // Length 0 means that no length was written, as in REAL X, so the size comes from the default
    // for the type.
    std::int32_t length = 0;
    std::vector<std::string> dims = {};
};

// Declares block `block` in a new unit with the given members.
void declare(FrontRun& run, const std::string& block, const std::vector<M>& members) {
    // The unit has to be open before its name, the block and the members are looked up, because
    // names belong to the current unit.
    startUnit(run.s);
    // The count of units plus one gives each call its own unit name, for example u1 while the
    // count is still 0.
    setUnitProcedure(run.s, unitProcedure, typeNoType, 0, newUnit(run.s, lookupName(run.s, "u" + std::to_string(unitCount(run.s) + 1))), 0);
    std::int32_t b = commonBlock(run.s, block);
    for (const auto& m : members) {
        std::int32_t name = lookupName(run.s, m.name);
        setTypeAndLength(run.s, name, m.type, m.length);
        if (!m.dims.empty()) {
            std::vector<std::pair<std::int32_t, std::int32_t>> bounds;
            // Each pair holds the lower and the upper bound as expression nodes. The 0 stands for
            // an omitted lower bound, and -1 in place of a node marks an assumed size.
            for (const auto& d : m.dims) bounds.push_back({0, d == "*" ? -1 : expr(run.s, d)});
            setDimensions(run.s, name, bounds);
        }
        addCommonMember(run.s, b, name);
    }
    // Closing the unit ends the life of its names, so the next layout can declare x again and gets
    // a new record for it.
    closeUnit(run.s);
}

// Each entry of layouts becomes a unit of its own, in order. memberCount is the value expected in
// the registry after the check, 0 when the layouts do not agree, and codes lists the expected
// messages in the order they are raised.
struct Case {
    const char* what;
    std::vector<std::vector<M>> layouts;
    std::int32_t memberCount;
    std::vector<std::string> codes;
};

TEST(CoreCommon, InvarianceOfLayouts) {
    const M x{"x"}, y{"y"}, z{"z"}, w{"w"};
    // Agreeing layouts give the member count of the longest one: x, then x,y,z, then x,y gives 3.
    // Only the last member of a layout may differ in size, so x,a(4) against x,y gives 2, while
    // a(10) against a(5),x gives 0 because a(5) is not last in its unit. An extent that cannot be
    // determined also gives 0, with a message. Zero-size arrays cost one warning per declaration
    // but do not break agreement.
    const std::vector<Case> cases = {
        {"same types, other names", {{x, y}, {z, w}}, 2, {}},
        {"INTEGER*4 against REAL*4", {{{"i", typeInteger, 4}}, {{"r", typeReal, 4}}}, 1, {}},
        {"10 elements against 5 and more", {{{"a", typeReal, 0, {"10"}}}, {{"a", typeReal, 0, {"5"}}, x}}, 0, {}},
        {"reference longer", {{x, y}, {x}}, 2, {}},
        {"other longer", {{x}, {x, y}}, 2, {}},
        {"longer last member", {{x, {"a", typeReal, 0, {"4"}}}, {x, y}}, 2, {}},
        {"shorter last member first", {{x, y}, {x, {"a", typeReal, 0, {"4"}}}}, 2, {}},
        {"larger member not last", {{{"d", typeDouble}, y}, {x, y}}, 0, {}},
        {"REAL against CHARACTER*4", {{x}, {{"c", typeCharacter, 4}}}, 0, {}},
        {"CHARACTER lengths differ", {{{"c", typeCharacter, 4}}, {{"c", typeCharacter, 8}}}, 0, {}},
        {"CHARACTER alike", {{{"c", typeCharacter, 4, {"3"}}}, {{"d", typeCharacter, 4, {"3"}}}}, 1, {}},
        {"one unit only", {{x, y, z}}, 3, {}},
        {"three units, longest in the middle", {{x}, {x, y, z}, {x, y}}, 3, {}},
        {"unknown extent", {{x, {"a", typeReal, 0, {"n"}}}, {x, y}}, 0, {"22107"}},
        {"assumed size", {{{"a", typeReal, 0, {"*"}}}, {x}}, 0, {"22107"}},
        {"CHARACTER*(*)", {{{"c", typeCharacter, kLengthStar}}, {{"c", typeCharacter, 4}}}, 0, {"22117"}},
        {"zero-size arrays on both sides", {{{"a", typeReal, 0, {"0"}}, x}, {{"b", typeReal, 0, {"0"}}, y}}, 2,
         {"32116", "32116"}},
        {"zero-size last member", {{x, {"a", typeReal, 0, {"0"}}}, {x, y}}, 2, {"32116"}},
    };
    for (const auto& c : cases) {
        FrontRun run;
        for (const auto& layout : c.layouts) declare(run, "blk", layout);
        // A position is set on purpose before the check. If the block messages picked up the
        // current position, last.f would appear in them and the empty-file expectation below would
        // fail.
        run.s.diag.setPosition("last.f", 99);
        checkCommonBlocks(run.s);
        // The record with index 1 is read next, so the case stops here unless the layouts were
        // gathered into exactly one block.
        ASSERT_EQ(commonCount(run.s), 1) << c.what;
        CommonRecord r = commonRecord(run.s, 1);
        EXPECT_EQ(r.name, "blk") << c.what;
        EXPECT_EQ(listLength(run.s, r.unitList), static_cast<std::int32_t>(c.layouts.size())) << c.what;
        EXPECT_EQ(r.memberCount, c.memberCount) << c.what;
        EXPECT_EQ(run.sink.codes(), c.codes) << c.what;
        for (const auto& m : run.sink.messages) {
            EXPECT_TRUE(m.file.empty()) << c.what << ": these messages carry no position";
            EXPECT_NE(m.text.find("/blk/"), std::string::npos) << m.text;
        }
    }
}

// Four units name two blocks: blank common in the first, and b, in either letter case, in the
// other three.
TEST(CoreCommon, RegistryKeepsBlocksAndUnitsInOrder) {
    FrontRun run;
    declare(run, "", {{"x"}});
    declare(run, "B", {{"y"}});
    declare(run, "b", {{"z"}, {"w"}});
    // A block mentioned twice in one unit joins the registry once.
    startMainProgram(run.s);
    // The same record must come back for "b" and "B" within one unit, so that v and u end up in
    // one member list of length 2.
    std::int32_t first = commonBlock(run.s, "b");
    addCommonMember(run.s, first, lookupName(run.s, "v"));
    EXPECT_EQ(commonBlock(run.s, "B"), first);
    addCommonMember(run.s, first, lookupName(run.s, "u"));
    EXPECT_EQ(commonMemberCount(run.s, first), 2);
    closeUnit(run.s);
    ASSERT_EQ(commonCount(run.s), 2);
    EXPECT_EQ(commonRecord(run.s, 1).name, "");
    EXPECT_EQ(commonRecord(run.s, 2).name, "b");
    EXPECT_EQ(listLength(run.s, commonRecord(run.s, 2).unitList), 3);
    // A block record is a name of its unit that only a namelist mark keeps
    // out of implicit typing's complaints.
    EXPECT_EQ(flagsOf(run.s, first) & attrNamelistGroup, attrNamelistGroup);
    checkCommonBlocks(run.s);
    // The units hold one, two and two members, all of the same default type, so the longest layout
    // gives 2.
    EXPECT_EQ(commonRecord(run.s, 2).memberCount, 2);
    EXPECT_TRUE(run.sink.messages.empty());
}

TEST(CoreCommon, MissingDefaultSizeIsInternalError) {
    FrontRun run;
    // The members below are declared without a length, so the check depends on the default size of
    // their type, which is now 0.
    run.s.defaultSizes.fill(0);
    declare(run, "blk", {{"x"}});
    declare(run, "blk", {{"y"}});
    EXPECT_THROW(checkCommonBlocks(run.s), FatalStop);
    EXPECT_EQ(run.sink.messages.back().code, "12138");
}

}  // namespace
}  // namespace zarn::test
