// The working store in both forms: zero-filled elements, capacity, the
// stale COMMON.ZRN of an earlier run, and a project large enough to page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "san/core/tests/support.h"
#include "zivid/vstore.h"

namespace zarn::test {
namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("core_store_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(CoreStore, InMemoryElementsAndCapacity) {
    RecordingSink sink;
    Diagnostics diag(sink);
    InMemoryStore store(diag);
    // Never-written elements read as zero bytes; writes stick.
    std::uint8_t* e = store.element(StoreArray::name, 102399);
    for (std::size_t i = 0; i < kElementSize[1]; ++i) ASSERT_EQ(e[i], 0);
    e[5] = 7;
    EXPECT_EQ(store.element(StoreArray::name, 102399)[5], 7);
    EXPECT_EQ(store.append(StoreArray::statement), 1);
    EXPECT_EQ(store.append(StoreArray::statement), 2);
    EXPECT_EQ(store.nextFree(StoreArray::statement), 3);
    // An array grows past its first 100 blocks: large projects fit in memory.
    std::int32_t perBlock = static_cast<std::int32_t>(InMemoryStore::elementsPerBlock(StoreArray::statement));
    EXPECT_EQ(perBlock, 1489);
    store.element(StoreArray::statement, perBlock * 100 - 1)[0] = 3;
    store.element(StoreArray::statement, perBlock * 250)[0] = 4;
    EXPECT_EQ(store.element(StoreArray::statement, perBlock * 100 - 1)[0], 3);
    EXPECT_EQ(store.element(StoreArray::statement, perBlock * 250)[0], 4);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_THROW(store.element(StoreArray::expression, -1), FatalStop);
    EXPECT_EQ(sink.messages.back().code, "12138");
}

TEST(CoreStore, StaleFileIsRemovedAndNoFileSurvives) {
    TempDir dir;
    std::ofstream(dir.path / "COMMON.ZRN") << "left over by a run that ended badly";
    RecordingSink sink;
    Diagnostics diag(sink);
    auto store = createStore(diag, dir.path.string(), false);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "COMMON.ZRN"));
    closeStore(store, dir.path.string());
    EXPECT_FALSE(store);
    EXPECT_TRUE(sink.messages.empty());
}

// The paged form holds records far apart and pages: with the
// budget made small, a project's records are written to COMMON.ZRN and read
// back when used again.
TEST(CoreStore, PagedStoreHoldsAProjectThatPages) {
    TempDir dir;
    std::ofstream(dir.path / "COMMON.ZRN") << "stale";
    FrontRun run;
    run.s.store = createStore(run.s.diag, dir.path.string(), true);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "COMMON.ZRN"));  // the stale one is gone
    // A record far beyond the others, as a 150000-statement project has.
    std::uint8_t* far = run.s.ws().element(StoreArray::statement, 150000);
    storeI32(far, 42);
    run.s.ws().elementChanged(StoreArray::statement, 150000);
    EXPECT_EQ(statementRecord(run.s, 150000).line, 42);

    V_conf_ptr()->budget = 500000;  // a few thousand elements in memory at a time
    resetUnit(run.s);
    startMainProgram(run.s);
    constexpr int kStatements = 8000;
    for (int i = 1; i <= kStatements; ++i) {
        setSourcePosition(run.s, 0, i);
        std::int32_t target = newNameRefRaw(run.s, lookupName(run.s, "v" + std::to_string(i % 4000)), 0, 0);
        newStatement(run.s, stmtAssignment, target, newIntConst(run.s, i), 0);
    }
    EXPECT_TRUE(run.sink.messages.empty());
    EXPECT_GT(std::filesystem::file_size(dir.path / "COMMON.ZRN"), 200000u);
    // An element never written reads as zero bytes.
    StatementRecord none = statementRecord(run.s, run.s.firstStatement + kStatements + 10);
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.line, 0);
    for (int i : {1, 777, 5000, kStatements}) {
        StatementRecord r = statementRecord(run.s, run.s.firstStatement + i - 1);
        ASSERT_EQ(r.line, i);
        ASSERT_EQ(r.kind, stmtAssignment);
        EXPECT_EQ(exprNode(run.s, r.op2).a, i);
        EXPECT_EQ(nameRecord(run.s, exprNode(run.s, r.op1).a).name, "v" + std::to_string(i % 4000));
    }
    EXPECT_EQ(statementRecord(run.s, 150000).line, 42);
    closeStore(run.s.store, dir.path.string());
    EXPECT_FALSE(std::filesystem::exists(dir.path / "COMMON.ZRN"));
}

TEST(CoreStore, PagedStoreErrorIsFatal) {
    FrontRun run;
    // A database directory that does not exist: the first write-back fails.
    run.s.store = createStore(run.s.diag, "/nonexistent/zarn/db", true);
    V_conf_ptr()->budget = 100000;
    EXPECT_THROW(
        {
            resetUnit(run.s);
            for (int i = 0; i < 20000; ++i) newCell(run.s, i, 0);
        },
        FatalStop);
    ASSERT_FALSE(run.sink.messages.empty());
    EXPECT_EQ(run.sink.messages.back().code, "1279");
    EXPECT_EQ(run.sink.messages.back().text.rfind("f:Memory manager internal error - ", 0), 0u);
    run.s.store.reset();
}

TEST(CoreStore, ErrorTexts) {
    EXPECT_STREQ(storeErrorText(5), "System input/output function fails.");
    EXPECT_STREQ(storeErrorText(18), "Range of element numbers is less than existing.");
    EXPECT_STREQ(storeErrorText(0), "Unknown error code.");
    EXPECT_STREQ(storeErrorText(19), "Unknown error code.");
}

}  // namespace
}  // namespace zarn::test
