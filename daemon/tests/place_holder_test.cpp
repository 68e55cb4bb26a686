// Whose share of the multi-user daemon's places a uid takes: the owner of
// the subordinate block it is in, read from the file's lines.
#include "daemon/place_holder.h"

#include <gtest/gtest.h>

namespace zarn::daemon {
namespace {

std::optional<uid_t> lookupForTest(std::string_view name) {
    if (name == "alice") return 1001;
    if (name == "1002") return 1002;
    return std::nullopt;
}

TEST(PlaceHolder, SubordinateUidsBelongToTheOwnerOfTheirBlock) {
    const std::string_view file =
        "# blocks\n"
        "alice:100000:65536\n"
        "gone:200000:10\n"
        "1002:300000:5\n"
        "broken:400000\n"
        "alice:x:5\n"
        "alice:500000:0";
    struct Case {
        uid_t uid;
        std::optional<uid_t> owner;
    } cases[] = {
        {100000, 1001}, {165535, 1001}, {165536, std::nullopt},  // the block's first, last, one past it
        {99999, std::nullopt},                                  // one before
        {200005, std::nullopt},                                 // a block of no account
        {300004, 1002},  {300005, std::nullopt},                // an owner given by number
        {400000, std::nullopt}, {500000, std::nullopt},         // lines that say nothing
    };
    for (const Case& c : cases) EXPECT_EQ(subordinateOwner(c.uid, file, lookupForTest), c.owner) << c.uid;
    EXPECT_EQ(subordinateOwner(100000, "", lookupForTest), std::nullopt);
}

TEST(PlaceHolder, UidsOfNoAccountShareOneSmallQuota) {
    EXPECT_EQ(placeHolderOf(0), 0u);
    EXPECT_EQ(placeHolderOf(3'900'000'000u, "/nonexistent"), kNoAccountHolder);
    EXPECT_LT(placesAllowed(kNoAccountHolder, 16), 16u);
    EXPECT_EQ(placesAllowed(0, 16), 16u);
}

}  // namespace
}  // namespace zarn::daemon
