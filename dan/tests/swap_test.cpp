// The swap file under an injected free-memory probe: with little memory the
// levels of a module move to IO.SWP and back, and every file the run writes
// is the same as without swapping. The run is made in this process so that
// the probe can be set; the reference is the real program.
#include <gtest/gtest.h>

#include <functional>

#include "dan/tests/support.h"

namespace zarn::test {
namespace {

const char* const kNested =
    "      PROGRAM MAIN\n"
    "      REAL A(10, 20), S\n"
    "      S = 0\n"
    "      DO 30 J = 1, 20\n"
    "        DO 20 I = 1, 10\n"
    "          A(I, J) = I + J\n"
    "          S = S + A(I, J)\n"
    "   20   CONTINUE\n"
    "        DO 25 I = 1, 10\n"
    "          K = K + 1\n"
    "   25   CONTINUE\n"
    "   30 CONTINUE\n"
    "      CALL SUB(A, S)\n"
    "      END\n"
    "      SUBROUTINE SUB(B, T)\n"
    "      REAL B(10, 20)\n"
    "      DO 10 J = 1, 20\n"
    "        B(1, J) = T\n"
    "   10 CONTINUE\n"
    "      END\n";

std::map<std::string, std::string> files(const fs::path& db) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(db))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            out[entry.path().filename().string()] = readText(entry.path());
    return out;
}

// A probe that reports little memory now and then: the swap check itself
// then moves outer levels out while a loop is open.
std::function<long()> wavering() {
    return [calls = 0]() mutable { return ++calls % 4 == 0 ? 60000L : 40000L; };
}

TEST(DanSwap, LevelsSwappedOutAndBackGiveTheSameFiles) {
    const std::pair<const char*, std::function<long()>> probes[] = {
        {"level 2", [] { return 60000L; }}, {"level 3", [] { return 40000L; }}, {"wavering", wavering()}};
    for (const auto& [name, probe] : probes) {
        DanProject p;
        p.write("main.f", kNested);
        ASSERT_EQ(p.san().status, 0);
        fs::path copy = p.db().parent_path() / "swapped";
        fs::copy(p.db(), copy, fs::copy_options::recursive);
        RunResult reference = p.dan();
        ASSERT_EQ(reference.status, 0) << reference.output;
        runInProcess(copy, probe);
        auto expected = files(p.db());
        auto actual = files(copy);
        ASSERT_EQ(actual.size(), expected.size()) << name;
        for (const auto& [file, bytes] : expected) EXPECT_EQ(actual[file], bytes) << file << " with probe " << name;
        EXPECT_EQ(actual.count("io.swp"), 0u);
    }
}

TEST(DanSwap, ProgressTextsFollowTheMemoryLevel) {
    struct Case {
        long probe;
        const char* text;
    };
    for (const Case& c : {Case{1000000, "ACT Analyzing instructions$"}, Case{60000, "ACT Analyzing instructions..$"},
                          Case{40000, "ACT Analyzing instructions:.$"}}) {
        DanProject p;
        p.write("main.f", kNested);
        ASSERT_EQ(p.san().status, 0);
        ::testing::internal::CaptureStdout();
        long probe = c.probe;
        runInProcess(p.db(), [probe] { return probe; }, {"-ide"});
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << c.probe << "\n" << out;
        // A DO statement with calls would switch to "module calls"; a CALL
        // after statements without calls keeps the instructions text.
        EXPECT_EQ(out.find("module calls"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace zarn::test
