// The read-only source views under the private X server: line tables, the
// show window on the line a browser points at, highlighting, goto, detach
// and close, and the panes the browsers embed.
#include "xgui/tests/support/x_harness.h"

#include <Xm/Form.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <string>

#include "xgui/editor/source_view.h"

namespace zarn::xgui::test {
namespace {

class SourceViewTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        openApp();
    }
    SourceView& current() { return *app_->showWindows->current; }
    static std::string status(const SourceView& view) {
        char* text = XmTextFieldGetString(view.status);
        std::string result = text;
        XtFree(text);
        return result;
    }
    static std::string text(const SourceView& view) {
        char* value = XmTextGetString(view.find.text);
        std::string result = value;
        XtFree(value);
        return result;
    }
};

// A module of sixty numbered lines, as a browser would show it.
std::string numberedSource(int lines) {
    std::string source;
    for (int i = 1; i <= lines; ++i) source += "      X" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    return source;
}

TEST_F(SourceViewTest, LineTablesOfSmallFiles) {
    Show_Source(*app_, dir_->write("four.f", "a\nb\n"), 0);
    EXPECT_EQ(current().lineStarts, (std::vector<std::int32_t>{0, 0, 2, 4, 5}));
    EXPECT_EQ(Last_Line_Index(current()), 4);
    EXPECT_EQ(status(current()), "File: " + dir_->file("four.f") + "   Line: 1/4   Char: 1    0.0%");

    Show_Source(*app_, dir_->write("three.f", "a\nb"), 0);
    EXPECT_EQ(current().lineStarts, (std::vector<std::int32_t>{0, 0, 2, 4}));

    // An empty file has no table; showing and highlighting do nothing there.
    Show_Source(*app_, dir_->write("empty.f", ""), 3);
    EXPECT_TRUE(current().lineStarts.empty());
    Highlight_Source(*app_, {{1, 2}});
    EXPECT_EQ(text(current()), "");

    // A missing file is reported and leaves the window empty.
    answerDialogs({Press::Ok});
    Show_Source(*app_, dir_->file("gone.f"), 1);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "E2705\nError opening file <" + dir_->file("gone.f") + ">.");
    EXPECT_EQ(text(current()), "");
    EXPECT_TRUE(current().lineStarts.empty());
}

TEST_F(SourceViewTest, ShowsAndHighlightsTheLineABrowserPointsAt) {
    const std::string source = numberedSource(60);
    const std::string path = dir_->write("module.f", source);
    // A browser shows its statement three lines below the top.
    Show_Source(*app_, path, 37);
    SourceView& view = current();
    EXPECT_TRUE(Is_Show_Window_Open(*app_));
    EXPECT_EQ(Last_Line_Index(view), 62);  // sixty lines, the empty one after the last newline, the end
    const XmTextPosition line37 = view.lineStarts[37];
    EXPECT_EQ(source.substr(static_cast<std::size_t>(line37), 10), "      X37 ");
    EXPECT_EQ(XmTextGetTopCharacter(view.find.text), line37);
    EXPECT_EQ(XmTextGetInsertionPosition(view.find.text), line37);

    Highlight_Source(*app_, {{40, 41}});
    EXPECT_EQ(XmTextGetInsertionPosition(view.find.text), view.lineStarts[40]);
    // The text widget keeps no highlight a program can read back: the
    // screenshot shows lines 40 and 41 marked through the newline of 41.
    pump(app_->appContext);
    EXPECT_NE(status(view).find("Line: 40/62"), std::string::npos);
    screenshot(view.shell, "source-viewer");

    // The same file is not read again; another one is.
    dir_->write("module.f", "changed\n");
    Show_Source(*app_, path, 1);
    EXPECT_EQ(text(view), source);
    Show_Source(*app_, dir_->write("other.f", "other\n"), 1);
    EXPECT_EQ(text(view), "other\n");
    Show_Source(*app_, path, 1);
    EXPECT_EQ(text(view), "changed\n");
}

TEST_F(SourceViewTest, GotoLineOfTheShowWindow) {
    Show_Source(*app_, dir_->write("g.f", "one\ntwo\nthree\n"), 0);
    SourceView& view = current();
    activate(widgetAt(view.shell, "*searchPullDown.goto"));
    ASSERT_NE(view.prompt, nullptr);
    XmTextSetString(XmSelectionBoxGetChild(view.prompt, XmDIALOG_TEXT), const_cast<char*>("2"));
    activate(XmSelectionBoxGetChild(view.prompt, XmDIALOG_OK_BUTTON));
    EXPECT_EQ(XmTextGetInsertionPosition(view.find.text), 4);

    // The last index stands for the end of the text; 0 and past it are refused.
    Goto_View_Line(*app_, view, "5");
    EXPECT_EQ(XmTextGetInsertionPosition(view.find.text), 14);
    answerDialogs({Press::Ok, Press::Ok, Press::Ok});
    for (const char* entry : {"0", "6", "two"}) Goto_View_Line(*app_, view, entry);
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[1].text, "W3707\nInvalid Line Number");

    // Search > search finds from the cursor, and Search Again follows it.
    Goto_View_Line(*app_, view, "1");
    activate(widgetAt(view.shell, "*searchPullDown.search"));
    ASSERT_NE(view.find.field, nullptr);
    XmTextFieldSetString(view.find.field, const_cast<char*>("t"));
    activate(view.find.buttons[0]);
    EXPECT_EQ(view.find.matchStart, 4);
    EXPECT_TRUE(XtIsSensitive(view.find.againItem));
    activate(view.find.againItem);
    EXPECT_EQ(view.find.matchStart, 8);
}

TEST_F(SourceViewTest, DetachOpensASecondWindowAndCloseFreesIt) {
    const std::string a = dir_->write("a.f", "a\n");
    Show_Source(*app_, a, 1);
    SourceView* first = &current();
    activate(widgetAt(first->shell, "*filePullDown.detach"));
    EXPECT_FALSE(XtIsSensitive(first->detachItem));
    EXPECT_EQ(app_->showWindows->current, nullptr);
    EXPECT_FALSE(Is_Show_Window_Open(*app_));

    Show_Source(*app_, dir_->write("b.f", "b\n"), 1);
    SourceView* second = &current();
    EXPECT_NE(second, first);
    EXPECT_EQ(text(*first), "a\n");
    ASSERT_EQ(app_->showWindows->detached.size(), 1u);

    activate(widgetAt(first->shell, "*filePullDown.close"));
    EXPECT_TRUE(app_->showWindows->detached.empty());

    // Closing the current one only hides it; the next request shows it again.
    activate(widgetAt(second->shell, "*filePullDown.close"));
    EXPECT_FALSE(Is_Show_Window_Open(*app_));
    EXPECT_EQ(&current(), second);
    Show_Source(*app_, a, 1);
    EXPECT_TRUE(Is_Show_Window_Open(*app_));
    Hide_Show_Window(*app_);
    EXPECT_FALSE(Is_Show_Window_Open(*app_));
}

TEST_F(SourceViewTest, PaneOfABrowser) {
    Widget form = XtVaCreateManagedWidget("browser", xmFormWidgetClass, app_->mainWindow, nullptr);
    SourceView& pane = Create_Source_View(*app_, form);
    XtManageChild(pane.form);
    Load_Source_View(*app_, pane, dir_->write("p.f", numberedSource(120)));
    EXPECT_EQ(Last_Line_Index(pane), 122);
    Highlight_Source_View(pane, {{100, 100}, {3, 4}});
    EXPECT_EQ(XmTextGetInsertionPosition(pane.find.text), pane.lineStarts[100]);
    pump(app_->appContext);
    EXPECT_NE(status(pane).find("Line: 100/122"), std::string::npos);
    // Lines outside the table are held to its ends instead of read past them.
    Highlight_Source_View(pane, {{-5, 500}});
    EXPECT_EQ(XmTextGetInsertionPosition(pane.find.text), 0);
    XtDestroyWidget(form);  // the pane's record goes with it
    pump(app_->appContext);
}

}  // namespace
}  // namespace zarn::xgui::test
