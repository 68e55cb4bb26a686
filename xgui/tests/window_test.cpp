// The main window, its menus, the message dialog, list panes, notebooks and
// the busy cursor, driven in-process under a private X server.
#include "xgui/tests/support/x_harness.h"

#include <Xbae/Matrix.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <sys/stat.h>

#include <gtest/gtest-spi.h>

#include <cctype>
#include <fstream>
#include <set>

#include "testing/files.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui::test {
namespace {

using MainWindowTest = XTest;

// Opens the program once and checks three things in turn: that the named menus and items can be
// found, that the history items are still hidden, and that each menu in the list below follows the
// label and mnemonic rules. The first loop discards the widgets it finds, as looking them up is
// the whole point.
TEST_F(MainWindowTest, OpensWithItsMenusAndTitle) {
    openApp();
    Widget top = app_->topLevel;
    char* title = nullptr;
    XtVaGetValues(top, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "ZARN: <Unnamed>");
    for (const char* path : {"*menuBar.file", "*menuBar.view", "*menuBar.make", "*menuBar.project",
                             "*menuBar.options", "*menuBar.help", "*filePullDown.open", "*filePullDown.quit",
                             "*makePullDown.info", "*makePullDown.pragma", "*makePullDown.parallel",
                             "*projectPullDown.saveas", "*filePullRight.addmany", "*optionsPullDown.ide"})
        widgetAt(top, path);
    // The history items wait for entries.
    // The history items wait for entries; their names hold a "." and a
    // blank, which a name path cannot spell.
    for (Widget item : app_->historyItems) {
        // The name and managed checks that follow need a real widget, so a missing history item
        // ends the test here.
        ASSERT_NE(item, nullptr);
        // Dropping the first character takes off the item's number, so "1. history" compares as ".
        // history". This works for single-digit numbers; "10. history" would leave "0. history"
        // and fail.
        EXPECT_EQ(std::string(XtName(item)).substr(1), ". history");
        EXPECT_FALSE(XtIsManaged(item));
    }
    screenshot(top, "main-window");
    // The two menus with check and choice items, posted as a press does.
    for (const char* name : {"options", "view"}) {
        Widget cascade = widgetAt(top, std::string("*menuBar.") + name);
        // The release is held back until after the screenshot, so that the menu is still posted
        // when the picture is taken. The release and Escape then take it down before the next
        // cascade button is pressed.
        dispatchButton(cascade, 1, 5, 5, true);
        Widget menu = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &menu, nullptr);
        // A pulldown menu's parent is the menu shell, which is the window that appears on the
        // screen, so the picture is taken of that.
        screenshot(XtParent(menu), std::string(name) + "-menu");
        dispatchButton(cascade, 1, 5, 5, false);
        dispatchKey(menu, "Escape");
    }

    // Every menu of the menu bar: each item has a label of its own and a
    // mnemonic that is a letter of it and no other item's.
    std::vector<Widget> menus;
    for (const char* name : {"filePullDown", "viewPullDown", "makePullDown", "projectPullDown", "filePullRight",
                             "optionsPullDown", "helpPullDown"})
        menus.push_back(widgetAt(top, std::string("*menuBar*") + name));
    // The menu bar is itself a row of labelled items with mnemonics, so it goes through the same
    // checks as the pulldowns.
    menus.push_back(widgetAt(top, "*menuBar"));
    for (Widget menu : menus) {
        SCOPED_TRACE(XtName(menu));
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        // A fresh set for each menu: two menus may use the same letter, two items of one menu may
        // not.
        std::set<char> taken;
        for (Cardinal i = 0; i < count; ++i) {
            Widget item = children[i];
            // Separators have no label or mnemonic to check. Unmanaged items are skipped too,
            // which leaves out the history items that have no entry yet.
            if (XmIsSeparatorGadget(item) || !XtIsManaged(item)) continue;
            SCOPED_TRACE(XtName(item));
            KeySym mnemonic = NoSymbol;
            XtVaGetValues(item, XmNmnemonic, &mnemonic, nullptr);
            const std::string label = labelOf(item);
            ASSERT_NE(mnemonic, static_cast<KeySym>(NoSymbol));
            // Motif takes a typed mnemonic without regard to case, so "S" and "s" in one menu
            // would clash. Lower case makes the set see them as the same letter.
            const char letter = static_cast<char>(std::tolower(static_cast<int>(mnemonic)));
            // A Motif label with no label resource shows the widget's own name. A label equal to
            // the name therefore means that no text was found for the item.
            EXPECT_NE(label, XtName(item)) << "a label from the resource file";
            // Here the case does count: Motif underlines the mnemonic only where the label holds
            // exactly that character, so "o" for "Open" would work but show no underline.
            EXPECT_NE(label.find(static_cast<char>(mnemonic)), std::string::npos) << label;
            EXPECT_TRUE(taken.insert(letter).second) << "mnemonic " << letter << " twice";
            // A check or choice item shows its box also when off.
            if (XmIsToggleButtonGadget(item) || XmIsToggleButton(item)) {
                Boolean visible = False;
                XtVaGetValues(item, XmNvisibleWhenOff, &visible, nullptr);
                EXPECT_TRUE(visible);
            }
        }
    }
    EXPECT_EQ(labelOf(widgetAt(top, "*projectPullDown.options")), "Options...");
}

TEST_F(MainWindowTest, QuitItemEndsWithStatusZero) {
    // The threadsafe style runs the test binary again for the child, which goes through this test
    // from its start. The child so opens its own X connection instead of sharing the parent's
    // after a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    openApp();
    EXPECT_EXIT(activate(widgetAt(app_->topLevel, "*filePullDown.quit")), ::testing::ExitedWithCode(0), "");
}

TEST_F(MainWindowTest, NoDefaultsFileAnywhereIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("ZARN");
    // Queued ahead of the exit check because the child runs the test from the top and must have
    // its answer ready before openApp shows the message. The parent never calls openApp here.
    answerDialogs({Press::Ok});
    EXPECT_EXIT(openApp(), ::testing::ExitedWithCode(2), "");
    presses_.clear();  // answered in the child
}

TEST_F(MainWindowTest, DefaultsFromTheCurrentDirectory) {
    // Must be written before openApp, which reads it. The file mixes values that are taken over
    // (np, ide, the projects) with tool settings that must not be (libPath, fc) and a profile path
    // that cannot be opened.
    dir_->write("default.xzarn",
                "[Options]\nnp=5\nlibPath=other.a\nfc=gfortran\nstdProf=/gone/fun.std/Generic/f77\n[Config]\nautoload=0\nide=0\n"
                "[Projects]\nnumber=6\nProject0=/p/a.xzp\nProject1=\nProject2=/p/b c.xzp\n");
    answerDialogs({Press::Ok});
    openApp();
    // Exactly one message, the one about the profile: the ignored libPath and fc values are passed
    // over without a dialog.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text,
              "E2730\nProfile error:\n** Funstd error **: Can't open file /gone/fun.std/Generic/f77\n");
    EXPECT_EQ(app_->defaultsPath, "default.xzarn");
    EXPECT_EQ(app_->defaults.np, 5);
    // The tools make runs never come from the start directory's file: they
    // are the profile's.
    EXPECT_EQ(app_->project.settings.fc, "mpif77");
    EXPECT_EQ(app_->project.settings.libPath, "libZARN.a");
    // A profile that cannot be had gives way to the built-in one.
    EXPECT_EQ(app_->project.settings.stdProf, "$ZARN/fun.std/Generic/f77");
    // The file says nothing of the user profile, so it keeps its default in the source tree.
    EXPECT_EQ(app_->defaults.userProf, std::string(ZARN_TREE_DIR) + "/user.std");
    EXPECT_FALSE(app_->ide);
    EXPECT_FALSE(XmToggleButtonGadgetGetState(widgetAt(app_->topLevel, "*optionsPullDown.ide")));
    // The file announces six projects, but Project1 is empty and Project3 to Project5 are absent.
    // The two real paths close up, so Project2 becomes entry 1, blank included, and history item 1
    // is shown while item 2 stays hidden.
    EXPECT_EQ(app_->history.entries(), (std::vector<std::string>{"/p/a.xzp", "/p/b c.xzp"}));
    EXPECT_TRUE(XtIsManaged(app_->historyItems[1]));
    EXPECT_FALSE(XtIsManaged(app_->historyItems[2]));

    // The option toggles keep their flags.
    setToggle(widgetAt(app_->topLevel, "*optionsPullDown.autoload"), true);
    setToggle(widgetAt(app_->topLevel, "*optionsPullDown.ide"), true);
    // The file holds 0 for both options, so a true value here comes from the toggles.
    EXPECT_TRUE(app_->autoload);
    EXPECT_TRUE(app_->ide);
}

TEST_F(MainWindowTest, HistoryMenuFollowsTheProjectsOpened) {
    openApp();
    const std::string a = dir_->write("a.f", "      END\n");
    // The one path in the history below that this test writes to disk, which is why it can be
    // opened while /p/5.xzp is reported missing.
    const std::string third = dir_->write("3.xzp", "[Project]\nname=T\n[Files]\nnumber=1\nfile0=" + a + "\n");
    for (const std::string& path : {std::string("/p/1.xzp"), std::string("/p/2.xzp"), third, std::string("/p/4.xzp"),
                                    std::string("/p/5.xzp")})
        Add_To_History(*app_, path);
    // Reads what a history item shows. Motif hands out a copy of the label string and the unparsed
    // text is allocated as well, so both are freed here, after the text has been copied into the
    // result.
    auto label = [&](int slot) {
        XmString text = nullptr;
        XtVaGetValues(app_->historyItems[slot], XmNlabelString, &text, nullptr);
        char* c = static_cast<char*>(
            XmStringUnparse(text, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        std::string result = c;
        XtFree(c);
        XmStringFree(text);
        return result;
    };
    EXPECT_EQ(label(0), "1. /p/5.xzp");
    EXPECT_EQ(label(3), "4. /p/2.xzp");
    // The newest path comes first, so after five additions slot 2 holds the third one. Opening it
    // moves it to the front and pushes /p/5.xzp from slot 0 to slot 1.
    activate(app_->historyItems[2]);
    EXPECT_EQ(app_->project.file, third);
    EXPECT_EQ(label(0), "1. " + third);
    EXPECT_EQ(label(1), "2. /p/5.xzp");
    // Unlike the label string above, the title is a pointer to the shell's own text and must not
    // be freed.
    char* title = nullptr;
    XtVaGetValues(app_->topLevel, XmNtitle, &title, nullptr);
    EXPECT_EQ(std::string(title), "ZARN: " + third);
    // A project file that is not there (any more) opens nothing: it is said
    // to be missing,
    // and it leaves the history.
    answerDialogs({Press::Ok});
    activate(app_->historyItems[1]);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "E2735\nFile </p/5.xzp> is missing.");
    EXPECT_EQ(app_->project.file, third);
    // Before the failed open the order was the third path, 5, 4, 2; taking out 5 leaves these
    // three. /p/1.xzp had already dropped off, so the history kept four of the five paths added.
    EXPECT_EQ(app_->history.entries(), (std::vector<std::string>{third, "/p/4.xzp", "/p/2.xzp"}));
}

TEST_F(MainWindowTest, MakeItemsChooseTheAction) {
    openApp();
    struct Case {
        const char* item;
        bool infoOnly;
        bool pragma;
    };
    // The project is empty: each action is chosen, then refused for want of sources.
    answerDialogs({Press::Ok, Press::Ok, Press::Ok});
    for (const Case& c : {Case{"parallel", false, false}, Case{"pragma", false, true}, Case{"info", true, false}}) {
        activate(widgetAt(app_->topLevel, std::string("*makePullDown.") + c.item));
        EXPECT_EQ(app_->infoOnly, c.infoOnly) << c.item;
        EXPECT_EQ(app_->pragma, c.pragma) << c.item;
    }
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_NE(shown_[0].text.find("Add some source files to project to get information!"), std::string::npos);
}

using MessageDialogTest = XTest;

TEST_F(MessageDialogTest, EachTypeShowsItsButtonsAndAnswers) {
    openApp();
    // One press for each dialog below, taken in order. Help is the third button of a Motif message
    // box, so on the save question it comes back as Answer::Third.
    answerDialogs({Press::Ok, Press::Cancel, Press::Help, Press::Ok, Press::Ok});
    EXPECT_EQ(Show_Message(*app_, Msg::OptionsChanged), Answer::Ok);
    EXPECT_EQ(Show_Message_Dialog(*app_, DialogType::Question, "Really?"), Answer::Cancel);
    EXPECT_EQ(Show_Message_Dialog(*app_, DialogType::SaveQuestion, "Save project?"), Answer::Third);
    EXPECT_EQ(Show_Message(*app_, Msg::SelectFirst, "file"), Answer::Ok);
    // 77 stands for a number with no message of its own: it must still give a dialog, the generic
    // error E2700, rather than fail.
    EXPECT_EQ(Show_Message(*app_, static_cast<Msg>(77)), Answer::Ok);
    ASSERT_EQ(shown_.size(), 5u);
    EXPECT_EQ(shown_[0].title, "ZARN: Information");
    EXPECT_EQ(shown_[0].text,
              "I4723\nChanges in options do not automatically change database loaded.\nRebuild database or database "
              "will be obsolete!");
    EXPECT_EQ(shown_[0].motifType, XmDIALOG_INFORMATION);
    EXPECT_EQ(shown_[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(shown_[1].title, "ZARN: Question");
    EXPECT_EQ(shown_[1].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(shown_[2].title, "ZARN: Question");
    EXPECT_EQ(shown_[2].buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
    // The same dialog, used for a warning after the question, shows OK alone.
    EXPECT_EQ(shown_[3].title, "ZARN: Warning");
    EXPECT_EQ(shown_[3].text, "W3719\nFirst select some file in list!");
    EXPECT_EQ(shown_[3].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(shown_[4].text, "E2700\nGeneric Error");
    EXPECT_EQ(shown_[4].title, "ZARN: Error");
    EXPECT_FALSE(XtIsManaged(app_->messageDialog.dialog));
}

// A dialog that no test answered fails the test instead of hanging it: it
// is closed with Cancel (or OK when it has no Cancel), and the program goes on.
TEST_F(MessageDialogTest, UnexpectedDialogFailsAndIsAnswered) {
    openApp();
    // Starts as Ok, so that the Cancel expected below can come only from the call.
    Answer question = Answer::Ok;
    EXPECT_NONFATAL_FAILURE(question = Show_Message_Dialog(*app_, DialogType::Question, "Really?"),
                            "a dialog nobody expected: Really?");
    EXPECT_EQ(question, Answer::Cancel);
    EXPECT_NONFATAL_FAILURE(Show_Message(*app_, Msg::OptionsChanged), "a dialog nobody expected");
    // Dialogs that nobody expected are recorded in shown_ like the others.
    EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(MessageDialogTest, FatalMessageEndsWithStatusTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    openApp();
    answerDialogs({Press::Ok});
    EXPECT_EXIT(Show_Message(*app_, Msg::NoDefaultsFile), ::testing::ExitedWithCode(2), "");
    // The child used up the press in its own process, so the parent's queue still holds it and is
    // emptied by hand.
    presses_.clear();
}

// A second top-level window of the test, realized.
Widget secondShell(Application& app, const char* name) {
    // The shell comes back without a window. Callers add the children first, then call
    // XtRealizeWidget, and destroy the shell when done. The class name lets resources written for
    // XZarn apply to it.
    Widget shell = XtVaAppCreateShell(name, "XZarn", topLevelShellWidgetClass, XtDisplay(app.topLevel), XmNwidth, 300,
                                      XmNheight, 200, nullptr);
    return shell;
}

using WindowServicesTest = XTest;

TEST_F(WindowServicesTest, RegistryAndNestedBusyCursor) {
    openApp();
    EXPECT_EQ(app_->windows.windows.size(), 1u);
    Widget shell = secondShell(*app_, "second");
    XtVaCreateManagedWidget("label", xmLabelWidgetClass, shell, nullptr);
    XtRealizeWidget(shell);
    EXPECT_EQ(Register_Window(*app_, shell), 2u);
    EXPECT_EQ(Register_Window(*app_, shell), 2u) << "registered once";

    // Counts the presses that reach the main window. The handler has to be a plain C function
    // pointer, so the lambda captures nothing and gets the counter through its client data.
    int presses = 0;
    XtAddEventHandler(
        app_->topLevel, ButtonPressMask, False,
        [](Widget, XtPointer count, XEvent*, Boolean*) { ++*static_cast<int*>(count); }, &presses);
    Set_Busy_Cursor(*app_, true);
    Set_Busy_Cursor(*app_, true);
    Set_Busy_Cursor(*app_, false);
    // Busy calls are counted: two on and one off leave 1, so the cursor stays until the outermost
    // user is done.
    EXPECT_EQ(app_->windows.busy, 1);
    EXPECT_NE(app_->windows.watch, 0u);
    // A click while busy is thrown away when the busy time ends.
    XEvent click{};
    click.xbutton.type = ButtonPress;
    click.xbutton.window = XtWindow(app_->topLevel);
    click.xbutton.button = 1;
    // The click goes through the X server, so it waits in the event queue like a real one. The
    // pump after the last Set_Busy_Cursor would deliver it, and presses would be 1, had it not
    // been thrown away.
    XSendEvent(XtDisplay(app_->topLevel), XtWindow(app_->topLevel), False, ButtonPressMask, &click);
    Set_Busy_Cursor(*app_, false);
    EXPECT_EQ(app_->windows.busy, 0);
    pump(app_->appContext);
    EXPECT_EQ(presses, 0);

    XtDestroyWidget(shell);
    pump(app_->appContext);
    // Nothing unregisters the shell here: destroying it is enough to take it out of the registry.
    EXPECT_EQ(app_->windows.windows.size(), 1u);
}

TEST_F(WindowServicesTest, ListPaneByKeyboardAndPointer) {
    openApp();
    Widget shell = secondShell(*app_, "panes");
    Widget matrix = Create_Matrix(*app_, "mwFile", shell);
    XtVaSetValues(matrix, XmNrows, 5, XmNcolumns, 2, XmNvisibleRows, 5, nullptr);
    for (int row = 0; row < 5; ++row) {
        const std::string text = "file" + std::to_string(row) + ".f";
        XbaeMatrixSetCell(matrix, row, 0, const_cast<char*>(text.c_str()));
        // The temporary string is gone at the end of the statement, which is fine because the
        // matrix keeps its own copy of a cell's text.
        XbaeMatrixSetCell(matrix, row, 1, const_cast<char*>(std::to_string(row * 100).c_str()));
    }
    Set_Column_Widths(matrix, "10,20");
    // The widths read back end in a blank that the text set does not have, so the two strings do
    // not compare equal.
    EXPECT_EQ(Get_Column_Widths(matrix), "10,20 ");
    XtRealizeWidget(shell);
    pump(app_->appContext);
    ListPane* pane = paneOf(matrix);
    ASSERT_NE(pane, nullptr);
    Widget clip = XtNameToWidget(matrix, "clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(Get_Selected_Row(*app_, matrix, "file"), -1);
    // A click into the list gives it the keys: they go to its cells.
    EXPECT_NE(XmGetFocusWidget(shell), clip);
    {
        int x0 = 0;
        int y0 = 0;
        // Gives the cell's corner in the matrix's coordinates. The click goes 2 pixels further in,
        // so that it lands inside the cell and not on its edge.
        ASSERT_TRUE(XbaeMatrixRowColToXY(matrix, 0, 0, &x0, &y0));
        dispatchButton(matrix, 1, x0 + 2, y0 + 2, true);
        dispatchButton(matrix, 1, x0 + 2, y0 + 2, false);
    }
    EXPECT_EQ(XmGetFocusWidget(shell), clip);
    EXPECT_EQ(pane->currentRow, 0);

    // Up on the first row stays; down moves the highlight.
    dispatchKey(clip, "Up");
    EXPECT_EQ(pane->currentRow, 0);
    dispatchKey(clip, "Down");
    dispatchKey(clip, "Down");
    EXPECT_EQ(pane->currentRow, 2);
    EXPECT_EQ(Get_Selected_Row(*app_, matrix, "file"), 2);
    // The pointer picks a row by its place.
    int x = 0;
    int y = 0;
    ASSERT_TRUE(XbaeMatrixRowColToXY(matrix, 4, 0, &x, &y));
    int forwarded = 0;
    XtAddEventHandler(
        clip, ButtonReleaseMask, False,
        [](Widget, XtPointer count, XEvent* event, Boolean*) {
            // Counts only releases marked as sent by a program, which is how a release passed on
            // to the clip window differs from one that comes straight from the server.
            if (event->xany.send_event) ++*static_cast<int*>(count);
        },
        &forwarded);
    dispatchButton(matrix, 1, x + 2, y + 2, true);
    // Checked before the release is dispatched: the press alone moves the current row.
    EXPECT_EQ(pane->currentRow, 4);
    // The release of the click goes on to the cells' window.
    dispatchButton(matrix, 1, x + 2, y + 2, false);
    EXPECT_EQ(forwarded, 1);
    dispatchKey(clip, "Down");
    EXPECT_EQ(pane->currentRow, 4) << "down on the last row stays";
    // The space bar marks the row and unmarks it again.
    dispatchKey(clip, "space");
    EXPECT_TRUE(XbaeMatrixIsRowSelected(matrix, 4));
    screenshot(shell, "list-pane");
    dispatchKey(clip, "space");
    EXPECT_FALSE(XbaeMatrixIsRowSelected(matrix, 4));
    // Row 4 is no longer marked, yet it is still the answer: Get_Selected_Row follows the
    // highlight, not the marks set with the space bar.
    EXPECT_EQ(Get_Selected_Row(*app_, matrix, "file"), 4);
    XtDestroyWidget(shell);
}

TEST_F(WindowServicesTest, NotebookShowsOnePageAtATime) {
    openApp();
    Widget shell = secondShell(*app_, "notebook");
    Widget form = XtVaCreateManagedWidget("outer", xmFormWidgetClass, shell, nullptr);
    Widget holder = Create_Notebook(form, TabOrientation::Horizontal, true);
    // Pages of different shapes: a wide one and a tall one.
    Widget first = XtVaCreateWidget("compilers", xmLabelWidgetClass, holder, XtVaTypedArg, XmNlabelString, XmRString,
                                    "Fortran compiler and its flags", 31, nullptr);
    // Both pages are created unmanaged, since the notebook decides which one is shown. The large
    // margin makes this one taller than the first.
    Widget second = XtVaCreateWidget("analysis", xmLabelWidgetClass, holder, XmNmarginHeight, 40, nullptr);
    XtWidgetGeometry wide{};
    XtWidgetGeometry tall{};
    // The wanted sizes are asked for before the notebook lays the pages out, as layout may change
    // what they report.
    XtQueryGeometry(first, nullptr, &wide);
    XtQueryGeometry(second, nullptr, &tall);
    Add_Notebook_Page("Compilers", first);
    Add_Notebook_Page("Analysis", second);
    Widget notebook = Finish_Notebook(holder);
    XtManageChild(notebook);
    XtRealizeWidget(shell);
    pump(app_->appContext);
    EXPECT_TRUE(XtIsManaged(first));
    EXPECT_FALSE(XtIsManaged(second));
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(holder, XmNwidth, &width, XmNheight, &height, nullptr);
    // The holder must fit the widest and the tallest page at once, although only the first is
    // managed; otherwise the window would have to grow on a page change.
    EXPECT_GE(width, wide.width);
    EXPECT_GE(height, tall.height);
    // Guards the check above: were the tall page no taller than the wide one, the height would
    // prove nothing about the hidden page.
    EXPECT_GT(tall.height, wide.height);
    Fit_Pages(holder);
    Dimension pageWidth = 0;
    XtVaGetValues(second, XmNwidth, &pageWidth, nullptr);
    // The second page is still hidden, and Fit_Pages has given it the holder's full width all the
    // same.
    EXPECT_EQ(pageWidth, width);
    setToggle(widgetAt(notebook, "buttons.Analysis"), true);
    EXPECT_FALSE(XtIsManaged(first));
    EXPECT_TRUE(XtIsManaged(second));
    screenshot(shell, "notebook");
    XtDestroyWidget(shell);
}

TEST_F(WindowServicesTest, OptionMenuEntry) {
    openApp();
    Widget shell = secondShell(*app_, "options");
    Widget form = XtVaCreateManagedWidget("outer", xmFormWidgetClass, shell, nullptr);
    // Created before the option menu, which takes it as its submenu at creation.
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char*>("modelPullDown"), nullptr, 0);
    Widget buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = XtVaCreateManagedWidget(("model" + std::to_string(i)).c_str(), xmPushButtonGadgetClass,
                                             pulldown, nullptr);
        // Puts a separator between the first and second button, so the children are model0, line,
        // model1, model2. Button 2 is thus child 3, and an index that counted children would pick
        // model1.
        if (i == 0) XtVaCreateManagedWidget("line", xmSeparatorGadgetClass, pulldown, nullptr);
    }
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    Widget menu = XmCreateOptionMenu(form, const_cast<char*>("model"), args, 1);
    XtManageChild(menu);
    XtRealizeWidget(shell);
    EXPECT_EQ(Set_Option_Menu(menu, 2), 0);
    Widget current = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &current, nullptr);
    EXPECT_EQ(current, buttons[2]) << "the separator does not count";
    // The buttons are numbered 0 to 2, so 3 is one too far. The call returns 4 instead of 0 and
    // the earlier choice stays, as the next check shows.
    EXPECT_EQ(Set_Option_Menu(menu, 3), 4);
    XtVaGetValues(menu, XmNmenuHistory, &current, nullptr);
    EXPECT_EQ(current, buttons[2]);
    XtDestroyWidget(shell);
}

}  // namespace
}  // namespace zarn::xgui::test
