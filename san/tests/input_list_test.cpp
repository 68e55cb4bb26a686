// The project input list: command-line names and "&" project files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "san/input_list.h"
#include "san/core/tests/support.h"

namespace zarn::test {
namespace {

class CoreInputList : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("core_input_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "proj");
        previous_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    void write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative) << text;
    }
    std::vector<std::string> names(std::vector<std::string> args) {
        args.insert(args.begin(), "zarn.san");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        InputList list(run_.s.diag);
        list.startInputList(static_cast<int>(argv.size()), argv.data());
        std::vector<std::string> out;
        while (auto name = list.nextInputName()) out.push_back(*name);
        return out;
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
    FrontRun run_;
};

TEST_F(CoreInputList, OrderOfCommandLineAndProjectNames) {
    std::filesystem::current_path(dir_);
    // Blanks inside a name that exists stay; a list written for readers that
    // dropped every blank still finds its file.
    write("My Src/t.f", "      END\n");
    write("subdir/s.f", "      END\n");
    write("p.prj", "x.f\n\n   \n# a comment\n  ; another\nsub dir /\ts.f\n  My Src/t.f \r\ny.f");  // last line without newline
    write("empty.prj", "# nothing here\n");
    EXPECT_EQ(names({"a.f", "-m/tmp/db", "&p.prj", "&empty.prj", "-f", "b.f"}),
              (std::vector<std::string>{"a.f", "x.f", "subdir/s.f", "My Src/t.f", "y.f", "b.f"}));
    EXPECT_TRUE(names({"-ti4", "-f"}).empty());
}

TEST_F(CoreInputList, NamesRelativeToTheProjectDirectory) {
    write("proj/s.f", "      END\n");
    write("proj/p.prj", "s.f\nnone.f\n/abs/t.f\n");
    std::string project = (dir_ / "proj" / "p.prj").string();
    std::filesystem::current_path(dir_);  // no s.f here
    EXPECT_EQ(names({"&" + project}),
              (std::vector<std::string>{(dir_ / "proj").string() + "/s.f", "none.f", "/abs/t.f"}));
    // A name that exists where the program runs is taken as it is.
    write("s.f", "      END\n");
    EXPECT_EQ(names({"&" + project})[0], "s.f");
    // Long names are passed whole; the file-name table refuses them later.
    std::string longName(150, 'n');
    write("long.prj", longName + ".f\n");
    EXPECT_EQ(names({"&long.prj"}), std::vector<std::string>{longName + ".f"});
}

TEST_F(CoreInputList, UnreadableProjectFileIsFatal) {
    std::filesystem::current_path(dir_);
    EXPECT_THROW(names({"&missing.prj"}), FatalStop);
    EXPECT_EQ(run_.sink.messages.back().text, "f:Can't open input file missing.prj.");
}

}  // namespace
}  // namespace zarn::test
