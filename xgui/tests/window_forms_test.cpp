// The forms every window of xzarn shares, read from the real widgets under
// the private X server with every window and dialog brought up: the titles
// in one form, one key for each command in every window that offers it, and
// toggles drawn as what they are.
#include "xgui/tests/support/x_harness.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/MessageB.h>
#include <Xm/MenuShell.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cmath>
#include <map>
#include <set>

#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "testing/files.h"
#include "xgui/browse/browse.h"
#include "xgui/browse/call_graph_window.h"
#include "xgui/editor/editor.h"
#include "xgui/editor/source_view.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/options.h"
#include "xgui/shell/standins.h"
#include "xgui/tests/support/sample_database.h"

namespace zarn::xgui::test {
namespace {

// Every widget below root, the shells popped up from any of them included.
void collect(Widget w, std::vector<Widget>& out) {
    out.push_back(w);
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; ++i) collect(w->core.popup_list[i], out);
    if (XtIsComposite(w)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XtNchildren, &children, XtNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) collect(children[i], out);
    }
}

std::string titleOf(Widget shell) {
    char* title = nullptr;
    XtVaGetValues(shell, XtNtitle, &title, nullptr);
    return title ? title : "";
}

// The window a menu item belongs to: the first shell above it that is no
// menu's.
Widget windowOf(Widget w) {
    for (; w != nullptr; w = XtParent(w))
        if (XtIsShell(w) && !XmIsMenuShell(w)) return w;
    return nullptr;
}

struct MenuItemKey {
    Widget window;
    std::string label, accelerator, shown;
};

class WindowFormsTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        openApp();
    }

    std::vector<Widget> everything() {
        std::vector<Widget> all;
        collect(app_->topLevel, all);
        return all;
    }
    // The item of a window's menus with this label.
    Widget menuItem(Widget shell, const std::string& label) {
        std::vector<Widget> all;
        collect(shell, all);
        for (Widget w : all)
            if ((XmIsPushButton(w) || XmIsPushButtonGadget(w)) && labelOf(w) == label) return w;
        ADD_FAILURE() << "no item " << label << " in " << XtName(shell);
        return nullptr;
    }
    // The cascade's menu posted as a press does, kept as a screenshot, and
    // taken down again.
    void screenshotMenu(Widget cascade, const std::string& name) {
        dispatchButton(cascade, 1, 5, 5, true);
        Widget menu = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &menu, nullptr);
        screenshot(XtParent(menu), name);
        dispatchButton(cascade, 1, 5, 5, false);
        dispatchKey(menu, "Escape");
    }
    // What a window was titled when it came up, beside the title it should have.
    void noteTitle(Widget shell, const std::string& title) {
        ASSERT_NE(shell, nullptr) << title;
        titlesSeen_.push_back({titleOf(shell), title});
    }
    std::vector<std::pair<std::string, std::string>> titlesSeen_;

    // Every window and dialog a user can bring up without a build, over the
    // bundled example's model; the titles of those a user met in a form of
    // their own are noted as each comes up.
    void openEveryWindow() {
        Application& app = *app_;
        noteTitle(app.topLevel, "ZARN: <Unnamed>");
        // A load that fails says so in its own warning.
        zarn::test::TempDir empty;
        testing::internal::CaptureStderr();
        Read_Database(app, "database -m" + empty.path() + " &" + empty.file("p.prj"));
        (void)testing::internal::GetCapturedStderr();
        pump(app.appContext);
        noteTitle(XtParent(widgetAt(app.topLevel, "*readdb")), "ZARN: Read database");

        Read_Database(app, sampleDatabase().command());
        pump(app.appContext);
        ASSERT_TRUE(Is_Program_Loaded(app));
        Model& model = *app.browse->model;
        Mod* main = model.prog->mainMod;
        Lev* level = DynMod_levs(main).front();
        Browse_Module(app, main);
        Browse_Level(app, level);
        Browse_Statement(app, DynLev_inss(level).front());
        Open_Io_Window(app, app.browse->statementBrowser.io);
        activate(widgetAt(app.topLevel, "*viewPullDown.graph"));
        GraphWindow& graph = app.browse->graph;
        for (const char* filter : {"*mfilter", "*lfilter", "*ifilter"}) activate(widgetAt(graph.shell, filter));
        graph.pendingWarning = "A warning of the graph.";
        Show_Graph_Warning(app);
        noteTitle(XtParent(widgetAt(graph.shell, "*Warning")), "ZARN: Warning");

        Show_Log_Window(app);
        activate(widgetAt(app.logWindow.shell, "*searchPullDown.search"));
        Show_Log_Config(app);
        Save_Log(app);
        Show_Source(app, DynPrj_fileName(model, DynMod_firstLine(main)), 1);
        activate(widgetAt(app.showWindows->current->shell, "*searchPullDown.goto"));

        Open_Options(app);
        Open_Profile_Browser(app);
        Help_Callback(app, "LOG Window");
        Show_Widget_Help(app, app.logWindow.shell);
        for (const char* command : {"open", "import", "remove"}) Project_Command(app, command);
        Save_Project_As(app);
        Add_Source_File_Dialog(app);
        Add_Extra_File_Dialog(app);
        Add_Many_Files_Dialog(app);
        Open_File_To_Edit(app);

        // An editor with each of its dialogs, and its question on leaving a
        // changed text.
        const std::string source = dir_->write("heat.f", "      PROGRAM HEAT\n      END\n");
        ASSERT_TRUE(Open_Editor(app, source, 0));
        pump(app.appContext);
        EditorWindow& editor = *Editor_Table(app).editors.front();
        noteTitle(editor.shell, "ZARN: Editor 1 - " + source);
        activate(menuItem(editor.shell, "Open..."));
        noteTitle(Editor_Table(app).fileShell, "ZARN: Load file - Editor 1");
        for (const char* label :
             {"Save As...", "Print...", "Find...", "Goto Line Number...", "Tab Size..."})
            activate(menuItem(editor.shell, label));
        noteTitle(Editor_Table(app).fileShell, "ZARN: Save as - Editor 1");
        Refresh_Clipboard(app, true);
        XmTextInsert(editor.text, 0, const_cast<char*>("C changed\n"));
        pump(app.appContext);
        activate(menuItem(editor.shell, "Quit"));
        ASSERT_NE(editor.pendingDialog, nullptr);
        noteTitle(XtParent(editor.pendingDialog), "ZARN: Question");
    }
};

TEST_F(WindowFormsTest, EveryWindowAndDialogIsTitledZarnAndWhatItIs) {
    openEveryWindow();
    for (const auto& [shown, wanted] : titlesSeen_) EXPECT_EQ(shown, wanted);
    std::set<std::string> titles;
    for (Widget w : everything()) {
        // Menus and tips are drawn without the window manager's frame.
        if (!XtIsWMShell(w) || XmIsMenuShell(w)) continue;
        Boolean unframed = False;
        XtVaGetValues(w, XtNoverrideRedirect, &unframed, nullptr);
        if (unframed) continue;
        const std::string title = titleOf(w);
        EXPECT_EQ(title.rfind("ZARN: ", 0), 0u) << "window " << XtName(w) << " titled \"" << title << "\"";
        EXPECT_GT(title.size(), 6u) << XtName(w);
        titles.insert(title);
    }
    // The walk reached the windows and dialogs brought up, not only the main one.
    for (const char* title : {"ZARN: Statement browser", "ZARN: Module browser", "ZARN: Level browser",
                              "ZARN: Inputs and outputs", "ZARN: Graph window", "ZARN: LOG window", "ZARN: Help",
                              "ZARN: Open project", "ZARN: Add files to project", "ZARN: Tab size"})
        EXPECT_EQ(titles.count(title), 1u) << title << " among " << ::testing::PrintToString(titles);
}

// One key for a command in every window that offers it: Quit, and each
// window's Close, leave the window with Ctrl+Q as the main window's Quit
// does; and within a window no key is taken twice.
TEST_F(WindowFormsTest, OneKeyForEachCommandInEveryWindow) {
    // To be looked at: the editor's File menu, posted as a press does
    // before other windows cover it.
    const std::string source = dir_->write("keys.f", "      END\n");
    ASSERT_TRUE(Open_Editor(*app_, source, 0));
    pump(app_->appContext);
    screenshotMenu(widgetAt(Editor_Table(*app_).editors.front()->shell, "*menubar.button_0"),
                   "keys-editor-file-menu");

    openEveryWindow();
    std::vector<MenuItemKey> items;
    for (Widget w : everything()) {
        if (!(XmIsPushButton(w) || XmIsPushButtonGadget(w) || XmIsToggleButton(w) || XmIsToggleButtonGadget(w)))
            continue;
        Widget parent = XtParent(w);
        unsigned char type = XmWORK_AREA;
        if (XmIsRowColumn(parent)) XtVaGetValues(parent, XmNrowColumnType, &type, nullptr);
        if (type != XmMENU_PULLDOWN) continue;
        char* accelerator = nullptr;
        XmString shown = nullptr;
        XtVaGetValues(w, XmNaccelerator, &accelerator, XmNacceleratorText, &shown, nullptr);
        MenuItemKey item{windowOf(w), labelOf(w), accelerator ? accelerator : "", ""};
        if (shown != nullptr) {
            char* text = nullptr;
            if (XmStringGetLtoR(shown, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) && text) item.shown = text;
            XtFree(text);
            XmStringFree(shown);
        }
        items.push_back(item);
    }
    const std::map<std::string, std::pair<std::string, std::string>> keyOf = {
        {"Quit", {"Ctrl<Key>q", "Ctrl+Q"}},
        {"Close", {"Ctrl<Key>q", "Ctrl+Q"}},
        {"Search Again", {"Ctrl<Key>l", "Ctrl+L"}},
    };
    std::map<std::string, int> offered;
    std::map<std::pair<Widget, std::string>, std::string> taken;  // (window, key) -> label
    for (const MenuItemKey& item : items) {
        SCOPED_TRACE(std::string(XtName(item.window)) + ": " + item.label);
        if (auto it = keyOf.find(item.label); it != keyOf.end()) {
            ++offered[item.label];
            EXPECT_EQ(item.accelerator, it->second.first);
            EXPECT_EQ(item.shown, it->second.second);
        }
        if (!item.shown.empty()) {
            const auto [at, fresh] = taken.emplace(std::pair{item.window, item.shown}, item.label);
            EXPECT_TRUE(fresh) << item.shown << " also for " << at->second;
        }
    }
    // The main window and the two editors quit; the LOG, show, graph and
    // three browser windows close; the editors, LOG and show window search.
    EXPECT_EQ(offered["Quit"], 3);
    EXPECT_EQ(offered["Close"], 6);
    EXPECT_EQ(offered["Search Again"], 4);
}

// A choice of one among several is a radio group of diamonds, an option on
// its own a square; a set one of either shows it at a glance: the square
// with its check mark, both filled in a colour that stands out from the
// window's, not in a shade of its grey.
TEST_F(WindowFormsTest, TogglesShowWhetherTheyAreAChoiceAndWhetherTheyAreSet) {
    // To be looked at: a set and an unset one of each kind, each window on
    // its own before the others cover it.
    screenshot(app_->topLevel, "toggles-normal-draft");
    screenshotMenu(widgetAt(app_->topLevel, "*menuBar.view"), "toggles-view-menu");
    activate(widgetAt(app_->topLevel, "*projectPullDown.options"));
    screenshot(XtParent(app_->optionsDialog.dialog), "toggles-options");
    activate(XmMessageBoxGetChild(app_->optionsDialog.dialog, XmDIALOG_CANCEL_BUTTON));
    Show_Log_Window(*app_);
    activate(widgetAt(app_->logWindow.shell, "*searchPullDown.search"));
    setToggle(widgetAt(app_->logWindow.shell, "*findShell*case"), true);
    screenshot(widgetAt(app_->logWindow.shell, "*findShell"), "toggles-find");

    openEveryWindow();
    Display* display = XtDisplay(app_->topLevel);
    const auto luminance = [display](Widget w, Pixel pixel) {
        // A gadget has no colormap of its own: its window's is the one.
        Colormap colormap = 0;
        XtVaGetValues(windowOf(w), XmNcolormap, &colormap, nullptr);
        XColor color{};
        color.pixel = pixel;
        XQueryColor(display, colormap, &color);
        return (0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue) / 65535.0;
    };
    int choices = 0;
    int options = 0;
    for (Widget w : everything()) {
        if (!(XmIsToggleButton(w) || XmIsToggleButtonGadget(w))) continue;
        unsigned char type = 0;
        unsigned char indicator = 0;
        Pixel select = 0;
        XtVaGetValues(w, XmNindicatorType, &type, XmNindicatorOn, &indicator, XmNselectColor, &select, nullptr);
        // The notebooks' page tabs are drawn as buttons.
        if (indicator == XmINDICATOR_NONE) continue;
        SCOPED_TRACE(std::string(XtName(windowOf(w))) + ": " + labelOf(w));
        Widget parent = XtParent(w);
        Boolean radio = False;
        if (XmIsRowColumn(parent)) XtVaGetValues(parent, XmNradioBehavior, &radio, nullptr);
        if (radio) {
            ++choices;
            EXPECT_EQ(type, XmONE_OF_MANY) << "one of a radio group";
        } else {
            ++options;
            EXPECT_EQ(type, XmN_OF_MANY) << "an option on its own";
            EXPECT_NE(indicator & XmINDICATOR_CHECK_GLYPH, 0) << "indicatorOn " << int(indicator);
        }
        Pixel background = 0;
        XtVaGetValues(XmIsGadget(w) ? parent : w, XmNbackground, &background, nullptr);
        EXPECT_GT(std::abs(luminance(w, select) - luminance(w, background)), 0.3)
            << "select colour " << select << " on " << background;
    }
    // Normal and Draft, the View menu, the filters' kinds and the find
    // directions; the options of the dialogs and menus.
    EXPECT_GE(choices, 10);
    EXPECT_GE(options, 20);
}

}  // namespace
}  // namespace zarn::xgui::test
