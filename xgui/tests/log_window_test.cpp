// The log window: the pending text before it exists, the automatic pop-up on
// the message types chosen, saving, clearing, search and its settings.
#include "xgui/tests/support/x_harness.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "flow/support/app_errors.h"
#include "xgui/core/log_messages.h"
#include "xgui/shell/log_window.h"
#include "zivid/formatted.h"
#include "zivid/nfile_os.h"

namespace zarn::xgui::test {
namespace {

// Checks how log text decides whether the LOG window appears, and what the user can then do with
// that text. The first tests call the row lookup, the text rewriting and the settings reader and
// writer directly, without an application. The LogWindowTest ones open the application, feed it
// through Log_Append and work the real menus and dialogs. Text logged before the window exists is
// held as pending and moves into the text widget when a chosen message type creates the window.
// The four pop-up flags share one order throughout: Information, Warning, Error, Fatal.
TEST(LogPopUp, FirstChosenTypeInTheTextOnly) {
    const struct {
        const char* text;
        int row;
    } cases[] = {
        {"zarn.san: **Information** 12 lines", -1},  // information is not chosen at first
        {"zarn.dan: **Warning** W2301 unused", 1},
        {"**Fatal** and **Error**", 2},  // the table's order, not the text's
        {"**Warn", -1},                  // half a keyword from one read
        {"ing**", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(logPopUpRow(kDefaultLogPopUp, c.text), c.row) << c.text;
    EXPECT_EQ(logPopUpRow({true, false, false, false}, "**Information**"), 0);
}

// The scheduler's hint names a command-line option; the window names the
// menu item instead, on the scheduler's own text.
TEST(LogPopUp, TheCommandLineHintNamesTheMenuItem) {
    const std::string stage = formatted(AppErr_info(AppErr_notEfficient).format, "heat.SCH", ".");
    // Guards the checks below: if the scheduler's message no longer held the option, finding no
    // "-pio" in the result would prove nothing.
    ASSERT_NE(stage.find("-pio[e][f]"), std::string::npos) << stage;
    const std::string shown = logTextForWindow("zarn.tan: **Warning** " + stage + "\n");
    EXPECT_EQ(shown.find("-pio"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Choose Make > Sources with pragmas for automatic"), std::string::npos) << shown;
    EXPECT_EQ(logTextForWindow("plain text\n"), "plain text\n");
}

TEST(LogPopUp, SettingsRoundTripInTheirSection) {
    zarn::test::TempDir dir;
    // Two of the four keys are absent on purpose. Warning and Fatal keep the values already in
    // flags, so the defaults must be filled in before reading.
    const std::string path = dir.write("default.xzarn", "[Log Window]\n**Information**=1\n**Error**=0\n");
    IniStore ini;
    LogPopUpFlags flags = kDefaultLogPopUp;
    readLogSettings(ini, path, flags);
    EXPECT_EQ(flags, (LogPopUpFlags{true, true, false, true}));
    flags = {false, false, true, false};
    writeLogSettings(ini, path, flags);
    ASSERT_TRUE(ini.Write_Ini_File(path));
    // Keys already in the section keep their places and take new values, so Error stays second.
    // The two missing ones are appended after them in table order.
    EXPECT_EQ(dir.read("default.xzarn"), "[Log Window]\n**Information**=0\n**Error**=1\n**Warning**=0\n**Fatal**=0\n");
}

// Both helpers read the application's state afresh at each call, because the shell is null until
// the log window is first created.
class LogWindowTest : public XTest {
protected:
    Widget shell() { return app_->logWindow.shell; }
    bool up() { return app_->logWindow.poppedUp; }
};

TEST_F(LogWindowTest, PendingTextThenPopUpOnceOnAWarning) {
    openApp();
    // What the start-up itself logged (the end of its busy state) comes first.
    const std::string before = Log_Text(*app_);
    Log_Append(*app_, "zarn.san: **Information** reading a.f\n");
    Log_Append(*app_, "zarn.san: 120 lines\n");
    EXPECT_EQ(shell(), nullptr) << "information does not open the window";
    Log_Append(*app_, "zarn.dan: **Warning** W2301 X is never used\n");
    ASSERT_NE(shell(), nullptr);
    pump(app_->appContext);
    EXPECT_TRUE(up());
    // Creating the window hands the pending text over. Were it kept as well, the comparison below
    // could not tell whether a later append would show it twice.
    EXPECT_TRUE(app_->logWindow.pending.empty());
    Widget text = widgetAt(shell(), "*logText");
    char* value = XmTextGetString(text);
    EXPECT_EQ(std::string(value), before +
                                      "zarn.san: **Information** reading a.f\nzarn.san: 120 lines\n"
                                      "zarn.dan: **Warning** W2301 X is never used\n");
    // XmTextGetString returns a copy the caller owns, to be released with XtFree.
    XtFree(value);

    // While it is up, more warnings do not raise it again.
    int popUps = 0;
    // The counter starts after the first pop-up, so the 1 expected at the end is the return after
    // closing. The lambda captures nothing, as a plain Xt callback must, and gets the counter
    // through its client data.
    XtAddCallback(
        shell(), XtNpopupCallback, [](Widget, XtPointer count, XtPointer) { ++*static_cast<int*>(count); }, &popUps);
    Log_Append(*app_, "**Warning** again\n");
    EXPECT_EQ(popUps, 0);
    // The cursor follows the appended text, which keeps the newest line in view.
    EXPECT_EQ(XmTextGetInsertionPosition(text), XmTextGetLastPosition(text));
    screenshot(shell(), "log-window");

    // Closed, it keeps its text and comes back on the next error only.
    activate(widgetAt(shell(), "*filePullDown.close"));
    EXPECT_FALSE(up());
    Log_Append(*app_, "**Warn");
    // Each append is searched for keywords by itself. Neither "**Warn" nor "ing**" is a whole one,
    // so the window stays down, though the two pieces join up in the stored text, as the last
    // check shows.
    Log_Append(*app_, "ing** split between two reads\n");
    EXPECT_FALSE(up());
    Log_Append(*app_, "zarn.pan: **Error** E2401\n");
    EXPECT_TRUE(up());
    EXPECT_EQ(popUps, 1);
    EXPECT_NE(Log_Text(*app_).find("**Warning** split between two reads\n"), std::string::npos);
}

TEST_F(LogWindowTest, ClearSaveAndTheFileThatCannotBeWritten) {
    openApp();
    Show_Log_Window(*app_);
    Log_Append(*app_, "old text\n");
    activate(widgetAt(shell(), "*filePullDown.clear"));
    Log_Append(*app_, "new text\n");
    // An exact match: clearing removed the start-up messages as well as the old text.
    EXPECT_EQ(Log_Text(*app_), "new text\n");

    std::filesystem::create_directory(dir_->file("log dir"));
    activate(widgetAt(shell(), "*filePullDown.saveas"));
    Widget dialog = widgetAt(shell(), "*saveLog");
    EXPECT_TRUE(XtIsManaged(dialog));
    // The answer is queued before the file is chosen, because the error dialog comes up while
    // chooseFile is still running.
    answerDialogs({Press::Ok});
    chooseFile(dialog, dir_->file("no dir/run.log"));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("Error saving log to file <" + dir_->file("no dir/run.log") + ">.\n"),
              std::string::npos);
    EXPECT_NE(shown_[0].text.find(std::strerror(ENOENT)), std::string::npos) << shown_[0].text;
    EXPECT_TRUE(XtIsManaged(dialog)) << "the dialog stays for another name";
    chooseFile(dialog, dir_->file("log dir/run.log"));
    EXPECT_FALSE(XtIsManaged(dialog));
    EXPECT_EQ(dir_->read("log dir/run.log"), "new text\n");

    // A full disk while the log is saved over the one saved before: said,
    // and the old log whole.
    Log_Append(*app_, "more text\n");
    activate(widgetAt(shell(), "*filePullDown.saveas"));
    answerDialogs({Press::Ok});
    // Makes the first write call from here on fail with ENOSPC. The fault is cleared straight
    // after the attempt, so the retry below writes normally.
    os_fail_nth(OsCall::write, 1, ENOSPC);
    chooseFile(dialog, dir_->file("log dir/run.log"));
    os_fail_clear();
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[1].text.find("Error saving log to file"), std::string::npos) << shown_[1].text;
    EXPECT_NE(shown_[1].text.find(std::strerror(ENOSPC)), std::string::npos) << shown_[1].text;
    EXPECT_EQ(dir_->read("log dir/run.log"), "new text\n");
    EXPECT_TRUE(XtIsManaged(dialog));
    chooseFile(dialog, dir_->file("log dir/run.log"));
    EXPECT_EQ(dir_->read("log dir/run.log"), "new text\nmore text\n");
}

TEST_F(LogWindowTest, SearchAndConfigurationFromItsMenus) {
    openApp();
    // Start-up messages come first in the log, so the positions expected below are offsets from
    // its length at this point.
    const auto before = static_cast<XmTextPosition>(Log_Text(*app_).size());
    Log_Append(*app_, "a **Warning** here\nanother **Warning** there\n");
    ASSERT_TRUE(up());
    Widget text = widgetAt(shell(), "*logText");
    XmTextSetInsertionPosition(text, 0);
    activate(widgetAt(shell(), "*searchPullDown.search"));
    XmTextFieldSetString(widgetAt(shell(), "*findShell*text"), const_cast<char*>("warning"));
    activate(widgetAt(shell(), "*findShell*Find"));
    EXPECT_TRUE(XtIsSensitive(widgetAt(shell(), "*searchPullDown.again")));
    activate(widgetAt(shell(), "*searchPullDown.again"));
    XmTextPosition left = 0;
    XmTextPosition right = 0;
    ASSERT_TRUE(XmTextGetSelectionPosition(text, &left, &right));
    // The first line is 19 characters with its newline, and "another **" adds 10, so the second
    // "Warning" runs from 29 to 36. Find had stopped at the first, 4 to 11. The lower-case search
    // word matches both.
    EXPECT_EQ(left, before + 29);
    EXPECT_EQ(right, before + 36);

    // Information on, warnings off; Cancel keeps the toggles as left, OK applies.
    activate(widgetAt(shell(), "*optionsPullDown.config"));
    Widget config = widgetAt(app_->topLevel, "*logConfigShell");
    WidgetList toggles = nullptr;
    Cardinal count = 0;
    // XmNchildren yields the widget's own array, which must not be freed. The toggles stand in the
    // order of the flags, so index 0 is Information and 1 is Warning.
    XtVaGetValues(widgetAt(config, "rc"), XmNchildren, &toggles, XmNnumChildren, &count, nullptr);
    ASSERT_EQ(count, 4u);
    setToggle(toggles[0], true);
    setToggle(toggles[1], false);
    screenshot(XtParent(config), "log-config");
    activate(XmMessageBoxGetChild(config, XmDIALOG_CANCEL_BUTTON));
    EXPECT_EQ(app_->logWindow.popUp, kDefaultLogPopUp);
    // Reopens the same dialog from the main window's menu. The toggles are not touched again, so
    // the flags OK applies are those left at Cancel.
    activate(widgetAt(app_->topLevel, "*optionsPullDown.logrise"));
    activate(XmMessageBoxGetChild(config, XmDIALOG_OK_BUTTON));
    EXPECT_EQ(app_->logWindow.popUp, (LogPopUpFlags{true, false, true, true}));
    // The window has been up since the first warning, so it must be closed before a new message
    // can show whether it pops up.
    Close_Log(*app_);
    Log_Append(*app_, "**Warning** now quiet\n");
    EXPECT_FALSE(up());
    Log_Append(*app_, "**Information** now loud\n");
    EXPECT_TRUE(up());

    // Written back with the defaults.
    Write_Log_Settings(*app_, "mine.xzarn");
    // Write_Log_Settings fills the application's settings store; this call puts it on disk. The
    // section is new here, so its keys come out in table order.
    ASSERT_TRUE(app_->ini.Write_Ini_File("mine.xzarn"));
    EXPECT_EQ(dir_->read("mine.xzarn"), "[Log Window]\n**Information**=1\n**Warning**=0\n**Error**=1\n**Fatal**=1\n");
}

// Output that pops the LOG window up while a dialog is open leaves the
// dialog above it, in sight.
TEST_F(LogWindowTest, ADialogOpenStaysAboveTheLogWindowThatPopsUp) {
    openApp();
    activate(widgetAt(app_->topLevel, "*optionsPullDown.logrise"));
    // The name finds the message box; its parent is the dialog shell, whose window is the one
    // stacked on the screen.
    Widget dialog = XtParent(widgetAt(app_->topLevel, "*logConfigShell"));
    ASSERT_FALSE(up());
    Log_Append(*app_, "zarn.dan: **Warning** W2301 X is never used\n");
    pump(app_->appContext);
    ASSERT_TRUE(up());
    Display* display = XtDisplay(app_->topLevel);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_NE(XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count), 0);
    // Bottom to top.
    const std::vector<Window> stacking(children, children + count);
    XFree(children);
    // A shell's index among the root window's children, higher meaning nearer the viewer. A window
    // that is not a direct child of the root gives the list's size, which the assertion below
    // rules out for the log shell.
    const auto place = [&stacking](Widget shell) {
        return std::find(stacking.begin(), stacking.end(), XtWindow(shell)) - stacking.begin();
    };
    ASSERT_LT(place(shell()), static_cast<long>(stacking.size()));
    EXPECT_GT(place(dialog), place(shell()));
    activate(XmMessageBoxGetChild(XtNameToWidget(dialog, "logConfigShell"), XmDIALOG_CANCEL_BUTTON));
}

}  // namespace
}  // namespace zarn::xgui::test
