// Every test of the program model starts in a fresh run of its own, as a
// separate process would: nothing one test builds reaches the next. A test
// that needs two runs makes them and turns between them with RunScope.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "flow/run/run.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

class FreshRun : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // The options record's constructor names its program; a test names
        // its own.
        int program = name_of_me;
        run_ = std::make_unique<ModelRun>();
        name_of_me = program;
        use_.emplace(*run_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        use_.reset();
        run_.reset();
    }

    std::unique_ptr<ModelRun> run_;
    std::optional<RunScope> use_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRun);
    return true;
}();

}  // namespace
}  // namespace zarn
