// The multiple file selection dialog: filter and selection fields, the
// directory and file lists, and the Ok, Cancel, Select, Filter and Help buttons.
#include "xgui/editor/multisel.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "xgui/editor/file_pattern.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

// Builds a Motif dialog for picking several files from one directory and runs it from widget
// callbacks. Create_Multi_Selection allocates one MultiSelection, which the callbacks receive as
// client data and which lives until the form is destroyed. Its directory and pattern are the state
// that decides what is shown: the filter and a double click change them, then call
// Fill_Selection_Lists, which reads the directory again and refills both lists. The name vectors
// run parallel to the list widgets, so a list position leads back to a name. Ok turns the selected
// positions into full paths and hands them to the okAction of the setup.
MultiSelection& dialogOf(XtPointer clientData) { return *static_cast<MultiSelection*>(clientData); }


void setFieldText(Widget field, const std::string& text) {
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
}

// stat follows symbolic links, so a link to a directory counts as one. A path that can't be
// examined counts as no directory.
bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void fillList(Widget list, const std::vector<std::string>& names) {
    XmListDeleteAllItems(list);
    for (const std::string& name : names) {
        const XmText item(name);
        // Position 0 appends, so the items keep the order of names and item i + 1 of the widget is
        // names[i]. The selection and click code relies on that.
        XmListAddItemUnselected(list, item, 0);
    }
}

// The button the form shows as its default and presses on Return.
void makeDefault(MultiSelection& dialog, Widget button) {
    for (Widget each : {dialog.okButton, dialog.cancelButton, dialog.selectButton, dialog.filterButton,
                        dialog.helpButton})
        XtVaSetValues(each, XmNshowAsDefault, each == button ? 1 : 0, nullptr);
    XtVaSetValues(dialog.form, XmNdefaultButton, button, nullptr);
}

// The filter field leads to Filter and the selection field to Select; any other widget, such as
// the two lists, leads to Ok.
Widget defaultFor(MultiSelection& dialog, Widget w) {
    if (w == dialog.filterField) return dialog.filterButton;
    if (w == dialog.selectField) return dialog.selectButton;
    return dialog.okButton;
}

void onEnterOrFocus(Widget w, XtPointer clientData, XEvent*, Boolean*) {
    MultiSelection& dialog = dialogOf(clientData);
    makeDefault(dialog, defaultFor(dialog, w));
}

void onFieldFocus(Widget w, XtPointer clientData, XtPointer) {
    MultiSelection& dialog = dialogOf(clientData);
    makeDefault(dialog, defaultFor(dialog, w));
}

void applyFilter(MultiSelection& dialog) {
    const std::string text = Field_Text(dialog.filterField);
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        dialog.pattern = text;
        Fill_Selection_Lists(dialog);
        return;
    }
    const std::string part = text.substr(0, slash);
    const std::string pattern = text.substr(slash + 1);
    std::string directory = part;
    if (!part.empty() && part[0] != '/') directory = Join_Path(dialog.directory) + "/" + part;
    // Nothing in dialog has changed yet, so a wrong directory only rings the bell and leaves the
    // lists and the typed text as they were.
    if (!part.empty() && !isDirectory(directory)) {
        XBell(XtDisplay(dialog.form), 100);
        return;
    }
    // "sub/.." must not stay a component that a later ".." would remove.
    dialog.directory = Split_Path(std::filesystem::path(directory.empty() ? "/" : directory).lexically_normal().string());
    // Text that ends in a slash leaves an empty pattern, which matches no file name, so just
    // directories are listed.
    dialog.pattern = pattern;
    Fill_Selection_Lists(dialog);
}

void onFilter(Widget, XtPointer clientData, XtPointer) { applyFilter(dialogOf(clientData)); }

// Replaces the current selection by the files that match the selection field. With a.c, b.h and
// c.c listed, "*.c" selects positions 1 and 3, since list positions count from 1 and fileNames
// from 0.
void selectByPattern(MultiSelection& dialog) {
    const std::string pattern = Field_Text(dialog.selectField);
    XmListDeselectAllItems(dialog.fileList);
    // Multiple selection adds each item to the selection instead of replacing it.
    XtVaSetValues(dialog.fileList, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    for (std::size_t i = 0; i < dialog.fileNames.size(); ++i)
        if (Match_Pattern(dialog.fileNames[i], pattern)) XmListSelectPos(dialog.fileList, static_cast<int>(i + 1), True);
    // Back to the policy the list was created with, so that clicks and drags by the user work as
    // before.
    XtVaSetValues(dialog.fileList, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
}

void onSelect(Widget, XtPointer clientData, XtPointer) { selectByPattern(dialogOf(clientData)); }

// Turns the 1-based position of a list callback into a name, or nullptr when it is out of range.
// The pointer goes into dirNames and is invalid once Fill_Selection_Lists clears that vector.
const std::string* dirNameAt(MultiSelection& dialog, XtPointer callData) {
    const int position = static_cast<XmListCallbackStruct*>(callData)->item_position;
    if (position < 1 || static_cast<std::size_t>(position) > dialog.dirNames.size()) return nullptr;
    return &dialog.dirNames[static_cast<std::size_t>(position) - 1];
}

// A single click shows where a double click would go; the lists wait for Filter.
void onDirectoryClick(Widget, XtPointer clientData, XtPointer callData) {
    MultiSelection& dialog = dialogOf(clientData);
    const std::string* name = dirNameAt(dialog, callData);
    if (name == nullptr || *name == ".") return;
    if (*name == "..") {
        std::vector<std::string> parent = dialog.directory;
        // The root has no parent, so ".." there shows the root again. Work is done on a copy
        // because dialog.directory must keep describing the lists on screen.
        if (!parent.empty()) parent.pop_back();
        setFieldText(dialog.filterField, Join_Path(parent) + "/" + dialog.pattern);
    } else {
        setFieldText(dialog.filterField, Join_Path(dialog.directory) + "/" + *name + "/" + dialog.pattern);
    }
}

void onDirectoryDoubleClick(Widget, XtPointer clientData, XtPointer callData) {
    MultiSelection& dialog = dialogOf(clientData);
    const std::string* name = dirNameAt(dialog, callData);
    if (name == nullptr || *name == ".") return;
    if (*name == "..") {
        if (dialog.directory.empty()) return;
        dialog.directory.pop_back();
    } else {
        // The name is copied into directory here, before the refill below clears the vector that
        // name points into.
        dialog.directory.push_back(*name);
    }
    Fill_Selection_Lists(dialog);
}

// Reports the selection as full paths and closes the dialog. With directory /usr/src, files a.c,
// b.h and c.c, and positions 3 and 1, okAction gets /usr/src/a.c and /usr/src/c.c. With nothing
// selected it prints a message and leaves the dialog open.
void onOk(Widget button, XtPointer clientData, XtPointer callData) {
    MultiSelection& dialog = dialogOf(clientData);
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(dialog.fileList, &positions, &count) || count == 0) {
        std::fputs("Nothing was selected.\n", stdout);
        std::fflush(stdout);
        return;
    }
    // Sorted positions give the files in list order, which is name order, whatever order the list
    // reports them in.
    std::sort(positions, positions + count);
    std::vector<std::string> files;
    const std::string directory = Join_Path(dialog.directory);
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(positions[i]);
        if (at >= 1 && at <= dialog.fileNames.size()) files.push_back(directory + "/" + dialog.fileNames[at - 1]);
    }
    // XmListGetSelectedPos allocates the array and leaves it to the caller to free.
    XtFree(reinterpret_cast<char*>(positions));
    if (dialog.setup.okAction) dialog.setup.okAction(button, files, callData);
    // Unmanaging takes the dialog off the screen but destroys nothing, so directory, pattern and
    // lists are still there if the form is managed again.
    XtUnmanageChild(dialog.form);
}

void onCancel(Widget, XtPointer clientData, XtPointer) { XtUnmanageChild(dialogOf(clientData).form); }

void onHelp(Widget button, XtPointer clientData, XtPointer callData) {
    MultiSelection& dialog = dialogOf(clientData);
    if (dialog.setup.helpAction) dialog.setup.helpAction(button, callData);
}

// Runs when the form is destroyed and ends the ownership that Create_Multi_Selection gave up with
// release().
void freeDialog(Widget, XtPointer clientData, XtPointer) { delete static_cast<MultiSelection*>(clientData); }

// left and right are tenths of the form's width, from its XmNfractionBase of 10: 2 and 4 place a
// button in the second fifth.
Widget button(Widget form, const char* name, int left, int right) {
    const XmText label(name);
    // The label is passed through variable arguments, where no implicit conversion to XmString
    // takes place, hence the cast.
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, form, XmNlabelString,
                                       static_cast<XmString>(label), XmNbottomAttachment, XmATTACH_FORM,
                                       XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left,
                                       XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, XmNwidth, 60,
                                       XmNheight, 30, nullptr);
    if (left == 0) XtVaSetValues(b, XmNleftOffset, 5, nullptr);
    if (right == 10) XtVaSetValues(b, XmNrightOffset, 5, nullptr);
    return b;
}

// A null above attaches the label to the top of the form instead of to another widget.
Widget label(Widget form, const char* name, const char* text, Widget above) {
    const XmText string(text);
    return XtVaCreateManagedWidget(name, xmLabelWidgetClass, form, XmNlabelString, static_cast<XmString>(string),
                                   XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above,
                                   XmNleftAttachment, XmATTACH_FORM, nullptr);
}

Widget field(Widget form, const char* name, Widget above) {
    return XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                   XmNtopWidget, above, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                   XmATTACH_FORM, nullptr);
}

// Creates one half of the list area: left is the directory list with a single selection, otherwise
// the file list with an extended one. The list comes back unmanaged; Fill_Selection_Lists manages
// it.
Widget list(Widget form, const char* name, Widget above, Widget below, bool left) {
    // The rows shown come from the resource file, and with them the dialog's
    // height: a form of a fixed height left the lists four rows.
    Arg args[1];
    Cardinal n = 0;
    XtSetArg(args[n], XmNselectionPolicy, left ? XmBROWSE_SELECT : XmEXTENDED_SELECT); ++n;
    Widget l = XmCreateScrolledList(form, const_cast<char*>(name), args, n);
    // The form's child is the scrolled window around the list, so the attachments must be set on
    // the parent. Position 5 of 10 is the middle, where the two halves meet.
    XtVaSetValues(XtParent(l), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNbottomAttachment,
                  XmATTACH_WIDGET, XmNbottomWidget, below, XmNleftAttachment,
                  left ? XmATTACH_FORM : XmATTACH_POSITION, XmNleftPosition, 5, XmNrightAttachment,
                  left ? XmATTACH_POSITION : XmATTACH_FORM, XmNrightPosition, 5, nullptr);
    return l;
}

}  // namespace

// Builds the dialog and returns its form, still unmanaged: the caller shows it by managing it. An
// empty setup.pattern keeps the pattern that MultiSelection starts with.
Widget Create_Multi_Selection(Widget parent, MultiSelectionSetup setup) {
    auto dialog = std::make_unique<MultiSelection>();
    MultiSelection& d = *dialog;
    if (!setup.pattern.empty()) d.pattern = setup.pattern;
    char* cwd = getcwd(nullptr, 0);
    // Without a readable working directory the dialog starts at the root.
    d.directory = Split_Path(cwd ? cwd : "/");
    std::free(cwd);

    d.shell = XtVaCreatePopupShell("multiSelectionShell", xmDialogShellWidgetClass, parent, XmNtitle,
                                   setup.title.c_str(), nullptr);
    // With XmNautoUnmanage off, pressing a button doesn't close the form by itself; onOk and
    // onCancel do so explicitly, and Select, Filter and Help leave it open. XmNuserData is what
    // multiSelectionOf reads back.
    d.form = XtVaCreateWidget("form", xmFormWidgetClass, d.shell, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                              XmNfractionBase, 10, XmNhorizontalSpacing, 10, XmNverticalSpacing, 7,
                              XmNautoUnmanage, False, XmNuserData, &d, nullptr);
    // The buttons come first because the layout hangs on them: the separator attaches to okButton,
    // and the lists end at the separator.
    d.okButton = button(d.form, "Ok", 0, 2);
    d.cancelButton = button(d.form, "Cancel", 2, 4);
    d.selectButton = button(d.form, "Select", 4, 6);
    d.filterButton = button(d.form, "Filter", 6, 8);
    d.helpButton = button(d.form, "Help", 8, 10);
    Widget separator = XtVaCreateManagedWidget("Separator", xmSeparatorWidgetClass, d.form, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                               XmATTACH_WIDGET, XmNbottomWidget, d.okButton, nullptr);
    Widget filterLabel = label(d.form, "filterLabel", "Filter", nullptr);
    d.filterField = field(d.form, "edfilter", filterLabel);
    Widget selectLabel = label(d.form, "selectLabel", "Selection", d.filterField);
    d.selectField = field(d.form, "edselect", selectLabel);
    setFieldText(d.selectField, "*");
    Widget dirLabel = label(d.form, "dirLabel", "Directories", d.selectField);
    Widget fileLabel = label(d.form, "fileLabel", "Files", d.selectField);
    XtVaSetValues(fileLabel, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 5, nullptr);
    d.dirList = list(d.form, "dirlist", dirLabel, separator, true);
    d.fileList = list(d.form, "filelist", fileLabel, separator, false);
    XtVaSetValues(d.form, XmNdefaultButton, d.okButton, nullptr);
    XtVaSetValues(d.okButton, XmNshowAsDefault, 1, nullptr);

    XtAddCallback(d.okButton, XmNactivateCallback, onOk, &d);
    XtAddCallback(d.cancelButton, XmNactivateCallback, onCancel, &d);
    XtAddCallback(d.selectButton, XmNactivateCallback, onSelect, &d);
    XtAddCallback(d.selectField, XmNactivateCallback, onSelect, &d);
    XtAddCallback(d.filterButton, XmNactivateCallback, onFilter, &d);
    XtAddCallback(d.filterField, XmNactivateCallback, onFilter, &d);
    XtAddCallback(d.dirList, XmNbrowseSelectionCallback, onDirectoryClick, &d);
    XtAddCallback(d.dirList, XmNdefaultActionCallback, onDirectoryDoubleClick, &d);
    XtAddCallback(d.helpButton, XmNactivateCallback, onHelp, &d);
    // Where the pointer or the keyboard is says which button Return presses.
    for (Widget w : {d.filterField, d.selectField, d.dirList, d.fileList})
        XtAddEventHandler(w, EnterWindowMask | FocusChangeMask, False, onEnterOrFocus, &d);
    for (Widget w : {d.filterField, d.selectField}) XtAddCallback(w, XmNfocusCallback, onFieldFocus, &d);
    XtAddCallback(d.form, XmNdestroyCallback, freeDialog, &d);

    // The move has to follow the uses of setup.pattern and setup.title above. onOk and onHelp
    // later call the actions from this stored copy.
    d.setup = std::move(setup);
    setFieldText(d.filterField, d.pattern);
    Fill_Selection_Lists(d);
    XtManageChild(d.dirList);
    XtManageChild(d.fileList);
    // From here on the destroy callback owns the object, so the unique_ptr must let go of it.
    dialog.release();
    return d.form;
}

// Valid just for a form from Create_Multi_Selection: the user data is cast without a check of what
// it points to.
MultiSelection* multiSelectionOf(Widget form) {
    XtPointer data = nullptr;
    XtVaGetValues(form, XmNuserData, &data, nullptr);
    return static_cast<MultiSelection*>(data);
}

// Brings the filter field and both lists in line with directory and pattern; call it after
// changing either. If the directory can't be opened, both lists end up empty.
void Fill_Selection_Lists(MultiSelection& dialog) {
    XtUnmanageChild(dialog.dirList);
    XtUnmanageChild(dialog.fileList);
    dialog.dirNames.clear();
    dialog.fileNames.clear();
    const std::string directory = Join_Path(dialog.directory);
    setFieldText(dialog.filterField, directory + "/" + dialog.pattern);
    if (DIR* stream = opendir(directory.empty() ? "/" : directory.c_str())) {
        while (const dirent* entry = readdir(stream)) {
            const std::string name = entry->d_name;
            struct stat status {};
            // An entry that can't be examined, such as a dangling link, is left out. At the root
            // directory is "", so the path is still right: "/" + name.
            if (stat((directory + "/" + name).c_str(), &status) != 0) continue;
            // The pattern applies to files alone. Directories stay listed whatever it is,
            // including "." and "..", which the click handlers treat specially.
            if (S_ISDIR(status.st_mode))
                dialog.dirNames.push_back(name);
            else if (S_ISREG(status.st_mode) && Match_Pattern(name, dialog.pattern))
                dialog.fileNames.push_back(name);
        }
        closedir(stream);
    }
    // In name order: the system's own order is no order a person can scan.
    std::sort(dialog.dirNames.begin(), dialog.dirNames.end());
    // Sorting must come before fillList, or list positions would no longer agree with the indexes
    // of the vectors.
    std::sort(dialog.fileNames.begin(), dialog.fileNames.end());
    fillList(dialog.dirList, dialog.dirNames);
    fillList(dialog.fileList, dialog.fileNames);
    XtManageChild(dialog.dirList);
    XtManageChild(dialog.fileList);
}

}  // namespace zarn::xgui
