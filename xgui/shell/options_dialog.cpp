// The options dialog: a notebook of five pages over an edit copy of the
// project's settings. Toggles, option menus and the scale write the copy at
// once; text fields are read on OK, and the copy becomes the project's
// settings only when every number passes its check.
#include <Xbae/Caption.h>
#include <Xm/ArrowB.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <climits>

#include "xgui/core/option_checks.h"
#include "xgui/core/window_title.h"
#include "xgui/help/help_viewer.h"
#include "xgui/run/run.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

constexpr const char* kErrorsHead = "There are some errors in options:\n";

// Motif returns an allocated copy of the text, which the caller has to release with XtFree; the
// string is therefore copied before the release. A null result gives an empty string.
std::string fieldText(Widget field) {
    char* text = XmTextFieldGetString(field);
    std::string result = text != nullptr ? text : "";
    XtFree(text);
    return result;
}

void setFieldText(Widget field, const std::string& text) {
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
}

// A Motif scale needs its value between its minimum and maximum, and those are taken from the same
// check. A stored value outside the range is shown at the nearer end.
int clampedPercentage(int value) {
    const NumberCheck& check = numberCheck("pp");
    return std::min(std::max(value, lowestNumber(check)), highestNumber(check));
}

// The null test lets this run before Generation has stored the three toggles.
void Timing_Toggled(OptionsDialogState& state, bool set) {
    for (Widget toggle : state.timing)
        if (toggle != nullptr) XtSetSensitive(toggle, set ? True : False);
}

// Builds the pages: every field is made with the edit copy's value and bound
// to its field of the copy.
class PageBuilder {
public:
    // The builder lives only while createDialog runs, but the widgets it makes live on. All three
    // members are references into the application, so what is pushed to the lists outlasts the
    // builder.
    explicit PageBuilder(Application& app) : app_(app), state_(app.optionsDialog), edit_(app.optionsDialog.edit) {}

    Widget rowColumn(Widget parent, const char* name, bool horizontal = false) {
        return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNorientation,
                                       horizontal ? XmHORIZONTAL : XmVERTICAL, nullptr);
    }

    Widget label(Widget parent, const char* name) {
        return XtVaCreateManagedWidget(name, xmLabelGadgetClass, parent, nullptr);
    }

    // A frame whose title is the widget `makeTitle` creates in it.
    Widget frame(Widget parent, const char* name) {
        return XtVaCreateManagedWidget(name, xmFrameWidgetClass, parent, nullptr);
    }
    // The child type is a constraint resource of the frame, so the title must have been created as
    // a child of that frame.
    void frameTitle(Widget title) { XtVaSetValues(title, XmNchildType, XmFRAME_TITLE_CHILD, nullptr); }

    // Setting XmNset at creation runs no callback. A toggle with dependents, such as tm, therefore
    // needs their state set separately after the build.
    Widget toggle(Widget parent, const char* name, bool Settings::*field) {
        Widget button = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNset,
                                                edit_.*field ? True : False, nullptr);
        // The capture binds to the dialog state itself and not to the builder's member, so the
        // callback stays valid once the builder is gone. Capturing `this` instead would leave it
        // dangling.
        Add_Action(app_, button, XmNvalueChangedCallback, [field, &state = state_](XtPointer callData) {
            const bool set = static_cast<XmToggleButtonCallbackStruct*>(callData)->set != 0;
            state.edit.*field = set;
            // One callback serves all toggles; comparing the member pointer singles out the one
            // that also governs tmp, tms and tmi.
            if (field == &Settings::tm) Timing_Toggled(state, set);
        });
        state_.toggles.push_back({button, field});
        return button;
    }

    // No callback is attached: what is typed stays in the widget until Apply_Options walks the
    // list of texts. A text field missing from that list would be neither refilled nor read.
    Widget text(Widget parent, const char* name, std::string Settings::*field) {
        Widget widget = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, nullptr);
        setFieldText(widget, edit_.*field);
        state_.texts.push_back({widget, field});
        return widget;
    }

    // A text field of a compiler or tool inside a caption.
    Widget captioned(Widget parent, const char* captionName, const char* name, std::string Settings::*field) {
        Widget caption = XtVaCreateManagedWidget(captionName, xbaeCaptionWidgetClass, parent, nullptr);
        return text(caption, name, field);
    }

    // Bound by key instead of by member, because the check found under the key supplies the
    // settings field as well as the range and the refusal text. The key must therefore be one that
    // numberCheck knows.
    Widget number(Widget parent, const char* name, const char* key) {
        Widget widget = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, 6, nullptr);
        setFieldText(widget, std::to_string(edit_.*numberCheck(key).field));
        state_.numbers.push_back({widget, key});
        return widget;
    }

    // A number with its label and up/down arrows in a row of their own.
    Widget steppedNumber(Widget parent, const char* rowName, const char* labelName, const char* name,
                         const char* key, const char* upName = "up", const char* downName = "down",
                         bool unit = false) {
        Widget row = rowColumn(parent, rowName, true);
        label(row, labelName);
        Widget field = number(row, name, key);
        // The row places its children in creation order, so the up arrow comes before the down
        // arrow.
        for (const bool up : {true, false}) {
            Widget arrow = XtVaCreateManagedWidget(up ? upName : downName, xmArrowButtonWidgetClass, row,
                                                   XmNarrowDirection, up ? XmARROW_UP : XmARROW_DOWN, nullptr);
            // The arrows only rewrite the text of the field. The edit copy and the range check
            // wait for OK, so stepping can pass a limit and be refused later.
            Add_Action(app_, arrow, XmNactivateCallback, [field, up](XtPointer callData) {
                const auto* call = static_cast<XmArrowButtonCallbackStruct*>(callData);
                // A click count of 2 on a field showing 5 steps it to 7 or to 3.
                Step_Field(field, up, call != nullptr ? call->click_count : 1);
            });
        }
        if (unit) label(row, "kb");
        return field;
    }

    // An option menu named "switch" whose i-th button stores i.
    Widget optionMenu(Widget parent, const char* pulldownName, const char* title,
                      std::initializer_list<const char*> buttons, int Settings::*field) {
        // The pulldown is made first and stays unmanaged, as the option menu takes it through
        // XmNsubMenuId and pops it up itself. Motif wants both to have the same parent.
        Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>(pulldownName), nullptr, 0);
        int index = 0;
        for (const char* text : buttons) {
            const XmText buttonLabel(text);
            const std::string name = "b" + std::to_string(index);
            Widget button = XtVaCreateManagedWidget(name.c_str(), xmPushButtonGadgetClass, pulldown, XmNlabelString,
                                                    static_cast<XmString>(buttonLabel), nullptr);
            // The index is captured by value, so each button keeps its own number although the
            // loop goes on counting. For the scheduling model, "Automatic" stores 0, "Flow" 1 and
            // "Dynamic" 2; reordering the labels would change the meaning of stored settings.
            Add_Action(app_, button, XmNactivateCallback,
                       [&state = state_, field, index](XtPointer) { state.edit.*field = index; });
            ++index;
        }
        const XmText titleText(title);
        Arg args[2];
        XtSetArg(args[0], XmNsubMenuId, pulldown);
        XtSetArg(args[1], XmNlabelString, static_cast<XmString>(titleText));
        Widget menu = XmCreateOptionMenu(parent, const_cast<char*>("switch"), args, 2);
        XtManageChild(menu);
        (void)Set_Option_Menu(menu, edit_.*field);
        // Kept so that Fill_Options_Dialog can set the menu again on later openings.
        state_.menus.push_back({menu, field});
        return menu;
    }

    Widget General(Widget holder) {
        // Created unmanaged, like the other pages: Show_Notebook_Page decides which one is
        // managed. A page managed here would lie in the holder together with the first one until a
        // tab is chosen.
        Widget page = XtVaCreateWidget("misc", xmRowColumnWidgetClass, holder, XmNorientation, XmVERTICAL, nullptr);
        steppedNumber(page, "updownform1", "npLabel", "numProc", "np");
        // This field shares the widget name "numProc" with the one above, so a lookup by name
        // could not tell them apart; the keys np and npm do.
        steppedNumber(page, "updownform11", "npmLabel", "numProc", "npm");
        toggle(page, "fs", &Settings::fs);
        toggle(page, "useDava", &Settings::useDava);
        optionMenu(page, "opPullDown", "Optimization level:", {"0", "1"}, &Settings::op);
        optionMenu(page, "modelPullDown", "Choice of Scheduling model:", {"Automatic", "Flow", "Dynamic"},
                   &Settings::oneSf);
        steppedNumber(page, "updownform", "pnLabel", "densityField", "pn");
        Widget scaleRow = rowColumn(page, "percentageRow", true);
        label(scaleRow, "ppLabel");
        const NumberCheck& pp = numberCheck("pp");
        // Only the displayed value is clamped. The edit copy keeps its own Pp until the user moves
        // the scale.
        state_.percentage = XtVaCreateManagedWidget(
            "percentage", xmScaleWidgetClass, scaleRow, XmNorientation, XmHORIZONTAL, XmNshowValue, True,
            XmNminimum, lowestNumber(pp), XmNmaximum, highestNumber(pp), XmNvalue, clampedPercentage(static_cast<int>(edit_.Pp)),
            nullptr);
        // The value-changed callback comes when a drag ends, not at each step of it, so the copy
        // receives the final position.
        Add_Action(app_, state_.percentage, XmNvalueChangedCallback, [&state = state_](XtPointer callData) {
            state.edit.Pp = static_cast<XmScaleCallbackStruct*>(callData)->value;
        });
        return page;
    }

    Widget Makefile(Widget holder) {
        Widget page = XtVaCreateWidget("tools_form", xmRowColumnWidgetClass, holder, XmNorientation, XmVERTICAL,
                                       nullptr);
        // A notebook inside a page of the outer notebook. Its parent is a row column and not a
        // form, hence the false argument, which stacks tabs and pages without attachments.
        Widget tools = Create_Notebook(page, TabOrientation::Horizontal, false);
        struct Tool {
            const char* tab;
            const char* page;
            const char* compilerCaption;
            const char* compiler;
            std::string Settings::*compilerField;
            const char* flags;
            std::string Settings::*flagsField;
            const char* toggle;
            bool Settings::*toggleField;
        };
        // One row per tab, in tab order. A null toggle name means that the page has two text
        // fields and no toggle, as for the three compilers; Linker and Archiver have one each.
        const Tool table[] = {
            {"C", "cpath", "compLabel", "cc", &Settings::cc, "cf", &Settings::cf, nullptr, nullptr},
            {"C++", "cpppath", "compLabel", "cpp", &Settings::cpp, "cppf", &Settings::cppf, nullptr, nullptr},
            {"Fortran", "fpath", "compLabel", "fc", &Settings::fc, "ff", &Settings::ff, nullptr, nullptr},
            {"Linker", "lpath", "compLabel", "ld", &Settings::ld, "ldf", &Settings::ldf, "ldopt", &Settings::ldopt},
            {"Archiver", "apath", "arLabel", "ar", &Settings::ar, "arf", &Settings::arf, "ranlib", &Settings::ranlib},
        };
        for (const Tool& tool : table) {
            // The row has to be a direct child of `tools`, because Add_Notebook_Page finds the
            // tabs through the row's parent.
            Widget row = XtVaCreateWidget(tool.page, xmRowColumnWidgetClass, tools, XmNorientation, XmHORIZONTAL,
                                          nullptr);
            captioned(row, tool.compilerCaption, tool.compiler, tool.compilerField);
            captioned(row, "flagsLabel", tool.flags, tool.flagsField);
            if (tool.toggle != nullptr) toggle(row, tool.toggle, tool.toggleField);
            Add_Notebook_Page(tool.tab, row);
        }
        // Must follow the loop: the holder is sized from the pages that exist now, and the first
        // tab is switched on. The size of this inner notebook then counts towards the preferred
        // size of the outer page.
        XtManageChild(Finish_Notebook(tools));
        Widget names = rowColumn(page, "rc2", true);
        label(names, "nameLabel");
        text(names, "makefile", &Settings::name);
        toggle(page, "inc", &Settings::inc);
        toggle(page, "lib", &Settings::lib);
        Widget defines = rowColumn(page, "rc3", true);
        label(defines, "defLabel");
        text(defines, "defines", &Settings::def);
        return page;
    }

    Widget SyntaxParallel(Widget holder) {
        Widget page = XtVaCreateWidget("syntax_parallel", xmRowColumnWidgetClass, holder, XmNorientation,
                                       XmVERTICAL, nullptr);
        Widget syntaxFrame = frame(page, "frame1");
        frameTitle(label(syntaxFrame, "syntaxLabel"));
        Widget syntax = rowColumn(syntaxFrame, "syntax");
        // A plain number without arrows, yet it goes into the same list and is checked on OK like
        // the stepped ones.
        Widget continuation = rowColumn(syntax, "nContRow", true);
        label(continuation, "nContLabel");
        number(continuation, "number", "nCont");
        toggle(syntax, "extend", &Settings::extend);
        Widget parallelFrame = frame(page, "frame2");
        frameTitle(label(parallelFrame, "parallelLabel"));
        Widget parallel = rowColumn(parallelFrame, "parallel");
        // The stored value is the position in this list: 0 for loops and blocks, 1 for blocks
        // only, 2 for DO loops only.
        optionMenu(parallel, "parPullDown", "Parallelize:", {"Both loops&blocks", "Only blocks", "Only DO loops"},
                   &Settings::parBlocks);
        toggle(parallel, "autoPar", &Settings::autoPar);
        toggle(parallel, "rw", &Settings::rw);
        return page;
    }

    Widget Data(Widget holder) {
        Widget page = XtVaCreateWidget("data", xmRowColumnWidgetClass, holder, XmNorientation, XmVERTICAL, nullptr);
        toggle(page, "autosave", &Settings::autosave);
        toggle(page, "call", &Settings::call);
        toggle(page, "dbnd", &Settings::dbnd);
        toggle(page, "subrg", &Settings::subrg);
        toggle(page, "round", &Settings::round);
        return page;
    }

    Widget Generation(Widget holder) {
        Widget page = XtVaCreateWidget("generate", xmRowColumnWidgetClass, holder, XmNorientation, XmVERTICAL,
                                       nullptr);
        Widget timing = frame(page, "frame");
        // The toggle tm itself is the title of the frame, so the switch stands on the border of
        // the group it enables.
        frameTitle(toggle(timing, "tm", &Settings::tm));
        Widget letters = rowColumn(timing, "form1", true);
        // The three slots are filled before the Timing_Toggled call below, which would otherwise
        // skip them as null and leave them sensitive while tm is off.
        state_.timing[0] = toggle(letters, "tmp", &Settings::tmp);
        state_.timing[1] = toggle(letters, "tms", &Settings::tms);
        state_.timing[2] = toggle(letters, "tmi", &Settings::tmi);
        Timing_Toggled(state_, edit_.tm);
        Widget comments = rowColumn(page, "rc1", true);
        toggle(comments, "cb", &Settings::cb);
        toggle(comments, "cu", &Settings::cu);
        toggle(page, "vm", &Settings::vm);
        toggle(page, "vw", &Settings::vw);
        toggle(page, "ds", &Settings::ds);
        steppedNumber(page, "updownform1", "psLabel", "packetSize", "ps", "up", "down", true);
        steppedNumber(page, "updownform2", "iosLabel", "ioSize", "ios", "up1", "down1", true);
        toggle(page, "im", &Settings::im);
        return page;
    }

private:
    Application& app_;
    OptionsDialogState& state_;
    Settings& edit_;
};

// Runs once, on the first opening. The edit copy must already hold the project's settings, because
// the builder takes the initial value of every field from it.
void createDialog(Application& app) {
    OptionsDialogState& state = app.optionsDialog;
    state.dialog =
        Create_Button_Dialog(app.mainWindow, "optionsShell", XmDIALOG_PRIMARY_APPLICATION_MODAL, "Cancel");
    Add_Action(app, state.dialog, XmNokCallback, [&app](XtPointer) { Apply_Options(app); });
    Add_Action(app, state.dialog, XmNcancelCallback, [&app](XtPointer) { Cancel_Options(app); });
    Add_Action(app, state.dialog, XmNhelpCallback, [&app](XtPointer) {
        // Without a Motif window manager the help window is built anew each time.
        Drop_Help_Window(app);
        Help_Callback(app, "ZARN Options dialog");
    });

    // The outer notebook sits in a form, so its frame follows the size of the dialog.
    Widget holder = Create_Notebook(state.dialog, TabOrientation::Horizontal, true);
    PageBuilder pages(app);
    struct Page {
        const char* tab;
        Widget (PageBuilder::*build)(Widget);
    };
    // The order here is the order of the tabs, and the first entry is the page shown when the
    // dialog is first opened.
    const Page table[] = {
        {"General", &PageBuilder::General},
        {"Makefile information", &PageBuilder::Makefile},
        {"Syntax and Parallel analysis", &PageBuilder::SyntaxParallel},
        {"Data analysis", &PageBuilder::Data},
        {"Text generation", &PageBuilder::Generation},
    };
    // The page is built as an argument, thus before its tab exists: the tab's callback needs the
    // finished page widget as its client data.
    for (const Page& page : table) Add_Notebook_Page(page.tab, (pages.*page.build)(holder));
    XtManageChild(Finish_Notebook(holder));
}

// The error dialog is a child of the options dialog, so the latter must exist. It is created at
// the first refusal and afterwards only given a new message.
void showErrors(Application& app, const std::string& lines) {
    OptionsDialogState& state = app.optionsDialog;
    const XmText message(kErrorsHead + lines);
    if (state.errorDialog == nullptr) {
        const XmText title(Window_Title("Options incorrect!"));
        Arg args[3];
        Cardinal n = 0;
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL); ++n;
        XtSetArg(args[n], XmNdialogTitle, static_cast<XmString>(title)); ++n;
        XtSetArg(args[n], XmNmessageString, static_cast<XmString>(message)); ++n;
        state.errorDialog = XmCreateInformationDialog(state.dialog, const_cast<char*>("Options incorrect!"), args, n);
        // Only OK remains. It needs no callback here, since a Motif message box by default
        // unmanages itself when one of its buttons is pressed.
        XtUnmanageChild(XmMessageBoxGetChild(state.errorDialog, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(state.errorDialog, XmDIALOG_HELP_BUTTON));
    } else {
        XtVaSetValues(state.errorDialog, XmNmessageString, static_cast<XmString>(message), nullptr);
    }
    // Returns at once and does not wait for the user, unlike Show_Message_Dialog. The options
    // dialog stays managed beneath, with the user's entries intact.
    XtManageChild(state.errorDialog);
}

}  // namespace

void Open_Options(Application& app) {
    OptionsDialogState& state = app.optionsDialog;
    // Taken afresh at each opening, which discards whatever a cancelled or refused edit left in
    // the copy. It has to come before createDialog, which reads the copy.
    state.edit = app.project.settings;
    if (state.dialog != nullptr) {
        Fill_Options_Dialog(app);
        XtManageChild(state.dialog);
        return;
    }
    createDialog(app);
    XtManageChild(state.dialog);
    // Fix_Dialog_Size works on a managed dialog, so it follows XtManageChild. Both calls are
    // needed for the first opening only, as the shell is kept.
    Register_Window(app, Fix_Dialog_Size(state.dialog));
}

// Shows the project's settings, not the edit copy. In Open_Options the two are equal at this
// point, so the widgets and the copy agree when the dialog appears.
void Fill_Options_Dialog(Application& app) {
    OptionsDialogState& state = app.optionsDialog;
    // Before the first opening there are no widgets to fill; createDialog will give them their
    // values.
    if (state.dialog == nullptr) return;
    const Settings& current = app.project.settings;
    for (const OptionsTextField& text : state.texts) setFieldText(text.widget, current.*text.field);
    for (const OptionsNumberField& number : state.numbers)
        setFieldText(number.widget, std::to_string(current.*numberCheck(number.key).field));
    // The last False suppresses the callbacks, so refilling does not write to the edit copy. The
    // callback of tm does not run either, which is why Timing_Toggled is called by hand
    // afterwards.
    for (const OptionsToggle& toggle : state.toggles)
        XmToggleButtonSetState(toggle.widget, current.*toggle.field ? True : False, False);
    Timing_Toggled(state, current.tm);
    // Setting the menu's history does not activate the button, so the edit copy is left alone. A
    // value without a matching button leaves the menu as it was.
    for (const OptionsMenu& menu : state.menus) (void)Set_Option_Menu(menu.widget, current.*menu.field);
    XmScaleSetValue(state.percentage, clampedPercentage(static_cast<int>(current.Pp)));
}

// Works in two phases: everything is first read into the edit copy, and only a copy without errors
// replaces the project's settings. After a refusal the project keeps its old values, and the next
// OK reads the fields again.
void Apply_Options(Application& app) {
    OptionsDialogState& state = app.optionsDialog;
    // Whatever comes of it, the user meant to change the options: the next
    // make runs every stage.
    Mark_Project_Changed(app);
    for (const OptionsTextField& text : state.texts) state.edit.*text.field = fieldText(text.widget);
    std::string errors;
    // The outer loop goes over the checks, so the messages appear in the order of the checks and
    // not of the fields on the pages. A check without a number field adds nothing.
    for (const NumberCheck& check : numberChecks()) {
        for (const OptionsNumberField& number : state.numbers) {
            if (check.key != std::string_view(number.key)) continue;
            const std::optional<int> value = Read_Integer(fieldText(number.widget));
            // A number outside its range is still stored in the copy, which does no harm because
            // the error text blocks the copy from being applied. Text that is no integer leaves
            // the former value there.
            if (value) state.edit.*check.field = *value;
            if (!value || !acceptsNumber(check, *value)) errors += check.refusal;
        }
    }
    // The two processor counts are compared only when each number was accepted by itself;
    // otherwise one of them could be a leftover value. With np = 8 and npm = 4 the options are
    // refused, with np = 4 and npm = 4 they pass.
    if (errors.empty() && state.edit.np > state.edit.npm) errors += kProcessorsAboveMaximum;
    if (!errors.empty()) {
        showErrors(app, errors);
        return;
    }
    // Must be copied before the assignment, as Settings_Changed is given the old settings next to
    // the new ones.
    const Settings before = app.project.settings;
    app.project.settings = state.edit;
    Settings_Changed(app, before);
    Show_Project_Settings(app);
    XtUnmanageChild(state.dialog);
}

// Only hides the dialog. The project was not touched, and the next Open_Options overwrites both
// the edit copy and the fields.
void Cancel_Options(Application& app) { XtUnmanageChild(app.optionsDialog.dialog); }

// Text that is no integer counts as 0: one click up then gives 1, while a click down rings the
// bell and leaves the text as it is.
void Step_Field(Widget field, bool up, int clickCount) {
    const int value = Read_Integer(fieldText(field)).value_or(0);
    const int clicks = std::max(clickCount, 1);
    int stepped = value;
    // Comparing with INT_MAX - clicks avoids the overflow that testing value + clicks would risk.
    // At INT_MAX - 1 a count of 1 still steps, a count of 2 rings the bell.
    if (up && value <= INT_MAX - clicks) {
        stepped = value + clicks;
    } else if (!up && clicks < value) {
        // The result is at least 1: from 3 a count of 2 gives 1, but from 2 the same count is
        // refused rather than shortened.
        stepped = value - clicks;
    } else {
        XBell(XtDisplay(field), 100);
        return;
    }
    setFieldText(field, std::to_string(stepped));
}

}  // namespace zarn::xgui
