// The work area of the main window: the project panel with the start/stop
// button, the three switchable panels, the status line and the information
// bar that the stages' progress tokens feed; the View menu; the statistics
// of the project files, filled one file per idle call.
#include <X11/xpm.h>
#include <Xbae/Matrix.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "xgui/core/option_checks.h"
#include "xgui/core/switches.h"
#include "xgui/core/window_title.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

const char* const kStageNames[] = {
    "SYNTAX ANALYSIS",   "I/O SETS ESTIMATION", "PARALLEL ANALYSIS", "LOAD BALANCING", "SOURCE GENERATION",
    "MAKEFILE GENERATION", "LOADING INFORMATION", "LOADING DEFAULTS", "SAVING DEFAULTS", "CLOSING PROJECT",
    "LOADING PROJECT",   "SAVING PROJECT",      "COMPILING",         "LINKING",
};

// A single-line field the program writes and the user only reads.
Widget readOnlyField(Widget parent, const char* name, int columns, ArgList extra = nullptr, Cardinal extraCount = 0) {
    Widget field = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, columns, XmNeditable,
                                           False, XmNcursorPositionVisible, False, XmNtraversalOn, False, nullptr);
    if (extraCount > 0) XtSetValues(field, extra, extraCount);
    return field;
}

void addCallback(Application& app, Widget widget, const char* callbackName, std::function<void(XtPointer)> action) {
    Add_Action(app, widget, callbackName, std::move(action));
}

// The start/stop button's picture: a round dial on a dark tile, its left
// half a green "go" triangle, its right half a red "stop" bar.
std::vector<std::string> startStopImage() {
    constexpr int kSize = 48;
    std::vector<std::string> lines = {"48 48 6 1",   "  c #1B2838", ". c #2F4F6F", "o c #E8B030",
                                      "g c #2FA84F", "r c #C8302C", "w c #F4F4F4"};
    const double centre = (kSize - 1) / 2.0;
    for (int y = 0; y < kSize; ++y) {
        std::string row(kSize, ' ');
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            char c = ' ';
            if (d <= 22.5) c = 'o';
            if (d <= 20.0) c = '.';
            // Go: a triangle pointing right in the left half.
            const int ty = y - 24;
            if (x >= 9 && x <= 22 && std::abs(ty) * 2 <= (22 - x) + 1 && std::abs(ty) <= 9) c = 'g';
            // Stop: a bar in the right half.
            if (x >= 27 && x <= 37 && y >= 15 && y <= 33) c = 'r';
            if (d > 22.5 && (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1)) c = 'w';
            row[static_cast<std::size_t>(x)] = c;
        }
        lines.push_back(std::move(row));
    }
    return lines;
}

Pixmap startStopPixmap(Widget widget) {
    std::vector<std::string> lines = startStopImage();
    std::vector<char*> data;
    for (std::string& line : lines) data.push_back(line.data());
    Pixmap pixmap = 0;
    XpmAttributes attributes{};
    attributes.valuemask = XpmCloseness;
    attributes.closeness = 65535;
    Display* display = XtDisplay(widget);
    const int status = XpmCreatePixmapFromData(display, RootWindowOfScreen(XtScreen(widget)), data.data(), &pixmap,
                                               nullptr, &attributes);
    if (status != XpmSuccess) {
        std::fprintf(stderr, "XpmError: %s\n", XpmGetErrorString(status));
        std::exit(1);
    }
    XpmFreeAttributes(&attributes);
    return pixmap;
}

void startStopPressed(Widget, XtPointer clientData, XtPointer) { Stop_Processing(*static_cast<Application*>(clientData)); }

Widget createProjectPanel(Application& app, Widget form) {
    WorkArea& work = app.stages.work;
    Widget panel = XtVaCreateManagedWidget("projPanel", xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                           XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                           nullptr);
    // The start/stop button at the right, centred in its frame.
    Widget frame = XtVaCreateManagedWidget("iconFrame", xmFrameWidgetClass, panel, XmNrightAttachment,
                                           XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                           XmATTACH_FORM, nullptr);
    work.startButton = XtVaCreateManagedWidget("label", xmPushButtonWidgetClass, frame, XmNlabelType, XmPIXMAP,
                                               XmNlabelPixmap, startStopPixmap(app.topLevel), nullptr);
    // Not an action: its Stop is taken, and remembered, while a daemon call
    // waits and every action is refused.
    XtAddCallback(work.startButton, XmNactivateCallback, startStopPressed, &app);

    auto row = [&](const char* name, Widget above) {
        return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, panel, XmNorientation, XmHORIZONTAL,
                                       XmNpacking, XmPACK_TIGHT, XmNleftAttachment, XmATTACH_FORM,
                                       XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, frame,
                                       XmNtopAttachment, above != nullptr ? XmATTACH_WIDGET : XmATTACH_FORM,
                                       XmNtopWidget, above, XmNentryVerticalAlignment, XmALIGNMENT_CENTER,
                                       nullptr);
    };

    // The machine profile.
    Widget profileRow = row("profileRow", nullptr);
    XtVaCreateManagedWidget("funLabel", xmLabelGadgetClass, profileRow, nullptr);
    work.profileField = readOnlyField(profileRow, "projFun", 40);
    work.profileButton = XtVaCreateManagedWidget("funBrowse", xmPushButtonWidgetClass, profileRow, nullptr);
    addCallback(app, work.profileButton, XmNactivateCallback, [&app](XtPointer) { Open_Profile_Browser(app); });

    // Scheduling method, processors, normal or draft database.
    Widget methodRow = row("methodRow", profileRow);
    Widget methodPulldown = XmCreatePulldownMenu(methodRow, const_cast<char*>("switchPullDown"), nullptr, 0);
    int index = 0;
    for (const char* name : {"automatic", "flow", "dynamic"}) {
        Widget button = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, methodPulldown, nullptr);
        addCallback(app, button, XmNactivateCallback, [&app, index](XtPointer) { Method_Changed(app, index); });
        ++index;
    }
    Arg menuArgs[1];
    XtSetArg(menuArgs[0], XmNsubMenuId, methodPulldown);
    work.methodMenu = XmCreateOptionMenu(methodRow, const_cast<char*>("switch"), menuArgs, 1);
    XtManageChild(work.methodMenu);
    XtVaCreateManagedWidget("numLabel", xmLabelGadgetClass, methodRow, XmNalignment, XmALIGNMENT_END, nullptr);
    work.processorsField = XtVaCreateManagedWidget("opNumField", xmTextFieldWidgetClass, methodRow, XmNcolumns,
                                                   kCountColumns, nullptr);
    // Taken on Return and when the focus leaves the field (Tab, a click
    // elsewhere), so that the count shown is the count built; a make takes
    // it too (Make_Project).
    addCallback(app, work.processorsField, XmNactivateCallback, [&app](XtPointer) { (void)Processors_Changed(app); });
    addCallback(app, work.processorsField, XmNlosingFocusCallback, [&app](XtPointer) { Processors_Left(app); });
    // What the program built last was made for, labelled apart from the
    // settings of the next build beside them.
    XtVaCreateManagedWidget("builtLabel", xmLabelGadgetClass, methodRow, nullptr);
    work.methodField = readOnlyField(methodRow, "methodField", 7);
    XtVaCreateManagedWidget("onLabel", xmLabelGadgetClass, methodRow, nullptr);
    work.usedProcessorsField = readOnlyField(methodRow, "numField", kBuiltCountColumns);
    XtVaCreateManagedWidget("processorsLabel", xmLabelGadgetClass, methodRow, nullptr);
    Widget dbtype = XmCreateRadioBox(methodRow, const_cast<char*>("dbtype"), nullptr, 0);
    XtVaSetValues(dbtype, XmNorientation, XmHORIZONTAL, nullptr);
    work.normalToggle = XtVaCreateManagedWidget("normal", xmToggleButtonGadgetClass, dbtype, XmNset, True, nullptr);
    work.draftToggle = XtVaCreateManagedWidget("draft", xmToggleButtonGadgetClass, dbtype, nullptr);
    for (int which : {0, 1}) {
        addCallback(app, which == 0 ? work.normalToggle : work.draftToggle, XmNvalueChangedCallback,
                    [&app, which](XtPointer callData) {
                        Database_Type_Changed(app, which,
                                              static_cast<XmToggleButtonCallbackStruct*>(callData)->set != 0);
                    });
    }
    XtManageChild(dbtype);

    // Times and speed-ups of the loaded program.
    Widget timesRow = row("timesRow", methodRow);
    XtVaSetValues(timesRow, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    for (auto [label, field, target] :
         {std::tuple{"seqLabel", "seqField", &work.seqField}, std::tuple{"parLabel", "parField", &work.parField},
          std::tuple{"prizeLabel", "prizeField", &work.prizeField},
          std::tuple{"maxPrizeLabel", "prizeMaxField", &work.prizeMaxField}}) {
        XtVaCreateManagedWidget(label, xmLabelGadgetClass, timesRow, nullptr);
        // Wide enough for a time in words ("3.23 milliseconds").
        *target = readOnlyField(timesRow, field, target == &work.seqField || target == &work.parField ? 17 : 15);
    }
    return panel;
}

Widget createStatusLine(Application& app, Widget form) {
    WorkArea& work = app.stages.work;
    work.statusForm = XtVaCreateManagedWidget("status", xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                              XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                              XmATTACH_WIDGET, XmNbottomWidget, work.infoBar, nullptr);
    work.dateField = readOnlyField(work.statusForm, "dateField", 25);
    XtVaSetValues(work.dateField, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget dateLabel = XtVaCreateManagedWidget("dateLabel", xmLabelGadgetClass, work.statusForm, XmNrightAttachment,
                                               XmATTACH_WIDGET, XmNrightWidget, work.dateField, XmNtopAttachment,
                                               XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    work.statusField = readOnlyField(work.statusForm, "status", 30);
    XtVaSetValues(work.statusField, XmNvalue, "READY", XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_WIDGET, XmNrightWidget, dateLabel, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    return work.statusForm;
}

// Attaches a panel to the region between the two separators.
void attachPanel(Widget panel, Widget top, Widget bottom) {
    XtVaSetValues(panel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                  XmATTACH_WIDGET, XmNtopWidget, top, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, bottom,
                  nullptr);
}

void setField(Widget field, const std::string& text) {
    if (field != nullptr) XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
}

Widget fieldOf(WorkArea& work, ProgressField field) {
    switch (field) {
        case ProgressField::Action: return work.actionField;
        case ProgressField::File: return work.fileField;
        case ProgressField::Module: return work.moduleField;
        case ProgressField::Line: return work.lineField;
        case ProgressField::Pass: return work.passField;
    }
    return nullptr;
}

// After the method or the processor count changed from `before`: the
// stages they change run again at the next make. The caller says that the
// database shown is of the old settings.
void optionsChanged(Application& app, const Settings& before) {
    app.project.modified = true;
    app.project.variants[0].readyLevel = 0;
    app.project.variants[1].readyLevel = 0;
    Settings_Changed(app, before);
    Fill_Options_Dialog(app);
}

Boolean fileInfoStep(XtPointer clientData) {
    Application& app = *static_cast<Application*>(clientData);
    WorkArea& work = app.stages.work;
    if (work.nextStatRow >= work.statPaths.size()) {
        work.statWorkProc = 0;
        return True;
    }
    const std::size_t row = work.nextStatRow++;
    const FileStatistics statistics = Count_File(work.statPaths[row]);
    work.statistics[row] = statistics;
    if (work.statMatrix != nullptr && static_cast<int>(row) < XbaeMatrixNumRows(work.statMatrix)) {
        char text[32];
        std::snprintf(text, sizeof text, "%7ld", statistics.lines);
        XbaeMatrixSetCell(work.statMatrix, static_cast<int>(row), 1, text);
        std::snprintf(text, sizeof text, "%7lld", statistics.size);
        XbaeMatrixSetCell(work.statMatrix, static_cast<int>(row), 2, text);
    }
    return False;
}

void stopAnswered(Widget, XtPointer clientData, XtPointer callData) {
    auto* work = static_cast<WorkArea*>(clientData);
    const auto* call = static_cast<XmAnyCallbackStruct*>(callData);
    work->stopAnswer = call->reason == XmCR_OK ? 1 : 2;
}

void stopClosed(Widget, XtPointer clientData, XtPointer) { static_cast<WorkArea*>(clientData)->stopAnswer = 2; }

}  // namespace

const char* Stage_Name_Text(int index) {
    constexpr int count = static_cast<int>(sizeof kStageNames / sizeof kStageNames[0]);
    return index >= 0 && index < count ? kStageNames[index] : "ERROR";
}

void Set_Field_Text(Widget field, const std::string& text) { setField(field, text); }

Widget Create_Info_Bar(Application& app, Widget parent) {
    WorkArea& work = app.stages.work;
    Widget bar = XtVaCreateManagedWidget("infoBar", xmFormWidgetClass, parent, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                         nullptr);
    // Left to right, each field and label the height of the bar.
    auto along = [](Widget w, Widget left) {
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                      left != nullptr ? XmATTACH_WIDGET : XmATTACH_FORM, XmNleftWidget, left, nullptr);
    };
    work.actionField = readOnlyField(bar, "actionField", 25);
    along(work.actionField, nullptr);
    Widget left = work.actionField;
    for (auto [label, name, columns, target] :
         {std::tuple{"file", "fileField", 20, &work.fileField}, std::tuple{"module", "moduleField", 10, &work.moduleField},
          std::tuple{"line", "lineField", 5, &work.lineField}, std::tuple{"pass", "passField", 2, &work.passField}}) {
        Widget labelWidget = XtVaCreateManagedWidget(label, xmLabelGadgetClass, bar, nullptr);
        along(labelWidget, left);
        *target = readOnlyField(bar, name, columns);
        along(*target, labelWidget);
        left = *target;
    }
    XtVaSetValues(work.passField, XmNrightAttachment, XmATTACH_FORM, nullptr);
    work.infoBar = bar;
    work.infoBarShown = true;
    return bar;
}

void Set_Count_Field(Widget field, const std::string& count, short columns) {
    if (field == nullptr) return;
    const auto wanted = static_cast<short>(std::max<std::size_t>(static_cast<std::size_t>(columns), count.size()));
    short shown = 0;
    XtVaGetValues(field, XmNcolumns, &shown, nullptr);
    if (shown != wanted) XtVaSetValues(field, XmNcolumns, wanted, nullptr);
    setField(field, count);
}

Widget Create_File_Panel(Application& app, Widget parent) {
    WorkArea& work = app.stages.work;
    Widget panel = XtVaCreateWidget("viewFile", xmFormWidgetClass, parent, nullptr);
    Widget title = XtVaCreateManagedWidget("listTitle", xmLabelGadgetClass, panel, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget buttons = XtVaCreateManagedWidget("rowcol", xmRowColumnWidgetClass, panel, XmNorientation, XmHORIZONTAL,
                                             XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                             XmNbottomAttachment, XmATTACH_FORM, nullptr);
    const std::pair<const char*, void (*)(Application&)> actions[] = {
        {"add", Add_Source_File_Dialog},
        {"adde", Add_Extra_File_Dialog},
        {"edit", Edit_Selected_File},
        {"delete", Delete_Selected_File},
    };
    for (const auto& [name, action] : actions) {
        Widget button = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, buttons, nullptr);
        addCallback(app, button, XmNactivateCallback, [&app, action = action](XtPointer) { action(app); });
    }
    Create_Source_Switch(app, buttons);
    Widget help = XtVaCreateManagedWidget("help", xmPushButtonGadgetClass, buttons, nullptr);
    addCallback(app, help, XmNactivateCallback, [&app](XtPointer) { Help_Callback(app, "Project file list"); });

    work.fileMatrix = Create_Matrix(app, "mwFile", panel);
    XtVaSetValues(work.fileMatrix, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, title, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, buttons, nullptr);
    Fill_First_Column(work.fileMatrix);
    return panel;
}

Widget Create_Module_View_Panel(Application& app, Widget parent) {
    Widget view = XtVaCreateWidget("moduleView", xmPanedWindowWidgetClass, parent, nullptr);
    Create_Module_Panes(app, view);
    return view;
}

void Create_Work_Area(Application& app, Widget parent) {
    WorkArea& work = app.stages.work;
    work.form = XtVaCreateWidget("workform", xmFormWidgetClass, parent, nullptr);
    Widget panel = createProjectPanel(app, work.form);
    Create_Info_Bar(app, work.form);
    createStatusLine(app, work.form);
    Widget upper = XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, work.form, XmNleftAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, panel, nullptr);
    Widget lower = XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, work.form, XmNleftAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                           XmATTACH_WIDGET, XmNbottomWidget, work.statusForm, nullptr);
    work.filePanel = Create_File_Panel(app, work.form);
    work.summaryPanel = Create_Summary_Panel(app, work.form);
    work.moduleView = Create_Module_View_Panel(app, work.form);
    for (Widget p : {work.filePanel, work.summaryPanel, work.moduleView}) attachPanel(p, upper, lower);
    XtManageChild(work.filePanel);

    Show_Project_Settings(app);
    XtManageChild(work.form);
}

void Show_Project_Settings(Application& app) {
    WorkArea& work = app.stages.work;
    Set_Count_Field(work.processorsField, std::to_string(app.project.settings.np), kCountColumns);
    if (work.methodMenu != nullptr) Set_Option_Menu(work.methodMenu, app.project.settings.oneSf);
}

void Create_View_Menu(Application& app, Widget menuBar) {
    WorkArea& work = app.stages.work;
    Widget menu = XmCreatePulldownMenu(menuBar, const_cast<char*>("viewPullDown"), nullptr, 0);
    XtVaSetValues(menu, XmNradioBehavior, True, XmNradioAlwaysOne, True, nullptr);
    XtVaCreateManagedWidget("view", xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, menu, nullptr);
    const char* names[] = {"files", "summary", "modules"};
    Widget panels[] = {work.filePanel, work.summaryPanel, work.moduleView};
    // The diamonds show also when off, so the panel shown is seen among the three.
    for (int i = 0; i < 3; ++i) {
        work.viewToggles[i] = XtVaCreateManagedWidget(names[i], xmToggleButtonGadgetClass, menu, XmNset,
                                                      i == 0 ? True : False, XmNindicatorType, XmONE_OF_MANY,
                                                      XmNvisibleWhenOff, True, nullptr);
        Widget panel = panels[i];
        addCallback(app, work.viewToggles[i], XmNvalueChangedCallback, [&app, panel](XtPointer callData) {
            Toggle_Panel(app, panel, static_cast<XmToggleButtonCallbackStruct*>(callData)->set != 0);
        });
    }
    XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, menu, nullptr);
    Widget log = XtVaCreateManagedWidget("log", xmPushButtonGadgetClass, menu, nullptr);
    addCallback(app, log, XmNactivateCallback, [&app](XtPointer) { Show_Log_Window(app); });
    Widget graph = XtVaCreateManagedWidget("graph", xmPushButtonGadgetClass, menu, nullptr);
    addCallback(app, graph, XmNactivateCallback, [&app](XtPointer) { Open_Graph_Window(app); });
}

void Toggle_Panel(Application& app, Widget panel, bool set) {
    if (panel == nullptr) return;
    // The window keeps its size while one panel gives way to another: the
    // radio menu clears the old toggle before it sets the new one, and a
    // shell free to resize in between shrank to the panel-less form, leaving
    // the next panel squeezed into what remained.
    XtVaSetValues(app.topLevel, XmNallowShellResize, False, nullptr);
    if (set)
        XtManageChild(panel);
    else
        XtUnmanageChild(panel);
}

void Show_Info_Bar(Application& app) {
    WorkArea& work = app.stages.work;
    if (work.infoBar == nullptr || work.infoBarShown == app.ide) return;
    if (app.ide) {
        XtManageChild(work.infoBar);
        XtVaSetValues(work.statusForm, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, work.infoBar, nullptr);
    } else {
        XtVaSetValues(work.statusForm, XmNbottomAttachment, XmATTACH_FORM, nullptr);
        XtUnmanageChild(work.infoBar);
    }
    work.infoBarShown = app.ide;
}

void Show_Stage_Name(Application& app, int index) { setField(app.stages.work.statusField, Stage_Name_Text(index)); }

void Reset_Info_Bar(Application& app, bool loading) {
    WorkArea& work = app.stages.work;
    setField(work.actionField, loading ? "Loading..." : "Done");
    for (Widget field : {work.fileField, work.moduleField, work.lineField, work.passField}) setField(field, "");
}

void Show_Progress_Token(Application& app, std::string_view token) {
    const ProgressRoute route = Route_Progress_Token(token);
    if (route.toLog) {
        Log_Append(app, route.text);
        return;
    }
    setField(fieldOf(app.stages.work, route.field), route.text);
}

void Parse_Progress(Application& app, std::string_view chunk) {
    app.stages.work.progress.feed(
        chunk, [&app](std::string_view token) { Show_Progress_Token(app, token); },
        [&app](std::string_view overflow) { Log_Append(app, std::string(overflow)); });
}

void Show_Progress(Application& app, int kind, const std::string& value) {
    if (!app.ide) return;
    WorkArea& work = app.stages.work;
    switch (kind) {
        case 1: setField(work.moduleField, value); break;
        case 2: setField(work.actionField, value); break;
        case 4: setField(work.fileField, value.empty() ? std::string() : Shorten_File_Name(value, 19)); break;
        case 5: setField(work.passField, value); break;
        default: return;
    }
    Flush_Display(app);
}

void Show_Progress(Application& app, int kind, long line) {
    if (!app.ide || kind != 0) return;
    setField(app.stages.work.lineField, std::to_string(line));
    Flush_Display(app);
}

void Method_Changed(Application& app, int index) {
    const Settings before = app.project.settings;
    app.project.settings.oneSf = index;
    optionsChanged(app, before);
    if (Is_Program_Loaded(app)) (void)Show_Message(app, Msg::OptionsChanged);
}

int Get_Text_Int(Widget textField) { return std::atoi(Field_Text(textField).c_str()); }

namespace {

// Is a click under way: a pointer button held, or a menu of the main
// window posted (a click on a menu bar title posts its menu and leaves it
// up)? A dialog shown now would take the click's release, or the grab the
// menu needs, and the click would do nothing.
bool clickUnderWay(Application& app) {
    Display* display = XtDisplay(app.topLevel);
    Window root = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(display, XtWindow(app.topLevel), &root, &child, &rootX, &rootY, &x, &y, &buttons) &&
        (buttons & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0)
        return true;
    // A pulldown stays managed in its menu shell (which the menu bar's
    // pulldowns share) after it is taken down: posted is the shell shown.
    const auto posted = [display](Widget cascade) {
        Widget menu = nullptr;
        if (cascade != nullptr) XtVaGetValues(cascade, XmNsubMenuId, &menu, nullptr);
        if (menu == nullptr || !XtIsManaged(menu) || !XtIsRealized(XtParent(menu))) return false;
        XWindowAttributes shell{};
        return XGetWindowAttributes(display, XtWindow(XtParent(menu)), &shell) != 0 &&
               shell.map_state == IsViewable;
    };
    if (posted(app.stages.work.methodMenu)) return true;
    if (app.menuBar == nullptr) return false;
    WidgetList titles = nullptr;
    Cardinal count = 0;
    XtVaGetValues(app.menuBar, XmNchildren, &titles, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if ((XmIsCascadeButton(titles[i]) || XmIsCascadeButtonGadget(titles[i])) && posted(titles[i])) return true;
    return false;
}

// The count field's text as the stages would take it, and what comes of it.
enum class CountTaken { same, taken, refused };

// Takes the count the field shows when it changed and the stages take it,
// without a word: the caller says what there is to say.
CountTaken takeCount(Application& app) {
    WorkArea& work = app.stages.work;
    // Checked as the options dialog checks it, with the driver's range: text
    // that is no whole number is refused, not read as the digits it begins with.
    const std::optional<int> count = Read_Integer(Field_Text(work.processorsField));
    if (count == app.project.settings.np) return CountTaken::same;
    if (!count || !acceptsNumber(numberCheck("np"), *count) || *count > app.project.settings.npm)
        return CountTaken::refused;
    const Settings before = app.project.settings;
    app.project.settings.np = *count;
    optionsChanged(app, before);
    return CountTaken::taken;
}

void dropCountNotice(WorkArea& work) {
    if (work.countNoticeTimer != 0) XtRemoveTimeOut(work.countNoticeTimer);
    work.countNoticeTimer = 0;
    work.countNotice = CountNotice::none;
}

void countNoticeDue(XtPointer clientData, XtIntervalId*);

void armCountNotice(Application& app, CountNotice notice) {
    WorkArea& work = app.stages.work;
    work.countNotice = notice;
    if (work.countNoticeTimer == 0)
        work.countNoticeTimer = XtAppAddTimeOut(app.appContext, 100, countNoticeDue, &app);
}

// What the count left in the middle of a click had to say, once the click
// is over: the refusal of a count the stages do not take, or the notice
// that the database shown is of the old count. A make that the click
// started has taken the count itself (and said what there was to say).
void countNoticeDue(XtPointer clientData, XtIntervalId*) {
    Application& app = *static_cast<Application*>(clientData);
    WorkArea& work = app.stages.work;
    work.countNoticeTimer = 0;
    const CountNotice notice = work.countNotice;
    if (notice == CountNotice::none) return;
    if (clickUnderWay(app) || Daemon_Call_Waiting(app)) {
        armCountNotice(app, notice);
        return;
    }
    work.countNotice = CountNotice::none;
    if (Count_Processes(app) > 0) return;
    if (notice == CountNotice::refusal) {
        (void)Processors_Changed(app);
        return;
    }
    if (Is_Program_Loaded(app)) (void)Show_Message(app, Msg::OptionsChanged);
}

// Refuses the count the field shows: the project's count comes back first,
// since the message takes the focus, whose loss asks here again.
bool refuseCount(Application& app) {
    WorkArea& work = app.stages.work;
    const std::optional<int> count = Read_Integer(Field_Text(work.processorsField));
    setField(work.processorsField, std::to_string(app.project.settings.np));
    if (!count || !acceptsNumber(numberCheck("np"), *count)) {
        (void)Show_Message(app, Msg::TooFewProcessors);
        return false;
    }
    const std::string what = "number of processors " + std::to_string(*count) +
                             ": the maximal number of processors is " + std::to_string(app.project.settings.npm) +
                             " (Project > Options)";
    (void)Show_Message(app, Msg::Invalid, what.c_str());
    return false;
}

}  // namespace

bool Processors_Changed(Application& app) {
    WorkArea& work = app.stages.work;
    if (work.processorsField == nullptr) return true;
    // Taken now, whatever waited to be said of it.
    dropCountNotice(work);
    switch (takeCount(app)) {
        case CountTaken::same: return true;
        case CountTaken::taken:
            if (Is_Program_Loaded(app)) (void)Show_Message(app, Msg::OptionsChanged);
            return true;
        case CountTaken::refused: break;
    }
    return refuseCount(app);
}

void Processors_Left(Application& app) {
    WorkArea& work = app.stages.work;
    if (work.processorsField == nullptr) return;
    // The event being handled tells a click (the press that moved the
    // focus, or the grab of a menu that a press posted) even when the
    // button is up again by now, as it is when the window was slow to follow.
    const XEvent* event = XtLastEventProcessed(XtDisplay(work.processorsField));
    const bool byPointer = event != nullptr && (event->type == ButtonPress || event->type == ButtonRelease ||
                                                (event->type == FocusOut && event->xfocus.mode == NotifyGrab));
    if (!byPointer && !clickUnderWay(app)) {
        (void)Processors_Changed(app);
        return;
    }
    // Left by a click (on Make, on the start button, anywhere): the click
    // goes on undisturbed. A count the stages take is taken now, so that
    // what the click starts builds it; a refused one stays shown until the
    // click is over, or until the make the click starts refuses it.
    switch (takeCount(app)) {
        case CountTaken::same: return;
        case CountTaken::taken: armCountNotice(app, CountNotice::optionsChanged); return;
        case CountTaken::refused: armCountNotice(app, CountNotice::refusal); return;
    }
}

void Database_Type_Changed(Application& app, int which, bool set) {
    if (!set || !Is_Program_Loaded(app)) return;
    // Another saved schedule is shown; nothing is built, so "Built:" stays.
    app.draft = which == 1;
    SwitchContext context{app.project.settings, app.installDir, app.ide, app.infoOnly, app.pragma, app.draft};
    Switches arguments = {"database"};
    Gen_Switches(context, arguments);
    arguments.push_back("&" + app.project.settings.databaseDir + "/project.prj");
    Read_Database(app, arguments);
}

void Stop_Processing(Application& app) {
    // Asked once the waiting daemon call has returned, of what runs then.
    if (Daemon_Call_Waiting(app)) {
        app.stages.processes.stopAsked = true;
        return;
    }
    if (Count_Processes(app) == 0) {
        app.pragma = false;
        app.infoOnly = true;
        Make_Project(app);
        return;
    }
    WorkArea& work = app.stages.work;
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    Widget dialog = XmCreateQuestionDialog(app.topLevel, const_cast<char*>("stopdialog"), args, 1);
    auto text = [](const char* s) { return XmStringCreateLocalized(const_cast<char*>(s)); };
    XmString title = text(Window_Title("Stop processing?").c_str());
    XmString message = text("Do you really want to stop processing?");
    XmString stop = text("Stop");
    XmString keepOn = text("Continue");
    XtVaSetValues(dialog, XmNdialogTitle, title, XmNmessageString, message, XmNokLabelString, stop,
                  XmNcancelLabelString, keepOn, nullptr);
    for (XmString s : {title, message, stop, keepOn}) XmStringFree(s);
    XtAddCallback(dialog, XmNokCallback, stopAnswered, &work);
    XtAddCallback(dialog, XmNcancelCallback, stopAnswered, &work);
    XtAddCallback(dialog, XmNhelpCallback, Widget_Help_Callback, &app);
    // A close by the window manager answers nothing: it keeps the stages running.
    Add_Delete_Window_Handler(XtParent(dialog), stopClosed, &work);
    work.stopAnswer = 0;
    work.stopDialog = dialog;
    XtManageChild(dialog);
    if (app.dialogHook) app.dialogHook(dialog);
    // Stage output keeps flowing while the question waits; a build that
    // ends meanwhile leaves nothing to stop, and the question goes with it.
    while (work.stopAnswer == 0) {
        XtAppProcessEvent(app.appContext, XtIMAll);
        if (work.stopAnswer == 0 && Count_Processes(app) == 0) work.stopAnswer = 2;
    }
    const int answer = work.stopAnswer;
    work.stopDialog = nullptr;
    XtDestroyWidget(XtParent(dialog));
    if (answer == 1) {
        Kill_All_Processes(app);
        Release_Build_Directories(app);
        Show_Ready(app, false);
    }
}

void Withdraw_Stop_Question(Application& app) {
    WorkArea& work = app.stages.work;
    if (work.stopDialog == nullptr || work.stopAnswer != 0) return;
    if (Count_Processes(app) == 0) {
        work.stopAnswer = 2;
        XtUnmanageChild(work.stopDialog);
        return;
    }
    Widget shell = XtParent(work.stopDialog);
    if (XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void Start_File_Info(Application& app, Widget matrix, std::vector<std::string> paths) {
    WorkArea& work = app.stages.work;
    work.statPaths = std::move(paths);
    work.statistics.assign(work.statPaths.size(), FileStatistics{});
    work.statMatrix = matrix;
    work.nextStatRow = 0;
    if (work.statWorkProc == 0) work.statWorkProc = XtAppAddWorkProc(app.appContext, fileInfoStep, &app);
}

void Refresh_File_Info(Application& app) {
    WorkArea& work = app.stages.work;
    if (work.statMatrix != nullptr && !work.statPaths.empty()) Start_File_Info(app, work.statMatrix, work.statPaths);
}

}  // namespace zarn::xgui
