// The GUI's program browsers over the loaded model: the list panes (the
// module view's three and the seven of the browser windows), the statement
// summary panel, the filter dialogs, loading and unloading, and the view
// settings. All of it lives in one BrowseState that the Application owns.
#pragma once

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

#include "xgui/browse/browser_window.h"
#include "xgui/browse/call_graph_window.h"
#include "xgui/browse/filters.h"
#include "xgui/browse/model.h"
#include "xgui/browse/rows.h"
#include "xgui/browse/summary.h"
#include "xgui/editor/source_view.h"

namespace zarn::xgui {

class Application;
struct SourceView;

// One list pane: a matrix of modules, levels or statements with its sort
// mode, its filter record, its column widths and its settings keys.
struct BrowsePane {
    PaneKind kind = PaneKind::Module;
    const char* matrixName = "";
    const char* helpTopic = "";
    const char* filterSection = "";
    const char* browseSection = "";  // where its widths and sort keys live
    const char* widthsKey = "";
    const char* sortKey = "";

    Widget matrix = nullptr;
    std::vector<Obj*> items;
    std::vector<Obj*> visible;  // row i shows visible[i]
    int sortMode = kDefaultSortMode;
    std::string widths;  // "10,20,8 " as the matrix gives them
    ModuleFilter moduleFilter;
    LevelFilter levelFilter;
    StatementFilter statementFilter;
    // The module view chains its panes: called when a row is selected.
    std::function<void(Obj*)> chain;
};

// The summary panel's widgets.
struct SummaryPanel {
    Widget form = nullptr;
    Widget sortMenu = nullptr;
    Widget explanation = nullptr;
};

struct FilterDialogs {
    Widget module = nullptr;
    Widget level = nullptr;
    Widget statement = nullptr;
    Widget moduleShell = nullptr;  // the shells they were made under
    Widget levelShell = nullptr;
    Widget statementShell = nullptr;
    // The working copy the dialogs share, and the record being edited.
    StatementFilter working;
    ModuleFilter* moduleRecord = nullptr;
    LevelFilter* levelRecord = nullptr;
    StatementFilter* statementRecord = nullptr;
};

// The input/output list window of the statement browser: the statement's
// descriptor items as a block and the items a transfer of its loop moves.
// The items are copies, so the window never points into a statement the
// model's cache may have let go.
struct IoWindow {
    Widget parent = nullptr;  // the statement browser's shell
    Widget shell = nullptr;   // "ioShell"
    Widget form = nullptr;    // managed while the window is up
    Widget edit = nullptr;    // the chosen item in words
    Widget blockList = nullptr;
    Widget loopList = nullptr;
    std::vector<IoItem> blockItems;
    std::vector<IoItem> loopItems;
    Ins* ins = nullptr;
    Mod* module = nullptr;  // names the local variables
};

// The statement browser: one window, refilled for each statement.
struct StatementBrowser {
    Widget shell = nullptr;  // "instructionShell"
    Widget form = nullptr;
    Widget inhibitors = nullptr;
    SourceView* source = nullptr;  // the "Source" page; it belongs to its form
    Ins* ins = nullptr;            // the browsed instruction
    Mod* module = nullptr;         // the module whose lines hold it
    IoWindow io;
};

struct BrowseState {
    BrowseState();

    std::unique_ptr<Model> model;
    // Declared after the model, so it goes first.
    StatementBrowser statementBrowser;

    // The module view of the work area.
    BrowsePane viewModules, viewStatements, viewCalled;
    int viewHeight = 0;  // the module view's height as last laid out; 0 before it is shown
    std::string fileWidths;  // the project file list's, kept with the view settings
    // The browser windows' panes.
    BrowsePane moduleLevels, moduleCalled, moduleStatements;
    BrowsePane statementCalled, statementLevels, substatements;
    BrowsePane levelStatements;
    // The browser windows.
    ModuleBrowser moduleBrowser;
    LevelBrowser levelBrowser;

    // A load asked for while a stage runs, done on the next turn.
    std::vector<std::string> pendingLoad;
    std::vector<std::string> lastLoad;  // the words of the last load, for the record
    XtIntervalId pendingTimer = 0;
    bool warnAfterLoad = false;  // Warn_User_Parallel_Dependences waits for the load

    SummaryState summary;
    SummaryPanel summaryPanel;
    FilterDialogs dialogs;
    GraphWindow graph;
};

// --- Loading (the work area's figures, the views filled) -------------------------
// The load as the stage pipeline asks for it: "database", the generator's
// switches, "&" and the project list, one argument each.
void Read_Database(Application& app, const std::vector<std::string>& arguments);
// The load itself; Read_Database defers it by one turn of the event loop
// while a stage runs.
void Load_Database_Now(Application& app, const std::vector<std::string>& arguments);
// The same from the command text, cut into words (Split_Command).
void Read_Database(Application& app, const std::string& command);
bool Is_Program_Loaded(const Application& app);
// The end of a build: a warning that names the loops the user's PARDO made
// parallel over dependences the analysis found (User_Parallel_Warning), when
// there are any. A load still waiting for its turn shows it once it is done.
void Warn_User_Parallel_Dependences(Application& app);
void Unload_Database(Application& app);

// --- List panes -------------------------------------------------------------------
// Builds the pane's frame ("<frameName>" holding "<formName>") with its
// button row and matrix under parent; the frame.
Widget Build_Pane(Application& app, BrowsePane& pane, Widget parent, const char* frameName, const char* formName);
void Fill_Pane(Application& app, BrowsePane& pane);
void Clear_Pane(BrowsePane& pane);
// The item of the selected row, or none.
Obj* Selected_Item(Application& app, BrowsePane& pane);
void Edit_Row(Application& app, BrowsePane& pane);
void Browse_Row(Application& app, BrowsePane& pane);
void Show_Row(Application& app, BrowsePane& pane);
// What edit and show do for a module, level or statement (none: nothing),
// from a pane's row or a browser's menu.
void Edit_Item(Application& app, Obj* item);
void Show_Item(Application& app, Obj* item);
// The lines of each of the level's statements, in list order.
std::vector<LineRange> Level_Line_Ranges(Model& model, Lev* lev);
void Sort_Pane_By_Column(Application& app, BrowsePane& pane, int column);

// The browser windows' panes, each filled from its items.
Widget Create_Module_Level_Pane(Application& app, Widget parent);
Widget Create_Module_Called_Pane(Application& app, Widget parent);
Widget Create_Module_Statement_Pane(Application& app, Widget parent);
Widget Create_Statement_Called_Pane(Application& app, Widget parent);
Widget Create_Statement_Level_Pane(Application& app, Widget parent);
Widget Create_Substatement_Pane(Application& app, Widget parent);
Widget Create_Level_Statement_Pane(Application& app, Widget parent);
// Every instruction of every level of the list, level after level.
std::vector<Obj*> Collect_Statements(const std::vector<Lev*>& levels);

// "Sort by:" with the statement sort modes; the callback gets the mode.
Widget Create_Statement_Sort_Menu(Application& app, Widget parent, std::function<void(int)> chosen, int initial);

// --- The module view ------------------------------------------------------------
Widget Create_Module_Pane(Application& app, Widget paned);
Widget Create_Statement_Pane(Application& app, Widget paned);
Widget Create_Called_Module_Pane(Application& app, Widget paned);
// The three, in the work area's module view.
void Create_Module_Panes(Application& app, Widget moduleView);
void Fill_Module_Pane(Application& app);
void Clear_Module_View(Application& app);
// The character offset of a 1-based line in a file, or -1 after message 5.
long Line_Offset(Application& app, const std::string& path, int line);

// --- The browser windows ------------------------------------------------------------
// Each opens its window (made on first use) on the item and refills it; the
// hiders are called when the model is unloaded.
void Browse_Module(Application& app, Mod* mod);
void Show_Module_Info(Application& app, Mod* mod);
void Hide_Module_Browser(Application& app);
void Browse_Level(Application& app, Lev* lev);
void Show_Level_Info(Application& app, Lev* lev);
void Hide_Level_Browser(Application& app);

// --- The summary panel -------------------------------------------------------------
Widget Create_Summary_Panel(Application& app, Widget parent);
void Fill_Summary(Application& app);
void Clear_Summary(Application& app);
void Show_Summary(Application& app);
void Step_Summary(Application& app, const char* button);

// --- Filter dialogs ---------------------------------------------------------------
void Open_Module_Filter(Application& app, Widget invoker, ModuleFilter& record);
void Open_Level_Filter(Application& app, Widget invoker, LevelFilter& record);
void Open_Statement_Filter(Application& app, Widget invoker, StatementFilter& record);

// --- The statement browser and its input/output list window ----------------------
// Shows the browser on the instruction, building it on first use.
void Browse_Statement(Application& app, Ins* ins);
// Hides the browser and its input/output window and forgets the statement;
// the model is about to go.
void Hide_Statement_Browser(Application& app);
// Fills the fields, the inhibitors, the input/output lists and the panes.
void Show_Statement_Info(Application& app, Ins* ins);
// The browsed statement's lines highlighted, in the "Source" page (inPage)
// or in the show window.
void Show_Browsed_Statement(Application& app, bool inPage);
void Edit_Browsed_Statement(Application& app);

void Create_Io_Window(Application& app, IoWindow& io);
void Open_Io_Window(Application& app, IoWindow& io);
void Fill_Block_List(Application& app, IoWindow& io);
void Fill_Loop_List(Application& app, IoWindow& io);
// Writes the detail text of the item at a 0-based row of either list.
void Show_Io_Item(Application& app, IoWindow& io, bool loopList, int row);

// --- Settings ----------------------------------------------------------------------
void Read_Module_Browse_Settings(Application& app, const std::string& path);
void Write_Module_Browse_Settings(Application& app, const std::string& path);
void Read_Summary_Settings(Application& app, const std::string& path);
void Write_Summary_Settings(Application& app, const std::string& path);

}  // namespace zarn::xgui
