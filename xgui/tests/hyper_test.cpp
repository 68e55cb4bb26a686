// The Hyper widget in a real X server: how a text becomes runs, how the runs
// are laid out at two font sizes, clicks on links, the search, and files.
#include "xgui/tests/support/x_harness.h"

#include <Xm/ScrolledW.h>

#include "xgui/help/hyper.h"

namespace zarn::xgui::test {
namespace {

using Kind = HyperSegmentKind;

class HyperTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        openApp();
        shell_ = XtVaAppCreateShell("hyperTest", "XZarn", topLevelShellWidgetClass, XtDisplay(app_->topLevel),
                                    XmNallowShellResize, True, nullptr);
    }
    void TearDown() override {
        if (shell_ != nullptr) XtDestroyWidget(shell_);
        XTest::TearDown();
    }
    Widget make(const std::string& text, std::vector<Arg> args = {}) {
        Widget hyper = Create_Hyper_Widget(shell_, "hyper", args.data(), static_cast<Cardinal>(args.size()));
        XtAddCallback(hyper, kHyperActivateCallback, onActivate, this);
        XtManageChild(hyper);
        Set_Hyper_Text(hyper, text);
        XtRealizeWidget(shell_);
        pump(app_->appContext);
        return hyper;
    }
    static void onActivate(Widget, XtPointer self, XtPointer callData) {
        const auto* call = static_cast<HyperCallbackStruct*>(callData);
        EXPECT_EQ(call->reason, 1);
        static_cast<HyperTest*>(self)->activated_.emplace_back(call->text, call->length);
    }
    void motion(Widget widget, int x, int y) {
        XEvent event{};
        event.xmotion.type = MotionNotify;
        event.xmotion.display = XtDisplay(widget);
        event.xmotion.window = XtWindow(widget);
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.state = Button1Mask;
        XtDispatchEvent(&event);
        pump(app_->appContext);
    }
    Widget shell_ = nullptr;
    std::vector<std::string> activated_;
};

std::vector<std::pair<Kind, std::string>> runs(Widget hyper) {
    std::vector<std::pair<Kind, std::string>> result;
    for (const auto& segment : Hyper_Segments(hyper)) result.emplace_back(segment.kind, segment.text);
    return result;
}

std::pair<int, int> sizeOf(Widget widget) {
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(widget, XmNwidth, &width, XmNheight, &height, nullptr);
    return {width, height};
}

TEST_F(HyperTest, TextBecomesRuns) {
    using Runs = std::vector<std::pair<Kind, std::string>>;
    const struct {
        std::string text;
        Runs runs;
    } cases[] = {
        {"see {Index} here", {{Kind::Plain, "see "}, {Kind::Link, "Index"}, {Kind::Plain, " here"}}},
        // No empty run between the end character and the newline.
        {"{a}\nb", {{Kind::Link, "a"}, {Kind::LineEnd, ""}, {Kind::Plain, "b"}}},
        // Tabs are blanks; the characters do not nest.
        {"x\t{a{b}c}d",
         {{Kind::Plain, "x "}, {Kind::Link, "a"}, {Kind::Link, "b"}, {Kind::Plain, "c"}, {Kind::Plain, "d"}}},
        {std::string("ab\0cd", 5), {{Kind::Plain, "ab"}}},
        {"", {}},
    };
    Widget hyper = make("");
    for (const auto& c : cases) {
        Set_Hyper_Text(hyper, c.text);
        EXPECT_EQ(runs(hyper), c.runs) << c.text;
    }
    Set_Hyper_Text(hyper, std::string(2500, 'w'));
    const auto long_runs = Hyper_Segments(hyper);
    ASSERT_EQ(long_runs.size(), 3u);
    EXPECT_EQ(long_runs[0].text.size(), 1023u);
    EXPECT_EQ(long_runs[1].text.size(), 1023u);
    EXPECT_EQ(long_runs[2].text.size(), 454u);

    Set_Hyper_Text(hyper, "see {Index} here\nnext");
    EXPECT_EQ(Get_Hyper_Text(hyper, true), "see {Index} here\nnext");
    EXPECT_EQ(Get_Hyper_Text(hyper, false), "see Index here\nnext");
    Set_Hyper_Tags(hyper, '<', '>');
    Set_Hyper_Text(hyper, "a <b> {c}");
    EXPECT_EQ(runs(hyper), (Runs{{Kind::Plain, "a "}, {Kind::Link, "b"}, {Kind::Plain, " {c}"}}));
}

TEST_F(HyperTest, LayoutAtTwoFontSizes) {
    Widget hyper = make("");
    // An empty text asks for twice the margin by the margin.
    EXPECT_EQ(sizeOf(hyper), std::make_pair(20, 10));

    const std::string text = "first line {link}\nsecond\n\nafter an empty line";
    std::vector<XFontStruct*> fonts;
    for (const char* font : {"-misc-fixed-medium-r-normal--10-*-*-*-*-*-iso8859-1",
                             "-misc-fixed-medium-r-normal--20-*-*-*-*-*-iso8859-1"}) {
        XFontStruct* loaded = XLoadQueryFont(XtDisplay(hyper), font);
        ASSERT_NE(loaded, nullptr) << font;
        fonts.push_back(loaded);
        const int height = loaded->ascent + loaded->descent;
        const int charWidth = loaded->max_bounds.width;
        if (fonts.size() == 1) Set_Hyper_Text(hyper, text);
        // A new font lays the same text out again, without setting it anew.
        XtVaSetValues(hyper, kHyperNormalFont, loaded, kHyperHighlightFont, loaded, nullptr);
        pump(app_->appContext);
        const auto segments = Hyper_Segments(hyper);
        ASSERT_EQ(segments.size(), 7u);
        // Lines stack by their first run's height from the top; runs follow each other.
        EXPECT_EQ(segments[0].x, 10);
        EXPECT_EQ(segments[0].y, 0);
        EXPECT_EQ(segments[1].x, 10 + 11 * charWidth);
        EXPECT_EQ(segments[3].y, height);
        EXPECT_EQ(segments[5].y, 2 * height);                  // the empty line is a line end alone
        EXPECT_EQ(segments[6].y, 3 * height);
        // The widest line with both margins; the last line and one more.
        EXPECT_EQ(sizeOf(hyper), std::make_pair(10 + 19 * charWidth + 10, 5 * height));
        screenshot(shell_, std::string("hyper-") + std::to_string(height));
    }
    // The margin alone changes nothing until the text is set again.
    const auto before = Hyper_Segments(hyper);
    XtVaSetValues(hyper, kHyperMargin, 30, nullptr);
    EXPECT_EQ(Hyper_Segments(hyper)[0].x, before[0].x);
    Set_Hyper_Text(hyper, text);
    EXPECT_EQ(Hyper_Segments(hyper)[0].x, 30);
    // The widget uses the fonts to the end.
    Display* display = XtDisplay(shell_);
    XtDestroyWidget(shell_);
    shell_ = nullptr;
    pump(app_->appContext);
    for (XFontStruct* font : fonts) XFreeFont(display, font);
}

TEST_F(HyperTest, ClicksOnLinksCallBack) {
    for (bool zoom : {true, false}) {
        Widget hyper = make("see {Index} here\n{Second}", {{const_cast<char*>(kHyperZoomEffect), zoom}});
        const auto link = Hyper_Segments(hyper)[1];
        const int x = link.x + link.width / 2;
        const int y = link.y + link.height / 2 + 2;
        dispatchButton(hyper, 1, x, y, true);
        dispatchButton(hyper, 1, x, y, false);
        ASSERT_EQ(activated_, std::vector<std::string>{"Index"});
        activated_.clear();

        // Pressed on the link, released off it: nothing.
        dispatchButton(hyper, 1, x, y, true);
        motion(hyper, x, y + 40);
        dispatchButton(hyper, 1, x, y + 40, false);
        // Pressed off any link, released on one: nothing.
        dispatchButton(hyper, 1, 2, 2, true);
        dispatchButton(hyper, 1, x, y, false);
        EXPECT_TRUE(activated_.empty());
        XtDestroyWidget(hyper);
        pump(app_->appContext);
    }
}

TEST_F(HyperTest, SearchFindsScrollsAndWraps) {
    Widget scrolled = XtVaCreateManagedWidget("scrollw", xmScrolledWindowWidgetClass, shell_, XmNscrollingPolicy,
                                              XmAUTOMATIC, XmNwidth, 200, XmNheight, 100, nullptr);
    Widget hyper = Create_Hyper_Widget(scrolled, "hyper", nullptr, 0);
    XtManageChild(hyper);
    std::string text;
    for (int line = 0; line < 60; ++line) text += "line " + std::to_string(line) + (line == 50 ? " Needle" : "") + "\n";
    Set_Hyper_Text(hyper, text);
    XtRealizeWidget(shell_);
    pump(app_->appContext);

    EXPECT_FALSE(Find_In_Hyper(hyper, "needle", false, true, false));
    ASSERT_TRUE(Find_In_Hyper(hyper, "needle", true, true, false));
    pump(app_->appContext);
    // Scrolled so that the match is in view.
    Widget bar = nullptr;
    XtVaGetValues(scrolled, XmNverticalScrollBar, &bar, nullptr);
    int value = 0;
    XtVaGetValues(bar, XmNvalue, &value, nullptr);
    const auto needle = Hyper_Segments(hyper)[50 * 2];
    EXPECT_LE(value, needle.y);
    EXPECT_GE(value + 100, needle.y + needle.height);
    screenshot(shell_, "hyper-search");
    // No second one without wrap; with wrap the same one again.
    EXPECT_FALSE(Find_In_Hyper(hyper, "needle", true, false, false));
    ASSERT_TRUE(Find_In_Hyper(hyper, "needle", true, true, false));
    EXPECT_TRUE(Find_In_Hyper(hyper, "needle", true, false, true));

    Set_Hyper_Text(hyper, "");
    EXPECT_FALSE(Find_In_Hyper(hyper, "line", false, true, true));
}

TEST_F(HyperTest, FilesAndTheirFailure) {
    Widget hyper = make("kept");
    dir_->write("topic.txt", "from a {file}\n");
    Load_Hyper_File(hyper, dir_->path() + "/topic.txt");
    EXPECT_EQ(Get_Hyper_Text(hyper, true), "from a {file}\n");
    Load_Hyper_File(hyper, dir_->path() + "/missing.txt");
    EXPECT_EQ(Get_Hyper_Text(hyper, true), "from a {file}\n");
    const auto warnings = takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("missing.txt: No such file or directory"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace zarn::xgui::test
