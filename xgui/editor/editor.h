// xzarn's own plain-text editor for the sources of a project: any number of
// editor windows, each on one file, with backups, undo and redo, the shared
// clipboard, file selection and printer windows, and the auto-save timer.
// The Find & Replace dialog, the goto prompts, the tab size dialog and
// printing are in editor_search.cpp.
#pragma once

#include <X11/Intrinsic.h>
#include <sys/types.h>

#include <ctime>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xgui/core/catalogue.h"
#include "xgui/editor/undo_ring.h"

namespace zarn::xgui {

class Application;

// What the file on disk was when the editor last read or wrote it, so that a
// change made by someone else is noticed before it is overwritten.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

// The Find & Replace dialog of one editor, its options and the state of a
// Replace All run, and the goto prompt.
struct FindReplace {
    Widget shell = nullptr;
    Widget form = nullptr;
    Widget findField = nullptr;
    Widget replaceLabel = nullptr;  // sensitive exactly in replace mode
    Widget replaceField = nullptr;
    Widget queryToggle = nullptr;
    Widget findButton = nullptr;
    Widget replaceAllButton = nullptr;
    Widget cancelButton = nullptr;
    Widget helpButton = nullptr;

    bool caseSensitive = false;
    bool wholeWords = false;
    bool queryOnReplace = true;
    bool forward = true;
    bool wrap = false;

    bool inProgress = false;  // a Replace All run
    bool wrapped = false;
    bool foundOne = false;

    std::int32_t matchStart = 0;
    std::int32_t matchEnd = 0;
    std::int32_t runStart = 0;

    Widget prompt = nullptr;  // the goto prompt, made on first use
    void (*promptAction)(Application&, struct EditorWindow&, const std::string&) = nullptr;
};

struct EditorWindow {
    Widget shell = nullptr;
    Widget pendingDialog = nullptr;  // the question or notice now shown for this editor

    Widget saveItem = nullptr;
    Widget undoItem = nullptr;
    Widget redoItem = nullptr;
    Widget cutItem = nullptr;
    Widget pasteItem = nullptr;
    Widget deleteItem = nullptr;
    Widget showClipboardItem = nullptr;
    Widget replaceItem = nullptr;
    Widget againItem = nullptr;
    Widget autoSaveItem = nullptr;
    Widget backupItem = nullptr;

    Widget status = nullptr;
    Widget text = nullptr;

    FindReplace find;

    std::string path;                        // the file edited; the key of the editor table
    std::optional<std::string> pendingPath;  // chosen by Save As, until it is written
    FileStamp stamp;

    std::int32_t line = 1;
    std::int32_t column = 1;
    std::int32_t offset = 0;
    std::int32_t modified = 0;  // recorded changes and redos less undos; modified when not 0
    bool readOnly = false;

    std::uint8_t tabSize = 8;
    Widget tabShell = nullptr;
    Widget tabForm = nullptr;

    UndoRing undo;
    UndoRing redo;
    bool replaying = false;  // an Undo or Redo is changing the text: not a change to record

    std::vector<Widget> buttons;  // the optional button bar
};

// The open editors in order of creation (an editor's number is its place + 1)
// and the windows and timer they share.
struct EditorTable {
    std::vector<std::unique_ptr<EditorWindow>> editors;

    Widget clipboardShell = nullptr;
    Widget clipboardText = nullptr;
    bool clipboardUsed = false;
    bool pasteEnabled = false;  // Paste and Show Clipboard made sensitive everywhere once

    enum class FileAction { Open, SaveAs };
    Widget fileShell = nullptr;
    Widget fileBox = nullptr;
    FileAction fileAction = FileAction::Open;
    EditorWindow* fileRequester = nullptr;

    Widget printShell = nullptr;
    Widget printBox = nullptr;
    Widget printSelectedButton = nullptr;
    EditorWindow* printEditor = nullptr;

    int pendingTabSize = -1;  // moved on a Tab Size scale, not yet applied

    XtIntervalId autoSaveTimer = 0;
    bool autoSaveArmed = false;
};

inline constexpr unsigned long kAutoSaveMilliseconds = 600000;

// The editor table of the application, made on first use.
EditorTable& Editor_Table(Application& app);

// Opens an editor window on path with the cursor at position (when it lies in
// the text); true when a window was made.
bool Open_Editor(Application& app, const std::string& path, std::int32_t position, bool autoSave = false,
                 bool backup = true);
// The file list's Edit and the main window's File > Open.
bool Edit_File(Application& app, const std::string& path);
// Open_Editor with an optional row of buttons under the menu bar: one per
// label, at most ten, each calling its action with the editor.
struct EditorButton {
    std::string label;
    void (*action)(Application&, EditorWindow&) = nullptr;
};
bool Create_Editor(Application& app, const std::string& path, std::int32_t position, bool autoSave, bool backup,
                   const std::vector<EditorButton>& buttonBar = {});

// The editor of path, or of the top-level window that holds widget.
EditorWindow* Find_Editor(Application& app, const std::string& path);
EditorWindow* Find_Editor_Of_Widget(Application& app, Widget widget);
// An editor's number: its place in the table + 1.
int Editor_Number(Application& app, const EditorWindow& editor);

// Before a make: -1 when no editor has path; Ok when there is nothing to
// save or it was saved; otherwise the answer to "save?" (Ok saved, Cancel
// discarded, Third: give the make up).
Answer Query_Save_Editor(Application& app, const std::string& path);

// Writes the text to the file (or to the Save As name); false when it was not
// written. Asks first when the file changed on disk since it was read.
bool Save_Editor(Application& app, EditorWindow& editor, bool autoSave = false);
// File > Quit and the window manager's close: asks to save a modified file.
void Close_Editor(Application& app, EditorWindow& editor);
// Closes the window without a question.
void Destroy_Editor(Application& app, EditorWindow& editor);

void Undo_Editor(Application& app, EditorWindow& editor);
void Redo_Editor(Application& app, EditorWindow& editor);
// Rewrites the status line from the editor's cursor and text.
void Write_Editor_Status(EditorWindow& editor);
// The auto-save timer's work: saves every modified editor with Auto Save on.
void Auto_Save_Editors(Application& app);
// The Clipboard window's text from the clipboard; with show, the window pops up.
void Refresh_Clipboard(Application& app, bool show);

// The shared file selection window, for Open or Save As of editor, titled
// "ZARN: " and what (by default "File selection").
void Select_File(Application& app, EditorWindow& editor, EditorTable::FileAction action, const std::string& what);
// Replaces the editor's text by the file at path (File > Open).
void Load_Into_Editor(Application& app, EditorWindow& editor, const std::string& path);
// The chosen name of Save As: written at once, or after the overwrite question.
void Save_Editor_As(Application& app, EditorWindow& editor, const std::string& path);

// A question or notice of one editor, shown without waiting: a message box
// named "dialog" in a dialog window named windowName and titled by what it
// is (`Window_Title`), with the buttons labelled (an empty label hides the
// button). The answer (an XmCR_ reason) goes to action, after the dialog is
// destroyed.
Widget Ask_Editor_Question(Application& app, EditorWindow& editor, const std::string& windowName,
                           const std::string& what, unsigned char dialogType, const std::string& message, const char* ok,
                           const char* cancel, const char* help,
                           void (*action)(Application&, EditorWindow&, int reason));

// Sets a menu item's sensitivity (nothing for a missing item).
void Set_Item(Widget item, bool sensitive);

// The whole text of a text widget.
std::string Text_Of(Widget text);

// editor_search.cpp: the Search menu, Options > Tab Size and File > Print.
void Show_Find_Replace_Dialog(Application& app, EditorWindow& editor, bool replaceMode);
void Find_Next(Application& app, EditorWindow& editor);
// Replace All, or the next step of a run a Replace Query answer continues;
// with endRun, the run stops.
void Replace_All(Application& app, EditorWindow& editor, bool endRun = false);
// The prompt and the printer window are titled "ZARN: " and title.
void Ask_Editor_Value(Application& app, EditorWindow& editor, const std::string& title, const std::string& label,
                      const std::string& initial,
                      void (*action)(Application&, EditorWindow&, const std::string&));
void Goto_Line(Application& app, EditorWindow& editor, const std::string& entry);
void Goto_Offset(Application& app, EditorWindow& editor, const std::string& entry);
void Show_Tab_Size_Dialog(Application& app, EditorWindow& editor);
void Show_Print_Dialog(Application& app, EditorWindow& editor, const std::string& title);
// Writes text and a newline to a fresh temporary file and runs the printer
// command on it; a command entered in the printer window replaces the one of
// the defaults first.
void Print_Text(Application& app, const std::string& text, const std::string& entered);
// Called by the editor when it goes, so the shared windows forget it.
void Forget_Editor_Search(Application& app, EditorWindow& editor);

}  // namespace zarn::xgui
