// Loading the saved program model after a run and unloading it: the busy
// state, the work area's figures, the views filled, and on any failure the
// "Read Database" warning with nothing else changed.
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdlib>
#include <utility>

#include "flow/prog/prog.h"
#include "xgui/browse/browse.h"
#include "xgui/core/window_title.h"
#include "xgui/editor/source_view.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {


void setField(Widget field, const std::string& text) {
    if (field != nullptr) XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
}

void showLoadFailed(Application& app) {
    Widget dialog = XtNameToWidget(app.topLevel, "*readdb");
    if (dialog == nullptr) {
        dialog = XmCreateWarningDialog(app.topLevel, const_cast<char*>("readdb"), nullptr, 0);
        XmString title = XmStringCreateLocalized(const_cast<char*>(Window_Title("Read database").c_str()));
        XmString text = XmStringCreateLocalized(const_cast<char*>("Reading database failed!"));
        XtVaSetValues(dialog, XmNdialogTitle, title, XmNmessageString, text, nullptr);
        XmStringFree(title);
        XmStringFree(text);
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    }
    XtManageChild(dialog);
}

}  // namespace

bool Is_Program_Loaded(const Application& app) { return app.browse && app.browse->model != nullptr; }

void Read_Database(Application& app, const std::string& command) {
    std::vector<std::string> words;
    if (!Split_Command(command, words)) words.clear();
    if (!words.empty()) words.pop_back();  // the split's closing empty word
    Read_Database(app, words);
}

namespace {
void loadLater(XtPointer clientData, XtIntervalId*) {
    auto& app = *static_cast<Application*>(clientData);
    BrowseState& b = *app.browse;
    b.pendingTimer = 0;
    const std::vector<std::string> arguments = std::move(b.pendingLoad);
    b.pendingLoad.clear();
    Load_Database_Now(app, arguments);
}
}  // namespace

void Read_Database(Application& app, const std::vector<std::string>& arguments) {
    // Called by the pipeline in the same turn that starts zarn.mak: the load
    // waits for the next turn of the event loop, so that the status line has
    // shown that stage first.
    BrowseState& b = *app.browse;
    b.pendingLoad = arguments;
    if (b.pendingTimer == 0 && app.appContext != nullptr && Count_Processes(app) > 0) {
        b.pendingTimer = XtAppAddTimeOut(app.appContext, 0, loadLater, &app);
        return;
    }
    if (b.pendingTimer != 0) return;
    const std::vector<std::string> now = std::move(b.pendingLoad);
    b.pendingLoad.clear();
    Load_Database_Now(app, now);
}

void Load_Database_Now(Application& app, const std::vector<std::string>& arguments) {
    app.browse->lastLoad = arguments;
    // The load of a large program takes seconds in which the event loop
    // stands still: the status line says so. The pipeline loads while
    // zarn.mak still runs; then the line gets that stage's name back at the
    // end, and says READY only when nothing runs.
    const bool staging = Count_Processes(app) > 0;
    const auto restoreStatus = [&app, staging] {
        const auto& running = app.stages.processes.entries;
        if (!staging)
            Show_Ready(app, false);
        else if (!running.empty())
            Show_Stage_Name(app, running.front()->key);
    };
    Set_Busy_Cursor(app, true);
    Show_Stage_Name(app, kLoadingInformation);
    Flush_Display(app);
    Unload_Database(app);
    Flush_Display(app);
    // The words as the model library's parser takes them, with the closing
    // empty word of the command split.
    std::vector<std::string> words = arguments;
    words.emplace_back();
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::unique_ptr<Model> model =
        Open_Database(static_cast<int>(argv.size()), argv.data(), [&app](int kind, const std::string& text) {
            if (kind == 0) Show_Progress(app, 0, std::atol(text.c_str()));
            else Show_Progress(app, kind, text);
        });
    if (model == nullptr) {
        Set_Busy_Cursor(app, false);
        restoreStatus();
        app.project.variant().wasCompiled = false;
        app.project.variant().readyLevel = 0;
        showLoadFailed(app);
        return;
    }
    BrowseState& b = *app.browse;
    b.model = std::move(model);
    const ProgramFigures figures = Program_Figures(*b.model);
    WorkArea& work = app.stages.work;
    setField(work.seqField, figures.seq);
    setField(work.parField, figures.par);
    setField(work.prizeField, figures.prize);
    setField(work.prizeMaxField, figures.prizeMax);
    Set_Count_Field(work.usedProcessorsField, figures.processors, kBuiltCountColumns);
    setField(work.methodField, figures.method);
    if (b.model->modules.empty()) {
        (void)Show_Message(app, Msg::NullModuleList);
        Set_Busy_Cursor(app, false);
        restoreStatus();
        return;
    }
    Fill_Module_Pane(app);
    Fill_Summary(app);
    Refresh_Graph(app);
    Set_Busy_Cursor(app, false);
    restoreStatus();
    if (std::exchange(b.warnAfterLoad, false)) Warn_User_Parallel_Dependences(app);
}

void Warn_User_Parallel_Dependences(Application& app) {
    BrowseState& b = *app.browse;
    if (b.pendingTimer != 0) {
        b.warnAfterLoad = true;
        return;
    }
    if (!b.model) return;
    const std::string text = User_Parallel_Warning(*b.model);
    if (!text.empty()) (void)Show_Message_Dialog(app, DialogType::Warning, text);
}

void Unload_Database(Application& app) {
    BrowseState& b = *app.browse;
    // A rebuild or a closed project: a load still waiting is for the old one.
    if (b.pendingTimer != 0) {
        XtRemoveTimeOut(b.pendingTimer);
        b.pendingTimer = 0;
        b.pendingLoad.clear();
        b.warnAfterLoad = false;
    }
    // Every figure the panel took from the model goes with it: what a load
    // that fails or a refused rebuild leaves must not pass for this
    // database's, nor the next project's panel show them as its own.
    WorkArea& work = app.stages.work;
    for (Widget field : {work.methodField, work.usedProcessorsField, work.seqField, work.parField, work.prizeField,
                         work.prizeMaxField})
        setField(field, "");
    if (!b.model) return;
    Hide_Show_Window(app);
    Hide_Statement_Browser(app);
    Hide_Level_Browser(app);
    Hide_Module_Browser(app);
    for (BrowsePane* p : {&b.moduleLevels, &b.moduleCalled, &b.moduleStatements, &b.statementCalled,
                          &b.statementLevels, &b.substatements, &b.levelStatements})
        Clear_Pane(*p);
    Clear_Module_View(app);
    Clear_Summary(app);
    b.model.reset();
    Refresh_Graph(app);
}

}  // namespace zarn::xgui
