// Search_Text on its cases, and the Find dialog of a text window driven by
// its widget names under a private X server.
#include "xgui/tests/support/x_harness.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include "xgui/core/text_search.h"
#include "xgui/shell/find_dialog.h"

namespace zarn::xgui::test {
namespace {

struct SearchCase {
    const char* pattern;
    const char* text;
    int from;
    int to;
    bool forward;
    bool caseSensitive;
    bool wholeWords;
    int expected;
};

TEST(SearchText, Cases) {
    const SearchCase cases[] = {
        {"ab", "xxabyab", 0, -1, true, false, false, 2},
        {"ab", "xxabyab", 3, -1, true, false, false, 5},
        {"ab", "xxabyab", 7, -1, false, false, false, 5},
        {"ab", "xxabyab", 5, -1, false, false, false, 2},
        {"ab", "xxabyab", -1, -1, false, false, false, 5},  // backward from the end
        {"ab", "xxabyab", 100, 100, true, false, false, -1},  // both cut to the length: nothing to try
        {"ab", "xxabyab", 0, 3, true, false, false, 2},     // starts before `to`, ends after it
        {"ab", "xxabyab", 0, 2, true, false, false, -1},    // starts at `to`
        {"ab", "xxabyab", 7, 5, false, false, false, 5},    // backward: `to` is the last start tried
        {"ab", "xxabyab", 7, 6, false, false, false, -1},
        {"ab", "ab_c ab", 0, -1, true, false, true, 5},     // whole words: "_" joins a word
        {"ab", "ab_c ab", -1, -1, false, false, true, 5},
        {"ab", "xab ab1 ab", 0, -1, true, false, true, 8},
        {"do", "      DO 10 I=1,N", 0, -1, true, false, false, 6},
        {"do", "      DO 10 I=1,N", 0, -1, true, true, false, -1},
        {"DO", "      DO 10 I=1,N", 0, -1, true, true, false, 6},
        {"abc", "ab", 0, -1, true, false, false, -1},       // longer than the text
        {"b", "ab", -1, -1, false, false, false, 1},        // the last character going backward
        {"", "ab", 0, -1, true, false, false, kSearchEmptyPattern},
        {"a", "", 0, -1, true, false, false, kSearchEmptyText},
        {"", "", 0, -1, true, false, false, kSearchEmptyPattern},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(Search_Text(c.pattern, c.text, c.from, c.to, c.forward, c.caseSensitive, c.wholeWords), c.expected)
            << c.pattern << " in \"" << c.text << "\" from " << c.from << " to " << c.to
            << (c.forward ? " forward" : " backward");
}

// A read-only text window with a Search Again item, as the viewers have.
class FindDialogTest : public XTest {
protected:
    void openWindow(const char* text) {
        openApp();
        window_ = XtVaCreatePopupShell("textWindow", topLevelShellWidgetClass, app_->topLevel, XmNwidth, 400,
                                       XmNheight, 200, nullptr);
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, window_, nullptr);
        again_ = XtVaCreateManagedWidget("again", xmPushButtonWidgetClass, form, XmNsensitive, False, nullptr);
        text_ = XtVaCreateManagedWidget("text", xmTextWidgetClass, form, XmNeditMode, XmMULTI_LINE_EDIT,
                                        XmNeditable, False, XmNvalue, text, XmNtopAttachment, XmATTACH_WIDGET,
                                        XmNtopWidget, again_, XmNbottomAttachment, XmATTACH_FORM,
                                        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
        XtPopup(window_, XtGrabNone);
        ctx_.owner = window_;
        ctx_.text = text_;
        ctx_.againItem = again_;
        pump(app_->appContext);
    }

    // Opens the dialog, types the pattern and presses Find.
    void find(const char* pattern) {
        Show_Find_Dialog(*app_, ctx_);
        pump(app_->appContext);
        XmTextFieldSetString(widgetAt(window_, "*findShell*text"), const_cast<char*>(pattern));
        activate(widgetAt(window_, "*findShell*Find"));
    }

    std::pair<long, long> selection() {
        XmTextPosition left = -1;
        XmTextPosition right = -1;
        if (!XmTextGetSelectionPosition(text_, &left, &right)) return {-1, -1};
        return {left, right};
    }

    Widget window_ = nullptr;
    Widget text_ = nullptr;
    Widget again_ = nullptr;
    FindContext ctx_;
};

TEST_F(FindDialogTest, FindsForwardThenWrapsOrShowsTheNotice) {
    openWindow("      DO 10 I=1,N\n   10 CONTINUE\n      do 20 j=1,m\n");
    find("do");
    EXPECT_EQ(selection(), (std::pair<long, long>{6, 8}));
    EXPECT_EQ(XmTextGetInsertionPosition(text_), 8);
    EXPECT_FALSE(XtIsManaged(widgetAt(window_, "*findShell.form"))) << "Find hides the dialog";
    EXPECT_TRUE(XtIsSensitive(again_));

    // Search Again continues after the match.
    Find_Again(*app_, ctx_);
    EXPECT_EQ(selection(), (std::pair<long, long>{39, 41}));

    // From past the last match without wrap: the notice.
    answerDialogs({Press::Ok});
    Find_Again(*app_, ctx_);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, "ZARN: Not found");
    EXPECT_EQ(shown_[0].text, "Search String Not Found");
    EXPECT_EQ(shown_[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(ctx_.notFound, nullptr) << "OK destroys the notice";

    // With wrap it starts again from the top.
    Show_Find_Dialog(*app_, ctx_);
    setToggle(widgetAt(window_, "*findShell*wrap"), true);
    EXPECT_TRUE(ctx_.wrap);
    screenshot(window_, "find-text-window");
    screenshot(widgetAt(window_, "*findShell"), "find-dialog");
    // Return in the field searches, as the Find button does.
    dispatchKey(widgetAt(window_, "*findShell*text"), "Return");
    EXPECT_EQ(selection(), (std::pair<long, long>{6, 8}));
    EXPECT_FALSE(XtIsManaged(widgetAt(window_, "*findShell.form")));
}

TEST_F(FindDialogTest, BackwardCaseAndWholeWords) {
    openWindow("do i\ndone\nDO k\n");
    XmTextSetInsertionPosition(text_, 15);
    Show_Find_Dialog(*app_, ctx_);
    Widget* items = nullptr;
    Cardinal count = 0;
    XtVaGetValues(widgetAt(window_, "*findShell*radio"), XmNchildren, &items, XmNnumChildren, &count, nullptr);
    ASSERT_EQ(count, 2u);
    setToggle(items[1], true);
    EXPECT_FALSE(ctx_.forward);
    setToggle(widgetAt(window_, "*findShell*case"), true);
    find("do");
    // Backward and case-sensitive: "DO" is passed over; the cursor stands at
    // the match's start, so the next search continues before it.
    EXPECT_EQ(selection(), (std::pair<long, long>{5, 7}));
    EXPECT_EQ(XmTextGetInsertionPosition(text_), 5);
    setToggle(widgetAt(window_, "*findShell*words"), true);
    find("do");
    EXPECT_EQ(selection(), (std::pair<long, long>{0, 2})) << "\"done\" is no whole word";
}

TEST_F(FindDialogTest, EmptyFieldSearchesNothing) {
    openWindow("abc abc\n");
    find("");
    EXPECT_EQ(selection(), (std::pair<long, long>{-1, -1}));
    EXPECT_FALSE(XtIsSensitive(again_));
    // Cancel sets Search Again from the field too.
    Show_Find_Dialog(*app_, ctx_);
    XmTextFieldSetString(widgetAt(window_, "*findShell*text"), const_cast<char*>("abc"));
    activate(widgetAt(window_, "*findShell*Cancel"));
    EXPECT_FALSE(XtIsManaged(widgetAt(window_, "*findShell.form")));
    EXPECT_TRUE(XtIsSensitive(again_));
    // The dialog comes back with the field as it was.
    Show_Find_Dialog(*app_, ctx_);
    char* value = XmTextFieldGetString(widgetAt(window_, "*findShell*text"));
    EXPECT_STREQ(value, "abc");
    XtFree(value);
}

}  // namespace
}  // namespace zarn::xgui::test
