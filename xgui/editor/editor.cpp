// The editor windows: opening and saving files with their backups, the
// modified-file questions, undo and redo, the clipboard window, the shared
// file selection window and the auto-save timer.
#include "xgui/editor/editor.h"

#include "core/safe_file.h"

#include <Xm/CascadeB.h>
#include <Xm/CutPaste.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>

#include "xgui/core/window_title.h"
#include "xgui/editor/text_lines.h"
#include "xgui/shell/application.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/run/run.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"
#include "zivid/formatted.h"
#include "zivid/trusted_open.h"

namespace zarn::xgui {
namespace {

// Opens files in Motif editor windows, follows their changes and writes them back. The EditorTable
// owns each EditorWindow; most callbacks get the Application and find the editor through the
// widget's shell, while the text callbacks get the editor itself. A typed change passes
// onTextModify into the undo ring and moves the modified count, which steers the save questions,
// auto-save and the status mark. Leaving a file goes through leaveFile, which saves or asks before
// it continues. The file selection window, the clipboard window and the timer are shared by the
// editors.
Application& appOf(XtPointer clientData) { return *static_cast<Application*>(clientData); }

// --- files ----------------------------------------------------------------

FileStamp stampOf(const struct stat& status) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified = status.st_mtim;
    return stamp;
}

FileStamp stampOfPath(const std::string& path) {
    struct stat status {};
    // Any failing stat, not just a missing file, gives the default stamp. readForEditing leaves
    // that same stamp for an absent file, so saving a new file raises no question about a change
    // on disk.
    if (stat(path.c_str(), &status) != 0) return {};
    return stampOf(status);
}

bool sameStamp(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    // Two absent files are equal whatever the other fields hold.
    if (!a.exists) return true;
    // Device and inode reveal a file replaced under the same name. The nanoseconds reveal a
    // rewrite of the same size within one second, where the file system records them.
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// A file read for editing. A missing file gives an empty text and is not
// created; an empty file is left on the disk as it is.
struct LoadedFile {
    std::string text;
    // Set when the file could be opened for reading alone, or when its text holds a NUL byte.
    bool readOnly = false;
    // Taken from the opened file; Save_Editor compares it with the disk before it overwrites.
    FileStamp stamp;
};

// An empty optional means that the user has already been told, so the callers just return. A
// missing file is no failure.
std::optional<LoadedFile> readForEditing(Application& app, const std::string& path) {
    LoadedFile loaded;
    // The one open-and-check step: a FIFO or a device given by mistake is
    // refused on the descriptor, never waited on. Opened for writing first,
    // to learn whether a save may write it.
    CheckedFile file = openCheckedFile(path, OpenRules{TrustedOwner::anyone, true, true});
    // The second try drops the wish to write and differs in nothing else; if it succeeds, the text
    // is shown but cannot be changed.
    if (file.refusal == TrustRefusal::unreadable) {
        file = openCheckedFile(path, OpenRules{TrustedOwner::anyone, true, false});
        loaded.readOnly = true;
    }
    if (file.refusal == TrustRefusal::absent) return loaded;
    if (!file) {
        (void)Show_Message(app, Msg::FileError, file.refusal == TrustRefusal::notRegular ? "reading" : "opening",
                           path.c_str());
        return std::nullopt;
    }
    const int fd = file.fd.get();
    // The size and stamp come from the descriptor being read, so they describe this file even if
    // the name is given to another one meanwhile.
    const struct stat& status = file.info;
    loaded.stamp = stampOf(status);
    try {
        // The size comes from the disk and may be more than memory can hold, which is reported
        // instead of ending the program.
        loaded.text.resize(static_cast<std::size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        (void)Show_Message(app, Msg::NoMemory);
        return std::nullopt;
    }
    std::size_t done = 0;
    // One read may deliver less than asked for, so the loop goes on from `done` until the size
    // noted at opening is reached. Bytes added to the file after that are not read.
    while (done < loaded.text.size()) {
        const ssize_t got = read(fd, loaded.text.data() + done, loaded.text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        // A result of 0 here means that the file became shorter while it was read. That counts as
        // an error, since the rest of the buffer would be zeros.
        if (got <= 0) {
            (void)Show_Message(app, Msg::FileError, "reading", path.c_str());
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    // The text widget ends a text at its first NUL byte; saving it would cut
    // the file there, so such a file is only shown.
    if (loaded.text.find('\0') != std::string::npos) loaded.readOnly = true;
    return loaded;
}

// --- widgets ------------------------------------------------------------------

bool toggleState(Widget toggle) { return toggle != nullptr && XmToggleButtonGetState(toggle); }

// "/src/a.f" gives "a.f"; a path without a slash is returned whole.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void writeTitle(Application& app, EditorWindow& editor) {
    // The number is the editor's place in the table, so the editor must be in the table before
    // this is called, and closing another editor can change it.
    const std::string title =
        Window_Title("Editor " + std::to_string(Editor_Number(app, editor)) + " - " + editor.path);
    const std::string icon = baseName(editor.path);
    XtVaSetValues(editor.shell, XmNtitle, title.c_str(), XmNiconName, icon.c_str(), nullptr);
}

void setEditable(EditorWindow& editor, bool writable) {
    XtVaSetValues(editor.text, XmNeditable, writable ? True : False, nullptr);
    // Paste is missing here because it also depends on the clipboard having been used; the callers
    // that need it set it themselves.
    for (Widget item : {editor.saveItem, editor.cutItem, editor.replaceItem, editor.deleteItem})
        Set_Item(item, writable);
}

void removePendingDialog(EditorWindow& editor) {
    // The box sits in a dialog shell of its own, so the parent is destroyed, not just the box.
    if (editor.pendingDialog != nullptr) XtDestroyWidget(XtParent(editor.pendingDialog));
    // questionClosed takes a box that is no longer recorded here as answered.
    editor.pendingDialog = nullptr;
}

// The first use of the clipboard enables Show Clipboard everywhere, and
// Paste wherever a file can be changed.
void enableClipboardItems(Application& app) {
    // Recorded for windows opened later, which read it in Create_Editor; the loop below serves
    // those already open.
    EditorTable& table = Editor_Table(app);
    table.clipboardUsed = true;
    // The items need switching on once; later cuts and copies stop here.
    if (table.pasteEnabled) return;
    table.pasteEnabled = true;
    for (const auto& editor : table.editors) {
        Set_Item(editor->showClipboardItem, true);
        Set_Item(editor->pasteItem, !editor->readOnly);
    }
}

// Declared ahead because the timer's callback arms the timer again, and arming names the callback.
void armAutoSave(Application& app);

void autoSaveExpired(XtPointer clientData, XtIntervalId*) {
    Application& app = appOf(clientData);
    EditorTable& table = Editor_Table(app);
    // An Xt timeout fires once and its id is then spent. It is cleared before saving, so that
    // nothing the saves set off tries to remove it.
    table.autoSaveArmed = false;
    table.autoSaveTimer = 0;
    Auto_Save_Editors(app);
    // Arms again without looking at the toggles; stopping is left to disarmAutoSaveWhenUnused. If
    // the timer was armed during the saves, this call does nothing.
    armAutoSave(app);
}

void armAutoSave(Application& app) {
    EditorTable& table = Editor_Table(app);
    // Keeps it to one timer however many editors have Auto Save on.
    if (table.autoSaveArmed) return;
    table.autoSaveTimer = XtAppAddTimeOut(app.appContext, kAutoSaveMilliseconds, autoSaveExpired, &app);
    table.autoSaveArmed = true;
}

void disarmAutoSaveWhenUnused(Application& app) {
    EditorTable& table = Editor_Table(app);
    // One editor with its toggle on keeps the shared timer, so a caller must switch its own toggle
    // off before calling.
    for (const auto& editor : table.editors)
        if (toggleState(editor->autoSaveItem)) return;
    // The id is valid just while the flag is set.
    if (table.autoSaveArmed) XtRemoveTimeOut(table.autoSaveTimer);
    table.autoSaveArmed = false;
    table.autoSaveTimer = 0;
}

// --- the text's events -----------------------------------------------------------

void recordUndoStep(EditorWindow& editor, const XmTextVerifyCallbackStruct& change) {
    // Runs before the widget carries out the change, so the widget still holds the old text.
    // Replacing "cat" at 4 to 7 with "do" gives start 4, end 7, deleted "cat" and inserted "do".
    UndoStep step;
    step.start = static_cast<std::int32_t>(change.startPos);
    step.end = static_cast<std::int32_t>(change.endPos);
    // A plain deletion brings no text, so `inserted` stays empty.
    if (change.text != nullptr && change.text->ptr != nullptr && change.text->length > 0)
        step.inserted.assign(change.text->ptr, static_cast<std::size_t>(change.text->length));
    // A plain insertion has start equal to end and skips the copy of the whole text.
    if (step.end > step.start) {
        char* old = XmTextGetString(editor.text);
        const std::string_view all = old ? old : "";
        // Without this test a range past the end of the fetched text could make substr throw
        // inside a toolkit callback.
        if (static_cast<std::size_t>(step.end) <= all.size())
            step.deleted.assign(all.substr(static_cast<std::size_t>(step.start),
                                           static_cast<std::size_t>(step.end - step.start)));
        XtFree(old);
    }
    // A change that neither adds nor removes anything must not clear the redo ring or mark the
    // file as modified.
    if (step.deleted.empty() && step.inserted.empty()) return;
    // The steps waiting for Redo hold positions in a text that this change makes obsolete.
    editor.redo.clear();
    Set_Item(editor.redoItem, false);
    editor.undo.push(std::move(step));
    Set_Item(editor.undoItem, true);
    ++editor.modified;
}

void onTextModify(Widget, XtPointer clientData, XtPointer callData) {
    auto& editor = *static_cast<EditorWindow*>(clientData);
    const auto& change = *static_cast<XmTextVerifyCallbackStruct*>(callData);
    // Undo, Redo and loading set `replaying`, since their changes are not the user's typing. A
    // change that another callback has already refused will not happen and must not be recorded.
    if (editor.replaying || !change.doit) return;
    recordUndoStep(editor, change);
}

void onTextMotion(Widget, XtPointer clientData, XtPointer callData) {
    auto& editor = *static_cast<EditorWindow*>(clientData);
    // The cursor has not moved yet when this is called, so the new position is taken from the call
    // and not from the widget.
    editor.offset = static_cast<std::int32_t>(static_cast<XmTextVerifyCallbackStruct*>(callData)->newInsert);
    Write_Editor_Status(editor);
}

void onTextChanged(Widget text, XtPointer clientData, XtPointer) {
    auto& editor = *static_cast<EditorWindow*>(clientData);
    // An insertion or deletion alters the length and can shift the cursor; by now the widget has
    // both right.
    editor.offset = static_cast<std::int32_t>(XmTextGetInsertionPosition(text));
    Write_Editor_Status(editor);
}

void watchText(EditorWindow& editor, bool on) {
    // Names and procedures pair up by index. Removal has to give the same procedure and client
    // data as the adding did, or Xt does not find the entry.
    const char* names[] = {XmNmodifyVerifyCallback, XmNmotionVerifyCallback, XmNvalueChangedCallback};
    const XtCallbackProc procs[] = {onTextModify, onTextMotion, onTextChanged};
    for (int i = 0; i < 3; ++i) {
        if (on)
            XtAddCallback(editor.text, names[i], procs[i], &editor);
        else
            XtRemoveCallback(editor.text, names[i], procs[i], &editor);
    }
}

// Puts a new text into the widget without recording it as a change.
void replaceWholeText(EditorWindow& editor, const std::string& text) {
    // The widget reports this call like typing; the flag makes onTextModify ignore it. The
    // value-changed callback still runs and refreshes the status line.
    editor.replaying = true;
    XmTextSetString(editor.text, const_cast<char*>(text.c_str()));
    editor.replaying = false;
}

Time eventTime(Widget w) {
    const Time time = XtLastTimestampProcessed(XtDisplay(w));
    // Before the first event with a time Xt gives 0, and CurrentTime stands in.
    return time != 0 ? time : CurrentTime;
}

bool hasSelection(Widget text) {
    XmTextPosition left = 0;
    XmTextPosition right = 0;
    // A selection of no characters counts as none.
    return XmTextGetSelectionPosition(text, &left, &right) && right > left;
}

// --- menus -------------------------------------------------------------------------

void fileOpen(Application& app, EditorWindow& editor);
void fileSave(Application& app, EditorWindow& editor) { (void)Save_Editor(app, editor); }
void fileSaveAs(Application& app, EditorWindow& editor) {
    // This just shows the shared window; the save itself starts from fileChosen once a name is
    // picked.
    Select_File(app, editor, EditorTable::FileAction::SaveAs,
                 "Save as - Editor " + std::to_string(Editor_Number(app, editor)));
}
void filePrint(Application& app, EditorWindow& editor) { Show_Print_Dialog(app, editor, ""); }
void fileQuit(Application& app, EditorWindow& editor) { Close_Editor(app, editor); }
void editUndo(Application& app, EditorWindow& editor) { Undo_Editor(app, editor); }
void editRedo(Application& app, EditorWindow& editor) { Redo_Editor(app, editor); }
void editCut(Application& app, EditorWindow& editor) {
    // The clipboard window and its menu items are refreshed after the widget reports success, so
    // an empty selection does not enable Paste.
    if (hasSelection(editor.text) && XmTextCut(editor.text, eventTime(editor.text))) Refresh_Clipboard(app, false);
}
void editCopy(Application& app, EditorWindow& editor) {
    if (hasSelection(editor.text) && XmTextCopy(editor.text, eventTime(editor.text))) Refresh_Clipboard(app, false);
}
// Pasting leaves the clipboard as it is, so no refresh follows. The text's callbacks record the
// insertion for Undo.
void editPaste(Application&, EditorWindow& editor) { XmTextPaste(editor.text); }
void editDelete(Application&, EditorWindow& editor) { XmTextRemove(editor.text); }
void editShowClipboard(Application& app, EditorWindow&) { Refresh_Clipboard(app, true); }
void searchFind(Application& app, EditorWindow& editor) { Show_Find_Replace_Dialog(app, editor, false); }
void searchReplace(Application& app, EditorWindow& editor) { Show_Find_Replace_Dialog(app, editor, true); }
void searchAgain(Application& app, EditorWindow& editor) { Find_Next(app, editor); }
void searchLine(Application& app, EditorWindow& editor) {
    // The dialog returns at once; Goto_Line is handed over to be called with the answer.
    Ask_Editor_Value(app, editor, "Goto line number", "Enter Line Number:", "", Goto_Line);
}
void searchOffset(Application& app, EditorWindow& editor) {
    Ask_Editor_Value(app, editor, "Goto file offset", "Enter File Offset:", "", Goto_Offset);
}
void optionsTabSize(Application& app, EditorWindow& editor) { Show_Tab_Size_Dialog(app, editor); }
void optionsAutoSave(Application& app, EditorWindow& editor) {
    // The toggle has already changed when this runs, so its state is the user's new choice.
    if (toggleState(editor.autoSaveItem))
        armAutoSave(app);
    else
        disarmAutoSaveWhenUnused(app);
}
// Nothing to do at the click: Save_Editor looks at the toggle when it saves.
void optionsBackup(Application&, EditorWindow&) {}
void helpContext(Application& app, EditorWindow& editor) { Context_Help(app, editor.shell); }
void helpEditor(Application& app, EditorWindow&) { Help_Callback(app, "ZARN Text Editor"); }

enum class ItemKind { Push, Check, Separator };

// One row of the menu table. A separator leaves everything after `kind` null or 0, and buildMenus
// skips to the next row before it would use those values.
struct MenuItem {
    ItemKind kind;
    const char* label;
    char mnemonic;
    const char* accelerator;  // null: none
    // Display only; an item may show a key here while `accelerator` is null.
    const char* shown;        // the accelerator's text
    void (*action)(Application&, EditorWindow&);
};

// Cut, Copy, Paste and Delete show their keys but take none: the text's own
// bindings already do the same, and a menu accelerator on Delete would take
// the key from the text, which then could not delete a single character.
const MenuItem kMenuItems[] = {
    {ItemKind::Push, "Open...", 'O', "<Key>F3", "F3", fileOpen},
    {ItemKind::Push, "Save", 'S', "<Key>F2", "F2", fileSave},
    {ItemKind::Push, "Save As...", 'A', nullptr, nullptr, fileSaveAs},
    {ItemKind::Separator, nullptr, 0, nullptr, nullptr, nullptr},
    {ItemKind::Push, "Print...", 'P', nullptr, nullptr, filePrint},
    {ItemKind::Separator, nullptr, 0, nullptr, nullptr, nullptr},
    // The key that leaves every window of the program.
    {ItemKind::Push, "Quit", 'Q', "Ctrl<Key>q", "Ctrl+Q", fileQuit},
    // Edit
    {ItemKind::Push, "Undo", 'U', "Mod1<Key>BackSpace", "Alt+Bksp", editUndo},
    {ItemKind::Push, "Redo", 'R', "Shift Mod1<Key>BackSpace", "Shift+Alt+Bksp", editRedo},
    {ItemKind::Separator, nullptr, 0, nullptr, nullptr, nullptr},
    {ItemKind::Push, "Cut", 't', nullptr, "Shift+Del", editCut},
    {ItemKind::Push, "Copy", 'C', nullptr, "Ctrl+Ins", editCopy},
    {ItemKind::Push, "Paste", 'P', nullptr, "Shift+Ins", editPaste},
    {ItemKind::Separator, nullptr, 0, nullptr, nullptr, nullptr},
    {ItemKind::Push, "Delete", 'D', nullptr, "Del", editDelete},
    {ItemKind::Push, "Show Clipboard", 'S', nullptr, nullptr, editShowClipboard},
    // Search
    {ItemKind::Push, "Find...", 'F', nullptr, nullptr, searchFind},
    {ItemKind::Push, "Replace...", 'R', nullptr, nullptr, searchReplace},
    {ItemKind::Push, "Search Again", 'S', "Ctrl<Key>l", "Ctrl+L", searchAgain},
    {ItemKind::Separator, nullptr, 0, nullptr, nullptr, nullptr},
    {ItemKind::Push, "Goto Line Number...", 'G', nullptr, nullptr, searchLine},
    {ItemKind::Push, "Goto File Offset...", 'O', nullptr, nullptr, searchOffset},
    // Options
    {ItemKind::Push, "Tab Size...", 'T', nullptr, nullptr, optionsTabSize},
    {ItemKind::Check, "Auto Save", 'A', nullptr, nullptr, optionsAutoSave},
    {ItemKind::Check, "Backup", 'B', nullptr, nullptr, optionsBackup},
    // Help
    {ItemKind::Push, "Context", 'C', "<Key>F1", "F1", helpContext},
    {ItemKind::Push, "Editor", 'E', "Shift<Key>F1", "Shift+F1", helpEditor},
};

// The slice of kMenuItems that makes up one menu.
struct MenuRange {
    const char* label;
    char mnemonic;
    // Index of the menu's first row; `count` includes separators.
    std::size_t first;
    std::size_t count;
};
// The ranges have to cover kMenuItems without gap or overlap: 0+7=7, 7+9=16, 16+6=22, 22+3=25,
// 25+2=27. A row added to a menu raises its count and the start of the menus after it.
const MenuRange kMenus[] = {
    {"File", 'F', 0, 7}, {"Edit", 'E', 7, 9}, {"Search", 'S', 16, 6}, {"Options", 'O', 22, 3}, {"Help", 'H', 25, 2},
};

// Serves the items of every menu: the index stored in the item's user data selects the row, and
// the widget's shell selects the editor.
void menuItemActivated(Widget item, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    EditorWindow* editor = Find_Editor_Of_Widget(app, item);
    XtPointer index = nullptr;
    XtVaGetValues(item, XmNuserData, &index, nullptr);
    const auto at = reinterpret_cast<std::uintptr_t>(index);
    // The action may close the editor, so nothing may use it after this call.
    if (editor != nullptr && at < std::size(kMenuItems)) kMenuItems[at].action(app, *editor);
}

// Latin-1 key symbols equal their character codes; the step through unsigned char keeps a code
// above 127 from turning negative.
KeySym mnemonicOf(char c) { return static_cast<KeySym>(static_cast<unsigned char>(c)); }

// The menu bar's cascades and each menu's items are named button_0, button_1
// ... in their order, separators not counted. The items of each menu are
// returned in that order.
std::vector<std::vector<Widget>> buildMenus(Application& app, Widget menuBar) {
    std::vector<std::vector<Widget>> menus;
    int cascadeNumber = 0;
    for (const MenuRange& range : kMenus) {
        // Left unmanaged, because the cascade button posts it when it is pressed.
        Widget pulldown = XmCreatePulldownMenu(menuBar, const_cast<char*>("pulldown"), nullptr, 0);
        const XmText cascadeLabel(range.label);
        const std::string cascadeName = "button_" + std::to_string(cascadeNumber++);
        Widget cascade = XtVaCreateManagedWidget(cascadeName.c_str(), xmCascadeButtonWidgetClass, menuBar,
                                                 XmNsubMenuId, pulldown, XmNlabelString,
                                                 static_cast<XmString>(cascadeLabel), XmNmnemonic,
                                                 mnemonicOf(range.mnemonic), nullptr);
        // Motif sets the cascade named here apart at the far end of the menu bar.
        if (std::string(range.label) == "Help") XtVaSetValues(menuBar, XmNmenuHelpWidget, cascade, nullptr);
        std::vector<Widget> items;
        int itemNumber = 0;
        for (std::size_t i = range.first; i < range.first + range.count; ++i) {
            const MenuItem& entry = kMenuItems[i];
            // Separators are not put in `items`, so a position in the result can be lower than the
            // offset in the table: Paste is the sixth row of Edit but items[4].
            if (entry.kind == ItemKind::Separator) {
                XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, pulldown, nullptr);
                continue;
            }
            const std::string name = "button_" + std::to_string(itemNumber++);
            const XmText label(entry.label);
            Widget item = nullptr;
            if (entry.kind == ItemKind::Check) {
                // Shows the box when the toggle is off too, so the user can see that the item is a
                // switch.
                item = XtVaCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, pulldown, XmNlabelString,
                                               static_cast<XmString>(label), XmNvisibleWhenOff, True, nullptr);
                // A toggle reports through its value-changed callback, a push button through its
                // activate callback; both end in menuItemActivated.
                XtAddCallback(item, XmNvalueChangedCallback, menuItemActivated, &app);
            } else {
                item = XtVaCreateManagedWidget(name.c_str(), xmPushButtonWidgetClass, pulldown, XmNlabelString,
                                               static_cast<XmString>(label), nullptr);
                XtAddCallback(item, XmNactivateCallback, menuItemActivated, &app);
            }
            // This index counts separators, unlike the number in the widget's name, because it
            // addresses kMenuItems directly.
            XtVaSetValues(item, XmNmnemonic, mnemonicOf(entry.mnemonic), XmNuserData,
                          reinterpret_cast<XtPointer>(static_cast<std::uintptr_t>(i)), nullptr);
            if (entry.accelerator != nullptr) XtVaSetValues(item, XmNaccelerator, entry.accelerator, nullptr);
            if (entry.shown != nullptr) {
                const XmText shown(entry.shown);
                XtVaSetValues(item, XmNacceleratorText, static_cast<XmString>(shown), nullptr);
            }
            items.push_back(item);
        }
        menus.push_back(std::move(items));
    }
    return menus;
}

void closeRequested(Widget shell, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    // Takes the same way as Quit, so a modified file is asked about here too.
    if (EditorWindow* editor = Find_Editor_Of_Widget(app, shell)) Close_Editor(app, *editor);
}

void unregisterOnPopdown(Widget shell, XtPointer clientData, XtPointer) { Unregister_Window(appOf(clientData), shell); }

// --- questions ------------------------------------------------------------------

using QuestionAction = void (*)(Application&, EditorWindow&, int reason);

// Travels in the box's user data and lives on the heap until the box's destroy callback,
// freeQuestion, deletes it.
struct QuestionRecord {
    QuestionAction action;
    int closeReason;  // the answer a close by the window manager gives
};

// Common end of a question, reached from its buttons and from questionClosed. The reason tells
// which button it was.
void questionAnswered(Widget box, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    const int reason = static_cast<XmAnyCallbackStruct*>(callData)->reason;
    XtPointer data = nullptr;
    XtVaGetValues(box, XmNuserData, &data, nullptr);
    // Copied out first, because destroying the box also frees the record.
    const QuestionAction action = data ? static_cast<QuestionRecord*>(data)->action : nullptr;
    EditorWindow* editor = Find_Editor_Of_Widget(app, box);
    // Cleared before the action runs, since the action may save or ask again, and both would
    // otherwise try to destroy this box a second time.
    if (editor != nullptr && editor->pendingDialog == box) editor->pendingDialog = nullptr;
    XtDestroyWidget(XtParent(box));
    // The action may destroy the editor, so it comes last.
    if (editor != nullptr && action != nullptr) action(app, *editor, reason);
}

void freeQuestion(Widget, XtPointer clientData, XtPointer) { delete static_cast<QuestionRecord*>(clientData); }

// A close by the window manager answers the question with its answer that
// does least (Cancel, else No, else OK), so the file is neither saved nor
// left behind, and the window does not stay up after the user closed it.
void questionClosed(Widget shell, XtPointer clientData, XtPointer) {
    Application& app = appOf(clientData);
    // Relies on the name "dialog" that Ask_Editor_Question gives the box.
    Widget box = XtNameToWidget(shell, "dialog");
    EditorWindow* editor = Find_Editor_Of_Widget(app, shell);
    if (box == nullptr || editor == nullptr || editor->pendingDialog != box) return;  // answered already
    XtPointer data = nullptr;
    XtVaGetValues(box, XmNuserData, &data, nullptr);
    // questionAnswered reads no other field than the reason, so a made-up call record is enough to
    // act as a pressed button.
    XmAnyCallbackStruct call{};
    call.reason = data ? static_cast<QuestionRecord*>(data)->closeReason : XmCR_OK;
    questionAnswered(box, clientData, &call);
}

using GoOn = void (*)(Application&, EditorWindow&);

// The answer to "File Has Been Modified - Save?": Yes saves and goes on when
// the save worked, No goes on without saving, Cancel stays.
void afterModifiedQuestion(Application& app, EditorWindow& editor, int reason, GoOn goOn) {
    // The third button is Motif's help button, so Cancel arrives as XmCR_HELP and meets neither
    // branch: the editor stays as it is.
    if (reason == XmCR_OK) {
        // goOn may be Destroy_Editor, after which the editor no longer exists.
        if (Save_Editor(app, editor)) goOn(app, editor);
    } else if (reason == XmCR_CANCEL) {
        goOn(app, editor);
    }
}

// Before the editor leaves its file: a modified file is saved at once under
// Auto Save and asked about otherwise; then goOn.
void leaveFile(Application& app, EditorWindow& editor, QuestionAction ask, GoOn goOn) {
    // The question does not wait for its answer, so this call returns and `ask` continues later.
    // `ask` must therefore lead to the same step as `goOn`, as saveThenOpen does with
    // chooseFileToOpen.
    if (editor.modified != 0 && !toggleState(editor.autoSaveItem)) {
        Ask_Editor_Question(app, editor, editor.path, "Question", XmDIALOG_WARNING, "File Has Been Modified - Save?",
                            "Yes", "No", "Cancel", ask);
        return;
    }
    // A failed or refused save stops here, so the changes are not lost by going on.
    if (editor.modified != 0 && !Save_Editor(app, editor, true)) return;
    goOn(app, editor);
}

void chooseFileToOpen(Application& app, EditorWindow& editor) {
    Select_File(app, editor, EditorTable::FileAction::Open,
                "Load file - Editor " + std::to_string(Editor_Number(app, editor)));
}

// A question's action has no room for a follow-up step, so opening and closing each get a function
// with theirs built in.
void saveThenOpen(Application& app, EditorWindow& editor, int reason) {
    afterModifiedQuestion(app, editor, reason, chooseFileToOpen);
}

void saveThenClose(Application& app, EditorWindow& editor, int reason) {
    afterModifiedQuestion(app, editor, reason, Destroy_Editor);
}

void fileOpen(Application& app, EditorWindow& editor) { leaveFile(app, editor, saveThenOpen, chooseFileToOpen); }

void overwriteAnswered(Application& app, EditorWindow& editor, int reason) {
    if (reason == XmCR_OK)
        (void)Save_Editor(app, editor);
    else
        editor.pendingPath.reset();
}

// --- shared windows ---------------------------------------------------------------

void hideOnClose(Widget shell, XtPointer, XtPointer) { XtPopdown(shell); }

// Tries the access by opening, without O_CREAT, so a missing file is not made. O_NONBLOCK keeps a
// FIFO without a partner from hanging the GUI.
bool canOpen(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Whether a file that is not there could be made, asked of its directory
// instead of by making and removing a test file in the user's directory.
bool canCreate(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "a.f" gives ".", "/a.f" gives "/" and "/d/a.f" gives "/d".
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat status {};
    // errno is read straight after the failing stat. ENOENT also comes from a missing directory,
    // which the access test then refuses; making an entry needs both write and search permission
    // there.
    return stat(path.c_str(), &status) != 0 && errno == ENOENT && access(directory.c_str(), W_OK | X_OK) == 0;
}

void fileChosen(Widget, XtPointer clientData, XtPointer callData) {
    Application& app = appOf(clientData);
    EditorTable& table = Editor_Table(app);
    auto* call = static_cast<XmFileSelectionBoxCallbackStruct*>(callData);
    if (call == nullptr || call->value == nullptr) {
        (void)Show_Message(app, Msg::BadFileName);
        return;
    }
    // From here the name is checked while the window stays up, so after a refusal the user can
    // correct it.
    const std::string name = textOf(call->value);
    if (name.empty()) return;
    struct stat status {};
    // stat alone would let a name that ends in a slash but does not exist pass as a file.
    if (name.back() == '/' || (stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        (void)Show_Message(app, Msg::Invalid, "Filename");
        return;
    }
    const bool opening = table.fileAction == EditorTable::FileAction::Open;
    // A file open for reading and writing, or one that can be made, suits both actions. One that
    // can just be read suits Open, which then shows it read-only.
    const bool accepted = canOpen(name, O_RDWR) || (opening && canOpen(name, O_RDONLY)) || canCreate(name);
    if (!accepted) {
        if (opening)
            (void)Show_Message(app, Msg::FileSystemError);
        else
            (void)Show_Message(app, Msg::FileError, "open for write", name.c_str());
        return;
    }
    XtPopdown(table.fileShell);
    // Destroy_Editor clears the requester, so a choice made after that editor was closed is
    // dropped here.
    EditorWindow* editor = table.fileRequester;
    if (editor == nullptr) return;
    if (opening)
        Load_Into_Editor(app, *editor, name);
    else
        Save_Editor_As(app, *editor, name);
}

void fileCancelled(Widget, XtPointer clientData, XtPointer) { XtPopdown(Editor_Table(appOf(clientData)).fileShell); }

void widgetHelp(Widget w, XtPointer clientData, XtPointer) { Show_Widget_Help(appOf(clientData), w); }

void popUpAndRaise(Widget shell) {
    XtPopup(shell, XtGrabNone);
    // Raising needs an X window, which exists once the shell is realized.
    if (XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void placeBeside(Widget shell, Widget editorShell) {
    // Declared as Position because XtVaGetValues writes through the pointers with the resource's
    // own type.
    Position x = 0;
    Position y = 0;
    XtVaGetValues(editorShell, XmNx, &x, XmNy, &y, nullptr);
    // The offset leaves the editor's title and upper left corner in view.
    XtVaSetValues(shell, XmNx, x + 50, XmNy, y + 50, nullptr);
}

std::string clipboardText(Application& app) {
    Display* display = XtDisplay(app.topLevel);
    const Window window = XtWindow(app.topLevel);
    unsigned long length = 0;
    int status = ClipboardLocked;
    // Another client may hold the clipboard for a moment. The loop asks again up to 100 times
    // without a pause, then gives up.
    for (int tries = 0; status == ClipboardLocked && tries < 100; ++tries)
        status = XmClipboardInquireLength(display, window, const_cast<char*>("STRING"), &length);
    // An empty clipboard, or one without a STRING, gives an empty text and no message.
    if (status != ClipboardSuccess || length == 0) return {};
    // One byte more than the reported length, which is also the size passed to the retrieval; the
    // resize below drops it.
    std::string data(length + 1, '\0');
    unsigned long got = 0;
    long id = 0;
    // The inquiry left the status at success, so without this reset the second loop would not run.
    status = ClipboardLocked;
    for (int tries = 0; status == ClipboardLocked && tries < 100; ++tries)
        status = XmClipboardRetrieve(display, window, const_cast<char*>("STRING"), data.data(), length + 1, &got, &id);
    // A length other than announced means that the contents changed between the two calls; a
    // partial text is not shown.
    if (status != ClipboardSuccess || got != length) {
        (void)Show_Message(app, Msg::ClipboardFailed);
        return {};
    }
    data.resize(got);
    return data;
}

}  // namespace

// --- the table ---------------------------------------------------------------------

EditorTable& Editor_Table(Application& app) {
    // Made on first use, so callers need no set-up step.
    if (!app.editors) app.editors = std::make_unique<EditorTable>();
    return *app.editors;
}

EditorWindow* Find_Editor(Application& app, const std::string& path) {
    // Compares the path as text, so it finds an editor under the spelling it was opened or last
    // saved with.
    for (const auto& editor : Editor_Table(app).editors)
        if (editor->path == path) return editor.get();
    return nullptr;
}

EditorWindow* Find_Editor_Of_Widget(Application& app, Widget widget) {
    // Climbs to the nearest top-level shell. Menu and dialog shells are not of that class and are
    // passed through, so an item or a question box leads to its editor. The shared windows have
    // top-level shells of their own and give null.
    Widget shell = widget;
    while (shell != nullptr && !XtIsTopLevelShell(shell)) shell = XtParent(shell);
    if (shell == nullptr) return nullptr;
    for (const auto& editor : Editor_Table(app).editors)
        if (editor->shell == shell) return editor.get();
    return nullptr;
}

// Counts from 1; 0 means that the editor is not in the table. Closing an editor moves the later
// ones down by one.
int Editor_Number(Application& app, const EditorWindow& editor) {
    const auto& editors = Editor_Table(app).editors;
    for (std::size_t i = 0; i < editors.size(); ++i)
        if (editors[i].get() == &editor) return static_cast<int>(i + 1);
    return 0;
}

void Set_Item(Widget item, bool sensitive) {
    // A null item is passed over, so callers need not test for one.
    if (item != nullptr) XtSetSensitive(item, sensitive ? True : False);
}

std::string Text_Of(Widget text) {
    // The widget hands out an allocated copy, which has to be given back with XtFree.
    char* value = XmTextGetString(text);
    std::string result = value ? value : "";
    XtFree(value);
    return result;
}

// --- opening -----------------------------------------------------------------------

bool Edit_File(Application& app, const std::string& path) { return Open_Editor(app, path, 0); }

bool Open_Editor(Application& app, const std::string& path, std::int32_t position, bool autoSave, bool backup) {
    return Create_Editor(app, path, position, autoSave, backup);
}

bool Create_Editor(Application& app, const std::string& path, std::int32_t position, bool autoSave, bool backup,
                   const std::vector<EditorButton>& buttonBar) {
    // Tested before anything is read or built, since two windows on one path would overwrite each
    // other's saves.
    if (Find_Editor(app, path) != nullptr) {
        (void)Show_Message(app, Msg::MultipleEdit);
        return false;
    }
    // Read before the table or a widget is touched, so a failure leaves nothing to take back.
    std::optional<LoadedFile> loaded = readForEditing(app, path);
    if (!loaded) return false;

    EditorTable& table = Editor_Table(app);
    // The table holds pointers, so the editor keeps its address when the vector grows; the text
    // callbacks store that address. The entry has to exist before writeTitle asks for its number.
    table.editors.push_back(std::make_unique<EditorWindow>());
    EditorWindow& editor = *table.editors.back();
    editor.path = path;
    editor.readOnly = loaded->readOnly;
    editor.stamp = loaded->stamp;

    // No size of its own: the text's columns and rows (XZarn) make the window,
    // so a source line of 80 columns shows whole in the fixed font.
    editor.shell = XtVaCreatePopupShell("Edit", topLevelShellWidgetClass, app.topLevel, XmNdeleteResponse,
                                        XmDO_NOTHING, nullptr);
    writeTitle(app, editor);
    // XmDO_NOTHING above keeps Motif from closing the window itself, which leaves the decision to
    // closeRequested.
    Add_Delete_Window_Handler(editor.shell, closeRequested, &app);
    XtAddCallback(editor.shell, XmNpopdownCallback, unregisterOnPopdown, &app);

    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, editor.shell, nullptr);
    Widget menuBar = XmCreateMenuBar(form, const_cast<char*>("menubar"), nullptr, 0);
    XtVaSetValues(menuBar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    const std::vector<std::vector<Widget>> menus = buildMenus(app, menuBar);
    XtManageChild(menuBar);
    // The positions follow the order in kMenuItems without separators: menus[1][4] is Paste, after
    // Undo, Redo, Cut and Copy. Moving a row there means changing the numbers here.
    editor.saveItem = menus[0][1];
    editor.undoItem = menus[1][0];
    editor.redoItem = menus[1][1];
    editor.cutItem = menus[1][2];
    editor.pasteItem = menus[1][4];
    editor.deleteItem = menus[1][5];
    editor.showClipboardItem = menus[1][6];
    editor.replaceItem = menus[2][1];
    editor.againItem = menus[2][2];
    editor.autoSaveItem = menus[3][1];
    editor.backupItem = menus[3][2];

    Widget above = menuBar;
    if (!buttonBar.empty()) {
        Widget bar = XtVaCreateManagedWidget("buttonbar", xmRowColumnWidgetClass, form, XmNorientation,
                                             XmHORIZONTAL, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, menuBar,
                                             XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                             nullptr);
        for (const EditorButton& entry : buttonBar) {
            // The bar ends at the first entry without a label or action, or after ten buttons.
            if (entry.label.empty() || entry.action == nullptr || editor.buttons.size() == 10) break;
            const XmText label(entry.label);
            Widget button = XtVaCreateManagedWidget(entry.label.c_str(), xmPushButtonWidgetClass, bar,
                                                    XmNlabelString, static_cast<XmString>(label), nullptr);
            // The action is copied because the caller's list may be gone by the time of the click.
            // The editor is looked up then too, instead of being held by reference.
            Add_Action(app, button, XmNactivateCallback, [&app, button, action = entry.action](XtPointer) {
                if (EditorWindow* owner = Find_Editor_Of_Widget(app, button)) action(app, *owner);
            });
            editor.buttons.push_back(button);
        }
        above = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, form, XmNtopAttachment,
                                        XmATTACH_WIDGET, XmNtopWidget, bar, XmNleftAttachment, XmATTACH_FORM,
                                        XmNrightAttachment, XmATTACH_FORM, nullptr);
    }
    // Made before the text, whose lower edge is attached to it.
    editor.status = XtVaCreateManagedWidget("status", xmTextFieldWidgetClass, form, XmNeditable, False,
                                            XmNcursorPositionVisible, False, XmNtraversalOn, False,
                                            XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                            XmNrightAttachment, XmATTACH_FORM, nullptr);
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); ++n;
    XtSetArg(args[n], XmNscrollHorizontal, True); ++n;
    XtSetArg(args[n], XmNscrollVertical, True); ++n;
    XtSetArg(args[n], XmNwordWrap, False); ++n;
    XtSetArg(args[n], XmNcursorPositionVisible, True); ++n;
    XtSetArg(args[n], XmNeditable, editor.readOnly ? False : True); ++n;
    // Given at creation, before watchText connects the callbacks, so the loaded text does not
    // count as a change.
    XtSetArg(args[n], XmNvalue, loaded->text.c_str()); ++n;
    editor.text = XmCreateScrolledText(form, const_cast<char*>("editor_text"), args, n);
    // XmCreateScrolledText returns the text inside a scrolled window. That window is the form's
    // child, so the attachments belong to it.
    XtVaSetValues(XtParent(editor.text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, editor.status, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(editor.text);

    // A position outside the text is ignored and the cursor stays where the widget put it; one
    // equal to the length is the end of the text.
    if (position >= 0 && static_cast<std::size_t>(position) <= loaded->text.size()) {
        // Set by hand, because the motion callback is not connected yet.
        editor.offset = position;
        XmTextSetInsertionPosition(editor.text, position);
        XmTextShowPosition(editor.text, position);
    }

    // Sensitivity: what a read-only file and an unused clipboard allow.
    Set_Item(editor.undoItem, false);
    Set_Item(editor.redoItem, false);
    Set_Item(editor.againItem, false);
    setEditable(editor, !editor.readOnly);
    Set_Item(editor.pasteItem, table.clipboardUsed && !editor.readOnly);
    Set_Item(editor.showClipboardItem, table.clipboardUsed);
    // The last argument suppresses the toggle's callback, so optionsAutoSave does not run here;
    // the timer is armed explicitly below.
    XmToggleButtonSetState(editor.autoSaveItem, autoSave && !editor.readOnly, False);
    XmToggleButtonSetState(editor.backupItem, backup && !editor.readOnly, False);
    Set_Item(editor.autoSaveItem, !editor.readOnly);
    Set_Item(editor.backupItem, !editor.readOnly);
    if (toggleState(editor.autoSaveItem)) armAutoSave(app);

    Write_Editor_Status(editor);
    // Connected after the text and cursor are in place, so that the set-up leaves no trace in the
    // undo ring.
    watchText(editor, true);
    XtPopup(editor.shell, XtGrabNone);
    Register_Window(app, editor.shell);
    return true;
}

void Write_Editor_Status(EditorWindow& editor) {
    // Fetches the whole text at each cursor move and each change, because line, column and length
    // are all worked out from it.
    const std::string text = Text_Of(editor.text);
    const LineColumn place = Count_Line_Column(text, editor.offset);
    editor.line = place.line;
    editor.column = place.column;
    // A modified file shows "*" even if it is marked read-only; "R" appears just without changes.
    const char mark = editor.modified != 0 ? '*' : editor.readOnly ? 'R' : ' ';
    const std::string status =
        formatted("%c Line: %ld   Char: %ld   Offset: %ld   Length: %ld   %4.1f%%", mark, static_cast<long>(place.line),
                  static_cast<long>(place.column), static_cast<long>(editor.offset), static_cast<long>(text.size()),
                  Percent_Of(editor.offset, text.size()));
    XmTextFieldSetString(editor.status, const_cast<char*>(status.c_str()));
}

// --- undo and redo -------------------------------------------------------------------

// Undo takes the newest step off the undo ring and puts the deleted text
// back; Redo takes it off the redo ring and puts the inserted text in again.
// Each step moves to the other ring, whose item becomes sensitive.
static void replayStep(Application& app, EditorWindow& editor, bool undo) {
    UndoRing& from = undo ? editor.undo : editor.redo;
    UndoRing& to = undo ? editor.redo : editor.undo;
    std::optional<UndoStep> step = from.pop();
    // Looks at the ring after the pop, so the item goes grey with the last step and not one click
    // later.
    if (from.empty()) {
        Set_Item(undo ? editor.undoItem : editor.redoItem, false);
        Flush_Display(app);
    }
    if (!step) return;
    const XmTextPosition start = step->start;
    // Undo has to cover what the step put in, Redo what it took out. For "cat" at 4 to 7 replaced
    // by "do", Undo replaces 4 to 6 with "cat" and Redo replaces 4 to 7 with "do".
    const XmTextPosition end = undo ? start + static_cast<XmTextPosition>(step->inserted.size()) : step->end;
    // Copied before the step is moved into the other ring on the next line.
    const std::string replacement = undo ? step->deleted : step->inserted;
    to.push(std::move(*step));
    Set_Item(undo ? editor.redoItem : editor.undoItem, true);
    // An undo right after a save takes the count below 0. The tests elsewhere ask for "not 0", so
    // that text counts as modified, as it differs from the file.
    editor.modified += undo ? -1 : 1;
    // Keeps onTextModify from recording the replacement as a new step, which would clear the redo
    // ring.
    editor.replaying = true;
    XmTextReplace(editor.text, start, end, const_cast<char*>(replacement.c_str()));
    editor.replaying = false;
    Write_Editor_Status(editor);
}

void Undo_Editor(Application& app, EditorWindow& editor) { replayStep(app, editor, true); }
void Redo_Editor(Application& app, EditorWindow& editor) { replayStep(app, editor, false); }

// --- saving and closing --------------------------------------------------------------

bool Save_Editor(Application& app, EditorWindow& editor, bool autoSave) {
    // A question still open about this file is withdrawn, because the save overtakes it.
    removePendingDialog(editor);
    const std::string text = Text_Of(editor.text);
    // A pending path, set by Save_Editor_As, turns this save into a Save As.
    const bool saveAs = editor.pendingPath.has_value();
    const std::string target = saveAs ? *editor.pendingPath : editor.path;
    // Guards against overwriting what another program wrote since the file was read. A Save As
    // skips it, since the stamp belongs to the old file.
    if (!saveAs && !sameStamp(stampOfPath(target), editor.stamp)) {
        const Answer answer = Show_Message_Dialog(
            app, DialogType::Question, target + "\nFile Has Been Changed On Disk Since It Was Read - Overwrite?");
        // The text stays modified, and false tells leaveFile and Query_Save_Editor not to go on.
        if (answer != Answer::Ok) return false;
    }
    // Auto-save writes without the user watching: it always keeps the file's
    // previous contents in the backup.
    const bool backup = !saveAs && (autoSave || toggleState(editor.backupItem));
    // The target of a Save As gets no backup, even with the toggle on.
    const SaveOutcome outcome = Save_Text_File(target, text, backup);
    if (!outcome.saved) {
        (void)Show_Message(app, Msg::Failed, ("save " + target + ": " + outcome.error).c_str());
        // Otherwise the next plain Save would go to the path that has just failed.
        editor.pendingPath.reset();
        return false;
    }
    if (saveAs) {
        editor.path = target;
        writeTitle(app, editor);
    }
    editor.pendingPath.reset();
    // Taken anew because the save itself changes the file's stamp; with the old one the next save
    // would ask about a change on disk.
    editor.stamp = stampOfPath(editor.path);
    // The save has shown that the file can be written, so a read-only text saved under a new name
    // becomes editable.
    editor.readOnly = false;
    editor.modified = 0;
    Write_Editor_Status(editor);
    setEditable(editor, true);
    // setEditable leaves Paste out, so it is set here from the clipboard's state.
    Set_Item(editor.pasteItem, Editor_Table(app).clipboardUsed);
    // The project's file list shows the lines and size as saved.
    Refresh_File_Info(app);
    return true;
}

void Save_Editor_As(Application& app, EditorWindow& editor, const std::string& path) {
    // Stored first, because both ways on, the direct save and overwriteAnswered, take the target
    // from it.
    editor.pendingPath = path;
    // A path that cannot be opened for reading is saved to without the overwrite question.
    if (!canOpen(path, O_RDONLY)) {
        (void)Save_Editor(app, editor);
        return;
    }
    // Returns while the question is still up; the save or the dropping of the path follows in
    // overwriteAnswered.
    Ask_Editor_Question(app, editor, path, "Question", XmDIALOG_QUESTION, "Filename Already Exists - Overwrite?",
                        "Yes", "No", "Cancel", overwriteAnswered);
}

Answer Query_Save_Editor(Application& app, const std::string& path) {
    EditorWindow* editor = Find_Editor(app, path);
    // The value -1 is outside the dialog's answers and tells the caller that no editor has this
    // path open.
    if (editor == nullptr) return static_cast<Answer>(-1);
    // Ok here means that there is nothing left to save.
    if (editor->readOnly || editor->modified == 0) return Answer::Ok;
    if (toggleState(editor->autoSaveItem)) {
        // A save that did not happen must not let the make go on quietly.
        return Save_Editor(app, *editor, true) ? Answer::Ok : Answer::Third;
    }
    const Answer answer =
        Show_Message_Dialog(app, DialogType::SaveQuestion, formatted("Do your want to save <%s>?", path.c_str()));
    // A failed save is reported as the third answer, as under Auto Save above, so that the caller
    // does not take the file for saved.
    if (answer == Answer::Ok && !Save_Editor(app, *editor)) return Answer::Third;
    return answer;
}

void Close_Editor(Application& app, EditorWindow& editor) { leaveFile(app, editor, saveThenClose, Destroy_Editor); }

void Destroy_Editor(Application& app, EditorWindow& editor) {
    EditorTable& table = Editor_Table(app);
    const auto at = std::find_if(table.editors.begin(), table.editors.end(),
                                 [&](const auto& entry) { return entry.get() == &editor; });
    if (at == table.editors.end()) {
        (void)Show_Message(app, Msg::NoEditor, editor.path.c_str());
        return;
    }
    // The file selection window may still be up; fileChosen must not be left with a pointer to a
    // freed editor.
    if (table.fileRequester == &editor) table.fileRequester = nullptr;
    Forget_Editor_Search(app, editor);
    // Disconnected while the editor still exists, because the callbacks hold its address as client
    // data.
    watchText(editor, false);
    Unregister_Window(app, editor.shell);
    // Takes a question box still open along, as its shell is a child of this one.
    XtDestroyWidget(editor.shell);
    // Frees the editor, so the reference passed in is dead from here on and may not be used below.
    table.editors.erase(at);
    // The editors behind the closed one have moved up a number.
    for (const auto& other : table.editors) writeTitle(app, *other);
}

void Auto_Save_Editors(Application& app) {
    // Saving may show a question, and a question may close an editor: walk a copy.
    std::vector<EditorWindow*> editors;
    // The copy holds plain pointers, which do not keep an editor alive.
    for (const auto& editor : Editor_Table(app).editors) editors.push_back(editor.get());
    for (EditorWindow* editor : editors) {
        const auto& now = Editor_Table(app).editors;
        // Looks the pointer up in the current table before using it; an editor closed by an
        // earlier round is passed over.
        if (std::none_of(now.begin(), now.end(), [&](const auto& entry) { return entry.get() == editor; })) continue;
        // Passing true makes Save_Editor keep a backup whatever the Backup toggle says.
        if (toggleState(editor->autoSaveItem) && editor->modified != 0) (void)Save_Editor(app, *editor, true);
    }
}

// --- questions ----------------------------------------------------------------------

Widget Ask_Editor_Question(Application& app, EditorWindow& editor, const std::string& windowName,
                           const std::string& what, unsigned char dialogType, const std::string& message, const char* ok, const char* cancel,
                           const char* help, QuestionAction action) {
    // Holds each editor to one question at a time, since pendingDialog has room for one box.
    removePendingDialog(editor);
    // A child of the editor's shell, which is how Find_Editor_Of_Widget gets from the box to its
    // editor.
    Widget shell = XtVaCreatePopupShell(windowName.c_str(), xmDialogShellWidgetClass, editor.shell, XmNtitle,
                                        Window_Title(what).c_str(), XmNdeleteResponse, XmDO_NOTHING, nullptr);
    const XmText text(message);
    const auto shown = [](const char* label) { return label != nullptr && *label != '\0'; };
    // The last button shown is the answer of a window close: with Yes, No and Cancel that is
    // Cancel, with two buttons the second, with one the first.
    const int closeReason = shown(help) ? XmCR_HELP : shown(cancel) ? XmCR_CANCEL : XmCR_OK;
    Add_Delete_Window_Handler(shell, questionClosed, &app);
    // The unique_ptr owns the record until the destroy callback takes it over through release()
    // below.
    auto record = std::make_unique<QuestionRecord>(QuestionRecord{action, closeReason});
    // Created unmanaged, so the box appears after its labels and buttons are settled.
    Widget box = XtVaCreateWidget("dialog", xmMessageBoxWidgetClass, shell, XmNdialogType, dialogType,
                                  XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, XmNmessageString,
                                  static_cast<XmString>(text), XmNuserData, record.get(), nullptr);
    XtAddCallback(box, XmNdestroyCallback, freeQuestion, record.release());
    const struct {
        unsigned char child;
        const char* label;
        const char* resource;
        const char* callback;
    } buttons[] = {{XmDIALOG_OK_BUTTON, ok, XmNokLabelString, XmNokCallback},
                   {XmDIALOG_CANCEL_BUTTON, cancel, XmNcancelLabelString, XmNcancelCallback},
                   {XmDIALOG_HELP_BUTTON, help, XmNhelpLabelString, XmNhelpCallback}};
    for (const auto& button : buttons) {
        if (!shown(button.label)) {
            // Motif makes all three buttons; one without a label is taken away instead of showing
            // a default text.
            XtUnmanageChild(XmMessageBoxGetChild(box, button.child));
            continue;
        }
        const XmText label(button.label);
        XtVaSetValues(box, button.resource, static_cast<XmString>(label), nullptr);
        XtAddCallback(box, button.callback, questionAnswered, &app);
    }
    // Noted before the box appears, because questionClosed ignores a box that is not recorded
    // here.
    editor.pendingDialog = box;
    XtManageChild(box);
    return box;
}

// --- Open into an editor, the file selection window ----------------------------------

void Load_Into_Editor(Application& app, EditorWindow& editor, const std::string& path) {
    std::optional<LoadedFile> loaded = readForEditing(app, path);
    // A failed read leaves the editor with its old file and text.
    if (!loaded) return;
    // Replacing the text moves the cursor; the motion callback stays off until the new path and
    // stamp are in place.
    XtRemoveCallback(editor.text, XmNmotionVerifyCallback, onTextMotion, &editor);
    editor.readOnly = loaded->readOnly;
    const bool writable = !editor.readOnly;
    setEditable(editor, writable);
    if (!writable) {
        // The toggle goes off before the timer check, which would otherwise still count this
        // editor as a user.
        XmToggleButtonSetState(editor.autoSaveItem, False, False);
        disarmAutoSaveWhenUnused(app);
    }
    Set_Item(editor.autoSaveItem, writable);
    // Each load of a writable file switches Backup on, whatever it was for the file before.
    XmToggleButtonSetState(editor.backupItem, writable ? True : False, False);
    Set_Item(editor.backupItem, writable);
    replaceWholeText(editor, loaded->text);
    editor.path = path;
    editor.stamp = loaded->stamp;
    writeTitle(app, editor);
    XtAddCallback(editor.text, XmNmotionVerifyCallback, onTextMotion, &editor);
    // A Save As target left over belongs to the old file.
    editor.pendingPath.reset();
    editor.modified = 0;
    editor.replaying = false;
    editor.offset = 0;
    XmTextSetInsertionPosition(editor.text, 0);
    // The old steps hold positions in the replaced text, so both rings are emptied and their items
    // go grey.
    Set_Item(editor.undoItem, false);
    Set_Item(editor.redoItem, false);
    editor.undo.clear();
    editor.redo.clear();
    Write_Editor_Status(editor);
}

void Select_File(Application& app, EditorWindow& editor, EditorTable::FileAction action, const std::string& what) {
    EditorTable& table = Editor_Table(app);
    // Brings the asking editor forward, so the user sees which one the shared window is for.
    if (XtIsRealized(editor.shell)) XRaiseWindow(XtDisplay(editor.shell), XtWindow(editor.shell));
    const std::string shown = Window_Title(what.empty() ? "File selection" : what);
    // The window is built once and afterwards hidden, not destroyed; later requests just change
    // its title and move it beside the editor.
    if (table.fileShell == nullptr) {
        table.fileShell = XtVaCreatePopupShell("filebox", topLevelShellWidgetClass, app.topLevel, XmNtitle,
                                               shown.c_str(), XmNiconName, "File Select", XmNdeleteResponse,
                                               XmDO_NOTHING, nullptr);
        Add_Delete_Window_Handler(table.fileShell, hideOnClose, nullptr);
        XtAddCallback(table.fileShell, XmNpopdownCallback, unregisterOnPopdown, &app);
        table.fileBox = XmCreateFileSelectionBox(table.fileShell, const_cast<char*>("File"), nullptr, 0);
        XtAddCallback(table.fileBox, XmNokCallback, fileChosen, &app);
        XtAddCallback(table.fileBox, XmNcancelCallback, fileCancelled, &app);
        XtAddCallback(table.fileBox, XmNhelpCallback, widgetHelp, &app);
        XtManageChild(table.fileBox);
    } else {
        XtVaSetValues(table.fileShell, XmNtitle, shown.c_str(), nullptr);
        placeBeside(table.fileShell, editor.shell);
    }
    // fileChosen reads these two when a name is picked. A request from another editor while the
    // window is up replaces the first one.
    table.fileAction = action;
    table.fileRequester = &editor;
    popUpAndRaise(table.fileShell);
    Register_Window(app, table.fileShell);
}

// --- clipboard -------------------------------------------------------------------------

void Refresh_Clipboard(Application& app, bool show) {
    EditorTable& table = Editor_Table(app);
    // Built on the first Show Clipboard; cutting and copying do not create it.
    if (show && table.clipboardShell == nullptr) {
        table.clipboardShell = XtVaCreatePopupShell("Clipboard", topLevelShellWidgetClass, app.topLevel, XmNtitle,
                                                    Window_Title("Clipboard").c_str(), XmNiconName, "Clipboard", XmNdeleteResponse,
                                                    XmDO_NOTHING, nullptr);
        Add_Delete_Window_Handler(table.clipboardShell, hideOnClose, nullptr);
        XtAddCallback(table.clipboardShell, XmNpopdownCallback, unregisterOnPopdown, &app);
        Arg args[6];
        Cardinal n = 0;
        XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); ++n;
        XtSetArg(args[n], XmNeditable, False); ++n;
        XtSetArg(args[n], XmNcursorPositionVisible, False); ++n;
        XtSetArg(args[n], XmNwidth, 300); ++n;
        XtSetArg(args[n], XmNheight, 200); ++n;
        table.clipboardText = XmCreateScrolledText(table.clipboardShell, const_cast<char*>("clipboard"), args, n);
        XtManageChild(table.clipboardText);
    }
    // The contents are fetched when the window exists, even hidden, so it is current when shown
    // again. Without it the X clipboard is not queried.
    if (table.clipboardShell != nullptr) {
        const std::string text = clipboardText(app);
        XmTextSetString(table.clipboardText, const_cast<char*>(text.c_str()));
    }
    if (show) {
        popUpAndRaise(table.clipboardShell);
        Register_Window(app, table.clipboardShell);
    }
    // Runs after cuts and copies as well as after showing, since each counts as a use of the
    // clipboard.
    enableClipboardItems(app);
}

}  // namespace zarn::xgui
