// The daemon's child table: a process id the kernel gives out again never
// answers for another child, and statuses nobody can collect go.
#include "daemon/child_table.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace zarn::daemon {
namespace {

TEST(ChildTable, AReusedProcessIdNeverAnswersForAnotherChild) {
    ChildTable table;
    const CallerProcess gone{999999, 1}, here{getpid(), *processStartTime(getpid())};
    // A child whose caller died: it ends and its status is never collected.
    std::int32_t first = table.add(4242, 1000, gone);
    EXPECT_EQ(first, 4242);
    ASSERT_NE(table.ended(4242, 0, {}), nullptr);
    // The kernel gives its id to the daemon's next child, of another caller.
    std::int32_t second = table.add(4242, 1000, here);
    EXPECT_NE(second, first);
    EXPECT_GE(second, kFirstIssuedHandle);
    // The new child is running: its handle says so; the old one's status
    // is the old child's alone, and a signal for the old one finds it ended.
    ChildTable::Child* running = table.find(second, 1000);
    ASSERT_NE(running, nullptr);
    EXPECT_FALSE(running->ended);
    EXPECT_EQ(running->pid, 4242);
    ChildTable::Child* old = table.find(first, 1000);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->ended);
    // The new child's end reaches its own entry, not the old one's.
    ChildTable::Child* endedNow = table.ended(4242, 7, {});
    ASSERT_NE(endedNow, nullptr);
    EXPECT_EQ(endedNow->handle, second);
    EXPECT_EQ(table.find(second, 1000)->status, 7);
    EXPECT_EQ(table.find(first, 1000)->status, 0);
    // Another account never sees either.
    EXPECT_EQ(table.find(second, 1001), nullptr);
    // An id with no running child ends nothing.
    EXPECT_EQ(table.ended(4242, 9, {}), nullptr);
    EXPECT_EQ(table.running(), 0u);
}

TEST(ChildTable, StatusesWhoseCallerIsGoneAreDropped) {
    ChildTable table;
    const CallerProcess gone{999999, 1}, here{getpid(), *processStartTime(getpid())};
    // Another process's start time with this id: as good as gone.
    const CallerProcess reused{getpid(), here.startTime + 1};
    table.add(10, 1000, gone);
    table.add(11, 1000, here);
    table.add(12, 1000, reused);
    table.add(13, 1000, gone);  // still running: kept whatever its caller
    const auto now = std::chrono::steady_clock::now();
    for (pid_t pid : {10, 11, 12}) table.ended(pid, 0, now);
    // Not yet: another process of the account may still ask for a while.
    table.dropOrphans(callerAlive, now);
    EXPECT_EQ(table.size(), 4u);
    table.dropOrphans(callerAlive, now + std::chrono::seconds(1));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_NE(table.find(11, 1000), nullptr);
    EXPECT_NE(table.find(13, 1000), nullptr);
    EXPECT_EQ(table.running(), 1u);
}

}  // namespace
}  // namespace zarn::daemon
