// The input/output list window of the statement browser: the statement's
// descriptor items as a block above the items a transfer of its loop moves,
// and the chosen item's name and section in words below.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include "xgui/browse/browse.h"
#include "xgui/browse/io_list.h"
#include "xgui/shell/application.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

// Builds and runs a Motif dialog with two lists and a read-only detail field. Create_Io_Window
// makes the widgets without showing them and leaves their handles in the IoWindow; Open_Io_Window
// pops the dialog up and registers its shell, and the popdown callback takes the registration
// back. The Fill_ functions rebuild a list from an item vector in the IoWindow, and selecting a
// row makes Show_Io_Item index the same vector, so a list must be refilled whenever its vector
// changes.
void setLabel(Widget label, const std::string& text) {
    const XmText s(text);
    XtVaSetValues(label, XmNlabelString, static_cast<XmString>(s), nullptr);
}

// One list form: its title, the column heading in a frame, and the list.
Widget listForm(Application& app, IoWindow& io, Widget parent, const char* name, const std::string& heading,
                bool loop) {
    Widget form = XtVaCreateManagedWidget(name, xmFormWidgetClass, parent, nullptr);
    Widget title = XtVaCreateManagedWidget("listTitle", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, title, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                           XmATTACH_FORM, nullptr);
    Widget label = XtVaCreateManagedWidget("listLabel", xmLabelWidgetClass, frame, XmNalignment,
                                           XmALIGNMENT_BEGINNING, nullptr);
    setLabel(label, heading);
    Arg args[2];
    Cardinal n = 0;
    // XtSetArg is a macro that may evaluate its first argument twice, so n is stepped outside it.
    XtSetArg(args[n], XmNvisibleItemCount, 5), ++n;
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT), ++n;
    Widget list = XmCreateScrolledList(form, const_cast<char*>("list"), args, n);
    // The list sits inside a scrolled window, and that parent is the form's child, so the
    // attachments go on it.
    XtVaSetValues(XtParent(list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, frame, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(list);
    // app and io are held by reference and must live as long as the widget can call back; loop is
    // copied and says which vector the row belongs to.
    Add_Action(app, list, XmNbrowseSelectionCallback, [&app, &io, loop](XtPointer callData) {
        const auto* call = static_cast<XmListCallbackStruct*>(callData);
        // Motif counts list positions from 1, the vectors from 0.
        Show_Io_Item(app, io, loop, call->item_position - 1);
    });
    // Room for the heading and a little more.
    Dimension width = 0;
    // The label takes its width from the heading set above, so setLabel has to come first.
    XtVaGetValues(label, XmNwidth, &width, nullptr);
    XtVaSetValues(form, XmNwidth, static_cast<Dimension>(width + 30), nullptr);
    (loop ? io.loopList : io.blockList) = list;
    return form;
}

// Runs whenever the shell is popped down, by the Close button or the window manager, so the
// registration ends in one place.
void unregisterOnPopdown(Widget shell, XtPointer clientData, XtPointer) {
    Unregister_Window(*static_cast<Application*>(clientData), shell);
}

// One row per item, in list order; none without a model.
void fillRows(Application& app, const IoWindow& io, Widget list, const std::vector<IoItem>& items,
              std::string (*row)(const Model&, const Mod*, const IoItem&)) {
    if (list == nullptr) return;
    // Emptied before the model is checked, so that no rows of an earlier model stay behind.
    XmListDeleteAllItems(list);
    const Model* model = app.browse->model.get();
    if (model == nullptr) return;
    for (const IoItem& item : items) {
        const XmText text(row(*model, io.module, item));
        // Position 0 appends, which keeps row order equal to vector order, as Show_Io_Item relies
        // on. The list copies the string, so text may end with the turn.
        XmListAddItemUnselected(list, static_cast<XmString>(text), 0);
    }
}

}  // namespace

void Create_Io_Window(Application& app, IoWindow& io) {
    io.shell = XmCreateDialogShell(io.parent, const_cast<char*>("ioShell"), nullptr, 0);
    XtAddCallback(io.shell, XmNpopdownCallback, unregisterOnPopdown, &app);
    // Left unmanaged, because managing the child of a dialog shell pops the shell up.
    io.form = XtVaCreateWidget("form", xmFormWidgetClass, io.shell, nullptr);
    Widget block = listForm(app, io, io.form, "blockioform", Block_List_Heading(), false);
    XtVaSetValues(block, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    Widget loop = listForm(app, io, io.form, "loopioform", Loop_List_Heading(), true);
    XtVaSetValues(loop, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, block, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    // Made before the detail frame, whose right edge is attached to it.
    Widget close = XtVaCreateManagedWidget("close", xmPushButtonWidgetClass, io.form, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, loop, XmNrightAttachment, XmATTACH_FORM,
                                           XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // Close hides the window, as the window manager's close does.
    Add_Action(app, close, XmNactivateCallback, [&io](XtPointer) { XtUnmanageChild(io.form); });
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, io.form, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, loop, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                           XmATTACH_WIDGET, XmNrightWidget, close, XmNbottomAttachment, XmATTACH_FORM,
                                           nullptr);
    Widget detail = XtVaCreateManagedWidget("form1", xmFormWidgetClass, frame, nullptr);
    Widget label = XtVaCreateManagedWidget("ioLabel", xmLabelWidgetClass, detail, XmNleftAttachment, XmATTACH_FORM,
                                           XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                           nullptr);
    io.edit = XtVaCreateManagedWidget("edit", xmTextFieldWidgetClass, detail, XmNeditable, False,
                                      XmNcursorPositionVisible, False, XmNleftAttachment, XmATTACH_WIDGET,
                                      XmNleftWidget, label, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                      XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
}

void Open_Io_Window(Application& app, IoWindow& io) {
    if (io.form == nullptr) return;
    // Managing the form pops up its shell; on a form that is already managed the call has no
    // effect.
    XtManageChild(io.form);
    Register_Window(app, io.shell);
}

void Fill_Block_List(Application& app, IoWindow& io) { fillRows(app, io, io.blockList, io.blockItems, Block_List_Row); }

void Fill_Loop_List(Application& app, IoWindow& io) { fillRows(app, io, io.loopList, io.loopItems, Loop_List_Row); }

void Show_Io_Item(Application& app, IoWindow& io, bool loopList, int row) {
    const std::vector<IoItem>& items = loopList ? io.loopItems : io.blockItems;
    Model* model = app.browse->model.get();
    // Also turns away the -1 that a list position of 0 would give, and a row past the end of the
    // vector.
    if (model == nullptr || row < 0 || row >= static_cast<int>(items.size())) return;
    const IoItem& item = items[static_cast<std::size_t>(row)];
    const TitemDisplay shown = DynDitem_text(*model, item, io.ins);
    // The text field keeps its own copy of the string, so shown may go at return.
    XmTextFieldSetString(io.edit, const_cast<char*>(shown.text.c_str()));
    // A text the parser refuses is shown as it is stored, and said so.
    if (!shown.error.empty()) {
        const std::string what =
            "transfer text of " + Io_Item_Name(*model, io.module, item) + " (" + shown.error + ")";
        (void)Show_Message(app, Msg::Invalid, what.c_str());
    }
}

}  // namespace zarn::xgui
