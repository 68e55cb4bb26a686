// Context help: the markup of help texts, the lookup by widget path, the one
// help dialog with help on help, and the pick with the question-arrow pointer,
// driven by a real pointer click from a second connection.
#include "xgui/tests/support/x_harness.h"

#include <X11/extensions/XTest.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "xgui/editor/editor.h"
#include "xgui/help/context_help.h"
#include "xgui/shell/project_commands.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"

namespace {

// The pick's pointer grab, seen from inside this program: the toolkit grabs
// through XGrabPointer, which this definition wraps. A probe from another
// connection would have to grab the pointer itself, and a probe holding it
// at the instant the pick grabs makes the pick's own grab fail.
std::atomic<int> pointerGrabs{0};

}  // namespace

extern "C" int XGrabPointer(Display* display, Window grabWindow, Bool ownerEvents, unsigned int eventMask,
                            int pointerMode, int keyboardMode, Window confineTo, Cursor cursor, Time time) {
    using Real = int (*)(Display*, Window, Bool, unsigned int, int, int, Window, Cursor, Time);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XGrabPointer"));
    const int status =
        real(display, grabWindow, ownerEvents, eventMask, pointerMode, keyboardMode, confineTo, cursor, time);
    if (status == GrabSuccess) pointerGrabs.fetch_add(1);
    return status;
}

namespace zarn::xgui::test {
namespace {

// The runs of a compound string as (tag, text) pairs, a separator as ("", "\n").
std::vector<std::pair<std::string, std::string>> runsOf(XmString string) {
    std::vector<std::pair<std::string, std::string>> runs;
    _XmStringContext context = nullptr;
    if (!XmStringInitContext(&context, string)) return runs;
    std::string tag = XmFONTLIST_DEFAULT_TAG;  // what a run without a tag component is in
    for (;;) {
        unsigned int length = 0;
        XtPointer value = nullptr;
        const XmStringComponentType type = XmStringGetNextTriple(context, &length, &value);
        if (type == XmSTRING_COMPONENT_END) break;
        if (type == XmSTRING_COMPONENT_TAG)
            tag.assign(static_cast<const char*>(value), length);
        else if (type == XmSTRING_COMPONENT_TEXT || type == XmSTRING_COMPONENT_LOCALE_TEXT)
            runs.emplace_back(tag, std::string(static_cast<const char*>(value), length));
        else if (type == XmSTRING_COMPONENT_SEPARATOR)
            runs.emplace_back("", "\n");
        XtFree(static_cast<char*>(value));
    }
    XmStringFreeContext(context);
    return runs;
}

std::string messageOf(Widget dialog) {
    XmString message = nullptr;
    XtVaGetValues(dialog, XmNmessageString, &message, nullptr);
    std::string text = textOf(message);
    XmStringFree(message);
    return text;
}

const std::string kDefault = XmFONTLIST_DEFAULT_TAG;

TEST(HelpMarkup, PiecesAfterAtSignsSwitchFonts) {
    using Runs = std::vector<std::pair<std::string, std::string>>;
    const struct {
        std::string text;
        Runs runs;
    } cases[] = {
        {"plain", {{kDefault, "plain"}}},
        {"@bf Bold", {{"bf", "Bold"}}},
        {"see @@bf Bold@it  it", {{kDefault, "see "}, {"bf", "Bold"}, {"it", " it"}}},
        {"one\ntwo@tt x\ny", {{kDefault, "one"}, {"", "\n"}, {kDefault, "two"}, {"tt", "x"}, {"", "\n"}, {"tt", "y"}}},
        // Too short for a tag: shown as written.
        {"mail a@b", {{kDefault, "mail a@b"}}},
        {"end@", {{kDefault, "end"}}},
    };
    for (const auto& c : cases) {
        XmStringPtr string = Markup_To_XmString(c.text);
        EXPECT_EQ(runsOf(string.get()), c.runs) << c.text;
    }
    // A runaway text is cut.
    XmStringPtr long_text = Markup_To_XmString(std::string(3000, 'x'));
    EXPECT_EQ(textOf(long_text.get()).size(), 2047u);
}

using ContextHelpTest = XTest;

// A widget of the test's own with no text in the resource file.
Widget bareButton(Widget top) {
    Widget button = XtVaCreateManagedWidget("bare", xmPushButtonWidgetClass, XtNameToWidget(top, "*workform"),
                                            nullptr);
    return button;
}

TEST_F(ContextHelpTest, TextsComeFromTheResourcesByPath) {
    // By the program's name: it wins over the resource file's class-wide False.
    openApp({"-xrm", "xzarn*menuBar.make.contextHelpShowTitle: True"});
    Widget top = app_->topLevel;
    EXPECT_EQ(Widget_Path(widgetAt(top, "*menuBar")), "xzarn.mainWindow.menuBar");

    const XmStringPtr menu = Get_Context_Help_Text(*app_, widgetAt(top, "*menuBar"));
    const auto runs = runsOf(menu.get());
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), std::make_pair(std::string("bf"), std::string("The menu bar")));

    const XmStringPtr make = Get_Context_Help_Text(*app_, widgetAt(top, "*menuBar.make"));
    EXPECT_EQ(textOf(make.get()).rfind("Help for xzarn.mainWindow.menuBar.make:\n\n", 0), 0u) << textOf(make.get());

    Widget bare = bareButton(top);
    const XmStringPtr none = Get_Context_Help_Text(*app_, bare);
    EXPECT_EQ(textOf(none.get()), "No help available for \"" + Widget_Path(bare) + "\"");
}

TEST_F(ContextHelpTest, OneDialogPerWindowAndHelpOnHelp) {
    openApp();
    Widget top = app_->topLevel;
    Show_Widget_Help(*app_, widgetAt(top, "*menuBar"));
    Widget dialog = app_->contextHelp.dialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(XtName(dialog), "help");
    char* shellTitle = nullptr;
    XtVaGetValues(XtParent(dialog), XmNtitle, &shellTitle, nullptr);
    EXPECT_STREQ(shellTitle, "ZARN: Help") << "not the widget's name help_popup";
    EXPECT_EQ(app_->contextHelp.owner, top);
    EXPECT_TRUE(XtIsManaged(dialog));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)));
    EXPECT_EQ(messageOf(dialog).rfind("The menu bar", 0), 0u);
    Widget helpButton = XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON);
    EXPECT_TRUE(XtIsSensitive(helpButton));
    screenshot(XtParent(dialog), "context-help");

    // Help on help: the dialog's own text in the same dialog, Help then off.
    activate(helpButton);
    EXPECT_EQ(app_->contextHelp.dialog, dialog);
    EXPECT_EQ(messageOf(dialog).rfind("This window explains", 0), 0u) << messageOf(dialog);
    EXPECT_FALSE(XtIsSensitive(helpButton));

    // Another widget of the same window reuses it, Help on again.
    Show_Widget_Help(*app_, bareButton(top));
    EXPECT_EQ(app_->contextHelp.dialog, dialog);
    EXPECT_TRUE(XtIsSensitive(helpButton));
    activate(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    EXPECT_FALSE(XtIsManaged(dialog));

    // A widget of another window moves it there: made anew on that shell.
    Widget other = XtVaAppCreateShell("other", "XZarn", topLevelShellWidgetClass, XtDisplay(top), XmNwidth, 100,
                                      XmNheight, 100, nullptr);
    Widget button = XtVaCreateManagedWidget("bare", xmPushButtonWidgetClass, other, nullptr);
    XtRealizeWidget(other);
    Show_Widget_Help(*app_, button);
    pump(app_->appContext);
    ASSERT_NE(app_->contextHelp.dialog, nullptr);
    EXPECT_NE(app_->contextHelp.dialog, dialog);
    EXPECT_EQ(app_->contextHelp.owner, other);
    // Its window closing takes the dialog with it.
    XtDestroyWidget(other);
    pump(app_->appContext);
    EXPECT_EQ(app_->contextHelp.dialog, nullptr);
}

// Clicks at (x, y) of the root window once the pick holds the pointer grab,
// from a connection of its own; however long that takes under load. When
// the pick ends without a grab (the destructor says so), it gives up
// without a click.
class Clicker {
public:
    Clicker(int x, int y)
        : before_(pointerGrabs.load()), thread_([this, x, y] {
              Display* display = XOpenDisplay(nullptr);
              if (display == nullptr) return;
              while (pointerGrabs.load() == before_ && !over_)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              if (pointerGrabs.load() != before_) {
                  XTestFakeMotionEvent(display, -1, x, y, 0);
                  XTestFakeButtonEvent(display, 1, True, 0);
                  XTestFakeButtonEvent(display, 1, False, 0);
                  XSync(display, False);
              }
              XCloseDisplay(display);
          }) {}
    ~Clicker() {
        over_ = true;
        thread_.join();
    }
    Clicker(const Clicker&) = delete;
    Clicker& operator=(const Clicker&) = delete;

private:
    const int before_;
    std::atomic<bool> over_{false};
    std::thread thread_;
};

// The root position of a point inside widget.
std::pair<int, int> rootPoint(Widget widget, int x, int y) {
    Position rootX = 0;
    Position rootY = 0;
    XtTranslateCoords(widget, static_cast<Position>(x), static_cast<Position>(y), &rootX, &rootY);
    return {rootX, rootY};
}

TEST_F(ContextHelpTest, PickedWidgetOrTheWindowsOwnHelp) {
    openApp();
    Widget top = app_->topLevel;
    Widget item = widgetAt(top, "*helpPullDown.context");
    const struct {
        const char* name;
        Widget target;  // null: a point outside every window of the program
        const char* startsWith;
    } picks[] = {
        {"menu bar", widgetAt(top, "*menuBar"), "The menu bar"},
        {"make menu", widgetAt(top, "*menuBar.make"), "Make converts"},
        {"outside", nullptr, "The main window of ZARN"},
    };
    for (const auto& pick : picks) {
        std::pair<int, int> at{1010, 750};
        if (pick.target != nullptr) {
            Dimension width = 0;
            Dimension height = 0;
            XtVaGetValues(pick.target, XmNwidth, &width, XmNheight, &height, nullptr);
            // The menu bar's middle is free of its buttons; a button's middle is the button.
            at = rootPoint(pick.target, width / 2, height / 2);
        }
        {
            Clicker click(at.first, at.second);
            Context_Help(*app_, item);
        }
        pump(app_->appContext);
        ASSERT_NE(app_->contextHelp.dialog, nullptr) << pick.name;
        EXPECT_EQ(messageOf(app_->contextHelp.dialog).rfind(pick.startsWith, 0), 0u)
            << pick.name << ": " << messageOf(app_->contextHelp.dialog);
        activate(XmMessageBoxGetChild(app_->contextHelp.dialog, XmDIALOG_OK_BUTTON));
    }
}

// Fails for each widget below root that the pick can reach (managed, in the
// normal widget tree) and that has no help text of its own.
void expectHelpEverywhere(Application& app, Widget root) {
    std::vector<Widget> stack{root};
    while (!stack.empty()) {
        Widget w = stack.back();
        stack.pop_back();
        const XmStringPtr text = Get_Context_Help_Text(app, w);
        if (textOf(text.get()).rfind("No help available", 0) == 0) ADD_FAILURE() << "no help: " << Widget_Path(w);
        if (!XtIsComposite(w)) continue;
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i)
            if (XtIsManaged(children[i])) stack.push_back(children[i]);
    }
}

// Whatever a user picks in the main window (each of its three panels), an
// editor or the multiple file selection, it has a text: no "No help
// available". The Draft choice says what a draft is.
TEST_F(ContextHelpTest, EveryPartOfTheMainWindowTheEditorAndTheFileSelectionHasHelp) {
    openApp();
    Widget top = app_->topLevel;
    const WorkArea& work = app_->stages.work;
    for (int panel = 0; panel < 3; ++panel) {
        SCOPED_TRACE(XtName(panel == 0 ? work.filePanel : panel == 1 ? work.summaryPanel : work.moduleView));
        for (int i = 0; i < 3; ++i) setToggle(work.viewToggles[i], i == panel);
        expectHelpEverywhere(*app_, top);
    }
    const std::string draft = textOf(Get_Context_Help_Text(*app_, widgetAt(top, "*dbtype.draft")).get());
    EXPECT_NE(draft.find("Draft: the schedule as it would be"), std::string::npos) << draft;

    const std::string source = dir_->write("a.f", "      PROGRAM A\n      END\n");
    ASSERT_TRUE(Open_Editor(*app_, source, 0));
    Widget editor = Editor_Table(*app_).editors.back()->shell;
    expectHelpEverywhere(*app_, editor);

    activate(widgetAt(top, "*filePullRight.addmany"));
    Widget files = app_->projectDialogs.addMany;
    ASSERT_NE(files, nullptr);
    expectHelpEverywhere(*app_, XtParent(files));
}

}  // namespace
}  // namespace zarn::xgui::test
