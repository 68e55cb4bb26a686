// The multiple file selection: its pattern rules on a table, and the dialog
// driven under the private X server in a directory of its own.
#include "xgui/tests/support/x_harness.h"

#include <Xm/List.h>
#include <Xm/TextF.h>
#include <sys/stat.h>

#include "xgui/editor/file_pattern.h"
#include "xgui/editor/multisel.h"

namespace zarn::xgui::test {
namespace {

TEST(MatchPatternTest, Table) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.f", "a.f", true},      {"*.f", ".f", true},        {"*.f", "a.for", false},  {"*.f", "a.F", false},
        {"a?c", "abc", true},      {"a?c", "ac", false},       {"[a-c]x", "bx", true},   {"[a-c]x", "dx", false},
        {"[!a-c]x", "bx", false},  {"[!a-c]x", "dx", true},    {"[^a-c]x", "dx", true},  {"[]]x", "]x", true},
        {"[]]x", "x", false},      {"[a-]x", "-x", true},      {"[-a]x", "-x", true},    {"[ab", "[ab", true},
        {"[ab", "a", false},       {"", "", true},             {"", "a", false},         {"*", "", true},
        {"?", "", false},          {"a*", "", false},          {"**", "", true},         {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbx", false}, {"a*b*c", "abbbcbc", true}, {"*/x", "dir.f/x", true},
        // Many runs over a long name that does not match: must not take exponential time.
        {"*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Match_Pattern(c.name, c.pattern), c.matches) << c.pattern << " on " << c.name;
}

TEST(SplitPathTest, ComponentsAndBack) {
    EXPECT_EQ(Split_Path("/usr/src"), (std::vector<std::string>{"usr", "src"}));
    EXPECT_EQ(Split_Path("//usr///src/"), (std::vector<std::string>{"usr", "src"}));
    EXPECT_TRUE(Split_Path("/").empty());
    EXPECT_TRUE(Split_Path("").empty());
    EXPECT_EQ(Join_Path({"a", "b"}), "/a/b");
    EXPECT_EQ(Join_Path({}), "");
    EXPECT_EQ(Join_Path(Split_Path("/a b/c")), "/a b/c");
}

class MultiSelectionTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        dir_->write("b.f", "");
        dir_->write("a.f", "");
        dir_->write("c.c", "");
        mkdir(dir_->file("sub").c_str(), 0755);
        dir_->write("sub/d.f", "");
        openApp();
        MultiSelectionSetup setup;
        setup.title = "Add FILES to project";
        setup.pattern = "*.f";
        setup.okAction = [this](Widget, const std::vector<std::string>& files, XtPointer) { chosen_.push_back(files); };
        form_ = Create_Multi_Selection(app_->topLevel, setup);
        dialog_ = multiSelectionOf(form_);
        XtManageChild(form_);
        pump(app_->appContext);
    }

    std::string filter() {
        char* text = XmTextFieldGetString(dialog_->filterField);
        std::string result = text;
        XtFree(text);
        return result;
    }
    void setFilter(const std::string& text) {
        XmTextFieldSetString(dialog_->filterField, const_cast<char*>(text.c_str()));
        activate(dialog_->filterButton);
    }
    int selectedCount() {
        int* positions = nullptr;
        int count = 0;
        XmListGetSelectedPos(dialog_->fileList, &positions, &count);
        XtFree(reinterpret_cast<char*>(positions));
        return count;
    }
    void doubleClick(const std::string& name) {
        const auto at = std::find(dialog_->dirNames.begin(), dialog_->dirNames.end(), name);
        ASSERT_NE(at, dialog_->dirNames.end()) << name;
        XmListCallbackStruct call{};
        call.reason = XmCR_DEFAULT_ACTION;
        call.item_position = static_cast<int>(at - dialog_->dirNames.begin()) + 1;
        XtCallCallbacks(dialog_->dirList, XmNdefaultActionCallback, &call);
        pump(app_->appContext);
    }

    Widget form_ = nullptr;
    MultiSelection* dialog_ = nullptr;
    std::vector<std::vector<std::string>> chosen_;
};

TEST_F(MultiSelectionTest, ListsTheDirectoryAndSelectsByPattern) {
    EXPECT_EQ(filter(), dir_->path() + "/*.f");
    EXPECT_EQ(dialog_->dirNames, (std::vector<std::string>{".", "..", "sub"}));
    EXPECT_EQ(dialog_->fileNames, (std::vector<std::string>{"a.f", "b.f"}));
    char* title = nullptr;
    XtVaGetValues(dialog_->shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Add FILES to project");
    screenshot(dialog_->shell, "multiple-file-selection");

    // Ok without a choice says so and stays.
    ::testing::internal::CaptureStdout();
    activate(dialog_->okButton);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Nothing was selected.\n");
    EXPECT_TRUE(XtIsManaged(form_));
    EXPECT_TRUE(chosen_.empty());

    // Select replaces an earlier selection by every match.
    XmListSelectPos(dialog_->fileList, 2, False);
    XmTextFieldSetString(dialog_->selectField, const_cast<char*>("a*"));
    activate(dialog_->selectButton);
    EXPECT_EQ(selectedCount(), 1);
    XmTextFieldSetString(dialog_->selectField, const_cast<char*>("*.f"));
    activate(dialog_->selectButton);
    EXPECT_EQ(selectedCount(), 2);

    activate(dialog_->okButton);
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0], (std::vector<std::string>{dir_->file("a.f"), dir_->file("b.f")}));
    EXPECT_FALSE(XtIsManaged(form_));
}

TEST_F(MultiSelectionTest, FilterAndDirectoryMoves) {
    // A relative directory part goes below the current directory.
    setFilter("sub/*");
    EXPECT_EQ(filter(), dir_->path() + "/sub/*");
    EXPECT_EQ(dialog_->fileNames, (std::vector<std::string>{"d.f"}));
    // A directory that is not there changes nothing.
    setFilter(dir_->path() + "/missing/*.c");
    EXPECT_EQ(Join_Path(dialog_->directory), dir_->path() + "/sub");
    // ".." in a filter is resolved, so a later ".." climbs from the real place.
    setFilter("../*.c");
    EXPECT_EQ(dialog_->fileNames, (std::vector<std::string>{"c.c"}));
    EXPECT_EQ(Join_Path(dialog_->directory), dir_->path());
    // Without a "/" the text is the pattern alone.
    setFilter("*");
    EXPECT_EQ(dialog_->fileNames, (std::vector<std::string>{"a.f", "b.f", "c.c"}));

    // A single click only previews; a double click goes there.
    XmListSelectPos(dialog_->dirList, 3, True);
    pump(app_->appContext);
    EXPECT_EQ(filter(), dir_->path() + "/sub/*");
    EXPECT_EQ(dialog_->fileNames.size(), 3u);
    doubleClick("sub");
    EXPECT_EQ(Join_Path(dialog_->directory), dir_->path() + "/sub");
    doubleClick("..");
    EXPECT_EQ(Join_Path(dialog_->directory), dir_->path());

    // At the root ".." stays there; an empty directory part is the root.
    setFilter("/*");
    EXPECT_TRUE(dialog_->directory.empty());
    EXPECT_EQ(filter(), "/*");
    doubleClick("..");
    EXPECT_TRUE(dialog_->directory.empty());
    XmListSelectPos(dialog_->dirList, 2, True);  // ".." at the root previews the root
    pump(app_->appContext);
    EXPECT_EQ(filter(), "/*");
}

}  // namespace
}  // namespace zarn::xgui::test
