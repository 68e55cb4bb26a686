// The editor windows under the private X server: files and their bytes on
// disk, backups, undo and redo, the questions, search and replace, goto,
// tab size, printing through a stub command, the clipboard and auto-save.
#include "xgui/tests/support/x_harness.h"

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/Scale.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "xgui/core/text_search.h"
#include "xgui/editor/editor.h"
#include "xgui/editor/text_lines.h"
#include "xgui/editor/undo_ring.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui::test {
namespace {

// A small fixed-form source that several tests use as the text first on disk. It ends in a
// newline, so a line inserted at position 0 gives exactly that line plus kSource, and file and
// backup can be compared byte for byte.
const char* kSource = "      PROGRAM P\n      X = 1\n      END\n";

// Fills the ring one step past its capacity, then empties it to prove both the order and which end
// gives way. The number in the inserted text tells the steps apart.
TEST(UndoRingTest, KeepsFortyNineStepsNewestFirst) {
    UndoRing ring;
    for (int i = 0; i < 50; ++i) ring.push({i, i, "", std::to_string(i)});
    EXPECT_EQ(ring.size(), 49u);
    std::optional<UndoStep> newest = ring.pop();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->inserted, "49");
    // Starts at 1 because the newest step is already out; the loop then has 48 left to pop, which
    // makes 49.
    int popped = 1;
    std::string oldest;
    while (std::optional<UndoStep> step = ring.pop()) {
        oldest = step->inserted;
        ++popped;
    }
    EXPECT_EQ(popped, 49);
    EXPECT_EQ(oldest, "1");  // step 0 was dropped by the 50th
    // An empty ring answers with an empty optional, and that is also what ends the loop above.
    EXPECT_FALSE(ring.pop());
}

// The result counts from 1: a hit is the element's place, a miss is minus the place where the key
// would go. Key 25 belongs before 30, in third place, hence -3. Counting from 1 keeps a miss in
// front of the first element (-1) apart from a hit on it (1), which a count from 0 could not do.
TEST(FindSortedTest, HitsAndInsertionPoints) {
    const int values[] = {10, 20, 30, 40};
    const auto compare = [](int key, int element) { return key < element ? -1 : key > element ? 1 : 0; };
    EXPECT_EQ(Find_Sorted(5, values, 4, compare), -1);
    EXPECT_EQ(Find_Sorted(10, values, 4, compare), 1);
    EXPECT_EQ(Find_Sorted(30, values, 4, compare), 3);
    EXPECT_EQ(Find_Sorted(25, values, 4, compare), -3);
    EXPECT_EQ(Find_Sorted(50, values, 4, compare), -5);
    // With a count of 0 there is no element to read, so the null pointer is acceptable. The key
    // would go in first place, as in the miss on 5.
    EXPECT_EQ(Find_Sorted(50, static_cast<const int*>(nullptr), 0, compare), -1);
}

TEST(TextLinesTest, LineColumnAndLineStarts) {
    // Lines and columns count from 1. The 10 is 1 to start with, 1 for the a and a full 8 for the
    // tab; moving on to the next tab stop would give 9.
    EXPECT_EQ(Count_Line_Column("a\tb", 2).column, 10);
    EXPECT_EQ(Count_Line_Column("ab\ncd", 4).line, 2);
    EXPECT_EQ(Count_Line_Column("ab\ncd", 4).column, 2);
    // Entry 0 is padding, so that line n starts at entry n. The last entry is the text's length
    // plus 1, which lets a line's end be taken from the following entry. Here the length is 4:
    // lines start at 0, 2 and 4, the third being the empty one after the final newline, and 5
    // closes the table.
    EXPECT_EQ(Line_Starts("a\nb\n"), (std::vector<std::int32_t>{0, 0, 2, 4, 5}));
    EXPECT_EQ(Line_Starts("a\nb"), (std::vector<std::int32_t>{0, 0, 2, 4}));
    // Even an empty text has one line, starting at 0, and the closing entry is 0 + 1.
    EXPECT_EQ(Line_Starts(""), (std::vector<std::int32_t>{0, 0, 1}));
}

// Fixture for tests that need real editor windows. The helpers drive the widgets as a user would,
// by text changes, menu items and dialog buttons, and several of them run the event loop before
// returning so that the next check sees the outcome. Questions kept in pendingDialog are pressed
// through answer(); other dialogs get their replies beforehand through answerDialogs() and are
// checked afterwards in shown_.
class EditorTest : public XTest {
protected:
    // The base set-up comes first, then the application. The helpers below dereference app_
    // unchecked, so it has to exist when this returns.
    void SetUp() override {
        XTest::SetUp();
        openApp();
    }

    // Opens the path and looks the editor up again by the same path, since Open_Editor reports
    // only success. The reference survives the closing of another editor, but must not be used
    // once its own editor is closed; tests that reopen a file therefore bind a new one.
    EditorWindow& open(const std::string& path, bool autoSave = false, bool backup = true) {
        EXPECT_TRUE(Open_Editor(*app_, path, 0, autoSave, backup)) << path;
        pump(app_->appContext);
        EditorWindow* editor = Find_Editor(*app_, path);
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // XmTextInsert runs the widget's modify and value-changed callbacks just as typing does, so
    // the change reaches the undo steps and the status line. The cast is there because Motif takes
    // a non-const char*.
    void insert(EditorWindow& editor, XmTextPosition at, const char* text) {
        XmTextInsert(editor.text, at, const_cast<char*>(text));
        pump(app_->appContext);
    }
    // The text field hands out an allocated copy, which has to be released with XtFree after it is
    // copied into the string. Callers read the first character as a flag: blank for unchanged, '*'
    // for changed, 'R' for read-only.
    std::string status(EditorWindow& editor) {
        char* text = XmTextFieldGetString(editor.status);
        std::string result = text;
        XtFree(text);
        return result;
    }
    // Unlike the string in status(), the title still belongs to the shell, so it is copied and
    // must not be freed.
    std::string title(Widget shell) {
        char* text = nullptr;
        XtVaGetValues(shell, XmNtitle, &text, nullptr);
        return text ? text : "";
    }
    // Presses a button of the editor's pending question.
    void answer(EditorWindow& editor, unsigned char child) {
        // A failed ASSERT leaves just this helper, not the calling test, which goes on with its
        // next line.
        ASSERT_NE(editor.pendingDialog, nullptr);
        activate(XmMessageBoxGetChild(editor.pendingDialog, child));
    }
    // Gives an empty string when no question is up, so a comparison with the expected message
    // fails cleanly instead of crashing. The compound string read from the message box is a copy
    // and is freed here.
    std::string pendingMessage(EditorWindow& editor) {
        if (editor.pendingDialog == nullptr) return {};
        XmString message = nullptr;
        XtVaGetValues(editor.pendingDialog, XmNmessageString, &message, nullptr);
        std::string text = textOf(message);
        XmStringFree(message);
        return text;
    }
    // The title sits on the dialog shell, which is the message box's parent, not on the box
    // itself.
    std::string pendingTitle(EditorWindow& editor) {
        if (editor.pendingDialog == nullptr) return {};
        char* title = nullptr;
        XtVaGetValues(XtParent(editor.pendingDialog), XmNtitle, &title, nullptr);
        return title != nullptr ? title : "";
    }
    // Finds an item by position, both numbers counting from 0: cascade 0 is File, 1 is Edit, 2 is
    // Search. The pulldown is reached through the cascade button's XmNsubMenuId because it is not
    // a child of that button. Inserting or reordering menu entries shifts these numbers in the
    // tests.
    void menu(EditorWindow& editor, int cascade, int item) {
        Widget menuBar = widgetAt(editor.shell, "*menubar");
        Widget cascadeButton = widgetAt(menuBar, "button_" + std::to_string(cascade));
        Widget pulldown = nullptr;
        XtVaGetValues(cascadeButton, XmNsubMenuId, &pulldown, nullptr);
        activate(widgetAt(pulldown, "button_" + std::to_string(item)));
    }
    static bool sensitive(Widget w) { return XtIsSensitive(w); }
    // Is the shell's window on the screen?
    static bool mapped(Widget shell) {
        XWindowAttributes attributes{};
        // The realized test has to come first, since an unrealized shell has no window to ask
        // about. A window that is mapped under an unmapped ancestor is IsUnviewable and still
        // counts as mapped here.
        return XtIsRealized(shell) && XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) != 0 &&
               attributes.map_state != IsUnmapped;
    }
};

// Follows one file through edit, undo, redo and two saves. The '*' flag has to tell whether the
// text differs from what was last saved, not whether something was ever typed, so it must go out
// and come back as undo and redo cross the saved state.
TEST_F(EditorTest, EditUndoRedoSaveAndReopen) {
    const std::string path = dir_->write("main.f", kSource);
    EditorWindow& editor = open(path);
    EXPECT_EQ(title(editor.shell), "ZARN: Editor 1 - " + path);
    short columns = 0;
    XtVaGetValues(editor.text, XmNcolumns, &columns, nullptr);
    EXPECT_GE(columns, 72) << "a whole fixed-form line in sight";
    EXPECT_EQ(status(editor).substr(0, 2), "  ");
    EXPECT_FALSE(sensitive(editor.undoItem));
    EXPECT_FALSE(sensitive(editor.redoItem));

    insert(editor, 0, "C comment\n");
    EXPECT_EQ(status(editor)[0], '*');
    EXPECT_TRUE(sensitive(editor.undoItem));
    menu(editor, 1, 0);  // Edit > Undo
    EXPECT_EQ(Text_Of(editor.text), kSource);
    EXPECT_EQ(status(editor)[0], ' ');  // back at the saved text
    EXPECT_FALSE(sensitive(editor.undoItem));
    menu(editor, 1, 1);  // Edit > Redo
    EXPECT_EQ(Text_Of(editor.text), std::string("C comment\n") + kSource);
    EXPECT_EQ(status(editor)[0], '*');

    menu(editor, 0, 1);  // File > Save
    EXPECT_EQ(dir_->read("main.f"), std::string("C comment\n") + kSource);
    // The backup gets what the file held just before this save, here the text as first opened.
    EXPECT_EQ(dir_->read("main.f.bak"), kSource);
    EXPECT_EQ(status(editor)[0], ' ');
    screenshot(editor.shell, "editor");

    // Undo past the saved text is a change again; Redo back to it is none.
    menu(editor, 1, 0);
    EXPECT_EQ(status(editor)[0], '*');
    menu(editor, 1, 1);
    EXPECT_EQ(status(editor)[0], ' ');
    // A change after an Undo drops what Redo could bring back.
    menu(editor, 1, 0);
    insert(editor, 0, "C second\n");
    EXPECT_FALSE(sensitive(editor.redoItem));

    // Two saves: the backup holds the first one.
    menu(editor, 0, 1);
    // The Undo before the insertion had taken the text back to kSource, so "C comment" is missing
    // from the new file and lives on only in the backup.
    EXPECT_EQ(dir_->read("main.f"), std::string("C second\n") + kSource);
    EXPECT_EQ(dir_->read("main.f.bak"), std::string("C comment\n") + kSource);

    menu(editor, 0, 4);  // File > Quit: nothing to ask
    EXPECT_EQ(Find_Editor(*app_, path), nullptr);
    // The first reference is dead once Quit has closed its window, so the reopened editor gets a
    // new one.
    EditorWindow& again = open(path);
    EXPECT_EQ(Text_Of(again.text), dir_->read("main.f"));
}

// Opening and closing without a change must leave the disk as it was: an empty file is neither
// removed nor filled, and a missing one does not appear until a save.
TEST_F(EditorTest, EmptyFileStaysAndMissingFileIsNotCreated) {
    const std::string empty = dir_->write("empty.f", "");
    EditorWindow& editor = open(empty);
    EXPECT_EQ(Text_Of(editor.text), "");
    Close_Editor(*app_, editor);
    pump(app_->appContext);
    // This has to stop the test on failure, because file_size throws for a file that is not there.
    ASSERT_TRUE(dir_->exists("empty.f"));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);

    const std::string missing = dir_->file("new.f");
    EditorWindow& fresh = open(missing);
    EXPECT_FALSE(dir_->exists("new.f"));
    // Save is available even though nothing has been typed, so that a new file can be written.
    EXPECT_TRUE(sensitive(fresh.saveItem));
    Close_Editor(*app_, fresh);
    EXPECT_FALSE(dir_->exists("new.f"));

    EditorWindow& written = open(missing);
    insert(written, 0, "      END\n");
    EXPECT_TRUE(Save_Editor(*app_, written));
    EXPECT_EQ(dir_->read("new.f"), "      END\n");
    // There were no earlier contents to keep, so the first save leaves no backup, although open()
    // asked for backups.
    EXPECT_FALSE(dir_->exists("new.f.bak"));
}

// Save through the user's own link to a source: the link stays, the file
// it names gets the text and keeps its mode, and a link planted at the
// backup's name is replaced, the file it pointed at unchanged.
TEST_F(EditorTest, SaveWritesThroughALinkAndTheBackupFollowsNone) {
    const std::string real = dir_->write("real.f", kSource);
    // Owner-only access differs from the mode a new file would usually get, so a save that
    // replaced the file without carrying the mode over would show up below.
    std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string precious = dir_->write("precious.bak", "the user's own backup\n");
    // The planted link is at the backup name of the real file, not of link.f, because the backup
    // is made beside the file that the link leads to.
    std::filesystem::create_symlink(precious, real + ".bak");
    std::filesystem::create_symlink(real, dir_->file("link.f"));
    EditorWindow& editor = open(dir_->file("link.f"));
    insert(editor, 0, "C changed\n");
    menu(editor, 0, 1);  // File > Save
    EXPECT_TRUE(std::filesystem::is_symlink(dir_->file("link.f")));
    EXPECT_EQ(dir_->read("real.f"), std::string("C changed\n") + kSource);
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The link at the backup name must have become a plain file. Writing through it instead would
    // have put the old source into precious.bak.
    EXPECT_FALSE(std::filesystem::is_symlink(real + ".bak"));
    EXPECT_EQ(dir_->read("real.f.bak"), kSource);
    EXPECT_EQ(dir_->read("precious.bak"), "the user's own backup\n");
    EXPECT_EQ(status(editor)[0], ' ');
}

TEST_F(EditorTest, FileItCannotKeepIsReadOnlyUntilSavedAs) {
    // The text widget cannot hold a NUL byte, so such a file is only shown.
    const std::string path = dir_->write("binary.f", std::string("AB\0CD", 5));
    EditorWindow& editor = open(path);
    // The file was written with an explicit length of 5, since a plain literal would have ended at
    // the NUL and left an ordinary two-byte file.
    EXPECT_TRUE(editor.readOnly);
    EXPECT_EQ(status(editor)[0], 'R');
    for (Widget item : {editor.saveItem, editor.cutItem, editor.deleteItem, editor.replaceItem, editor.pasteItem,
                        editor.autoSaveItem, editor.backupItem})
        EXPECT_FALSE(sensitive(item)) << XtName(item);
    EXPECT_FALSE(XmToggleButtonGetState(editor.autoSaveItem));
    // open() asks for backups by default, so this shows that read-only overrides the caller's
    // wish, and not merely that the item is greyed out.
    EXPECT_FALSE(XmToggleButtonGetState(editor.backupItem));

    Save_Editor_As(*app_, editor, dir_->file("copy.f"));
    pump(app_->appContext);
    EXPECT_FALSE(editor.readOnly);
    EXPECT_EQ(editor.path, dir_->file("copy.f"));
    EXPECT_TRUE(sensitive(editor.saveItem));
    // Save As writes what the widget holds, which is the part before the NUL. That is why the
    // window may be edited from here on: the new file and the widget agree, while the original
    // keeps its five bytes.
    EXPECT_EQ(dir_->read("copy.f"), "AB");
    EXPECT_EQ(dir_->read("binary.f"), std::string("AB\0CD", 5));
}

// An editor's number is its place in the table, counted from 1, so closing the second of three
// turns the third into number 2 and its title has to be rewritten.
TEST_F(EditorTest, OneEditorPerFileAndNumbersFollowTheTable) {
    const std::string a = dir_->write("a.f", "a\n");
    const std::string b = dir_->write("b.f", "b\n");
    const std::string c = dir_->write("c.f", "c\n");
    open(a);
    EditorWindow& second = open(b);
    EditorWindow& third = open(c);
    // The reply is supplied before the call that raises the dialog, and shown_ then holds what the
    // dialog said.
    answerDialogs({Press::Ok});
    EXPECT_FALSE(Open_Editor(*app_, a, 0));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "W3708\nMultiple Edit of One Source File is Not Currently Implemented");
    EXPECT_EQ(title(third.shell), "ZARN: Editor 3 - " + c);
    Close_Editor(*app_, second);
    pump(app_->appContext);
    EXPECT_EQ(title(third.shell), "ZARN: Editor 2 - " + c);
    EXPECT_EQ(Editor_Number(*app_, third), 2);
}

// The question's buttons do not match their Motif names: OK is Yes, CANCEL is No and HELP is
// Cancel. Close_Editor returns with the question still up, and the window closes or stays when a
// button is pressed.
TEST_F(EditorTest, ModifiedFileQuestions) {
    const std::string path = dir_->write("q.f", kSource);
    EditorWindow& editor = open(path);
    insert(editor, 0, "C changed\n");
    Close_Editor(*app_, editor);
    EXPECT_EQ(pendingMessage(editor), "File Has Been Modified - Save?");
    answer(editor, XmDIALOG_HELP_BUTTON);  // Cancel: the window stays
    // Comparing addresses shows that it is the same editor that stayed, not one opened afresh
    // under the same path.
    ASSERT_EQ(Find_Editor(*app_, path), &editor);
    EXPECT_EQ(editor.pendingDialog, nullptr);

    Close_Editor(*app_, editor);
    answer(editor, XmDIALOG_OK_BUTTON);  // Yes: saved, then closed
    EXPECT_EQ(Find_Editor(*app_, path), nullptr);
    EXPECT_EQ(dir_->read("q.f"), std::string("C changed\n") + kSource);

    EditorWindow& next = open(path);
    insert(next, 0, "C dropped\n");
    // The window manager's close is Cancel: the question goes, the window
    // and its changes stay (it was ignored, and the question stayed up).
    Close_Editor(*app_, next);
    ASSERT_NE(next.pendingDialog, nullptr);
    // The request goes to the dialog shell, the message box's parent, because that is the window a
    // window manager closes.
    sendCloseRequest(XtParent(next.pendingDialog));
    pump(app_->appContext);
    EXPECT_EQ(next.pendingDialog, nullptr);
    ASSERT_EQ(Find_Editor(*app_, path), &next);
    EXPECT_NE(next.modified, 0);

    Close_Editor(*app_, next);
    answer(next, XmDIALOG_CANCEL_BUTTON);  // No: closed without saving
    EXPECT_EQ(Find_Editor(*app_, path), nullptr);
    // The file still holds the line saved by the earlier Yes, without "C dropped".
    EXPECT_EQ(dir_->read("q.f"), std::string("C changed\n") + kSource);
}

TEST_F(EditorTest, SaveAsOverExistingDeclinedKeepsTheEditorsFile) {
    const std::string own = dir_->write("own.f", kSource);
    dir_->write("other.f", "other\n");
    EditorWindow& editor = open(own);
    insert(editor, 0, "C mine\n");
    Save_Editor_As(*app_, editor, dir_->file("other.f"));
    EXPECT_EQ(pendingMessage(editor), "Filename Already Exists - Overwrite?");
    answer(editor, XmDIALOG_CANCEL_BUTTON);  // No
    // Declining must leave the editor bound to own.f. Had Save As already switched the path before
    // asking, this save would have landed in other.f.
    EXPECT_TRUE(Save_Editor(*app_, editor));
    EXPECT_EQ(dir_->read("other.f"), "other\n");
    EXPECT_EQ(dir_->read("own.f"), std::string("C mine\n") + kSource);
    EXPECT_EQ(editor.path, own);

    Save_Editor_As(*app_, editor, dir_->file("other.f"));
    // Nothing was typed since the save, so this also shows that Save As writes an unchanged text.
    answer(editor, XmDIALOG_OK_BUTTON);  // Yes
    EXPECT_EQ(dir_->read("other.f"), std::string("C mine\n") + kSource);
    EXPECT_EQ(title(editor.shell), "ZARN: Editor 1 - " + dir_->file("other.f"));
}

TEST_F(EditorTest, FileChangedOnDiskIsNotOverwrittenWithoutAsking) {
    const std::string path = dir_->write("shared.f", kSource);
    EditorWindow& editor = open(path);
    insert(editor, 0, "C mine\n");
    // Stands in for another program writing the file while it is open. The text differs in length
    // as well as content, 28 bytes against the 38 of kSource.
    dir_->write("shared.f", "C theirs, written meanwhile\n");
    answerDialogs({Press::Cancel});
    // Cancel makes the save fail as a whole: false is returned, the other text stays on disk and
    // the editor still counts as changed.
    EXPECT_FALSE(Save_Editor(*app_, editor));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("Changed On Disk"), std::string::npos);
    EXPECT_EQ(dir_->read("shared.f"), "C theirs, written meanwhile\n");
    EXPECT_EQ(status(editor)[0], '*');

    answerDialogs({Press::Ok});
    EXPECT_TRUE(Save_Editor(*app_, editor));
    EXPECT_EQ(dir_->read("shared.f"), std::string("C mine\n") + kSource);
    // The backup comes from the disk at the time of saving, not from the text the editor once
    // loaded, so the overwritten work can be recovered.
    EXPECT_EQ(dir_->read("shared.f.bak"), "C theirs, written meanwhile\n");
    // Once written, the editor knows the file again: no question.
    insert(editor, 0, "C more\n");
    EXPECT_TRUE(Save_Editor(*app_, editor));
}

// Covers the query made before a make, and the auto-save. Of the replies, Ok means there is
// nothing left to save, Third is the Cancel button and Cancel is Discard.
TEST_F(EditorTest, QuerySaveAndAutoSaveKeepBackups) {
    // A path with no open editor gives -1. It is compared as a number because it stands outside
    // the named answers used here.
    EXPECT_EQ(static_cast<int>(Query_Save_Editor(*app_, dir_->file("none.f"))), -1);
    const std::string asked = dir_->write("asked.f", kSource);
    EditorWindow& plain = open(asked);
    EXPECT_EQ(Query_Save_Editor(*app_, asked), Answer::Ok);  // nothing to save
    insert(plain, 0, "C plain\n");
    answerDialogs({Press::Help});
    EXPECT_EQ(Query_Save_Editor(*app_, asked), Answer::Third);  // Cancel: the make is given up
    EXPECT_EQ(shown_.back().text, "Do your want to save <" + asked + ">?");
    EXPECT_EQ(dir_->read("asked.f"), kSource);

    // Auto-save writes without asking and, even with Backup off, keeps the backup.
    const std::string automatic = dir_->write("auto.f", kSource);
    EditorWindow& editor = open(automatic, true, false);
    // Opening a file with Auto Save on is enough to start the timer.
    EXPECT_TRUE(Editor_Table(*app_).autoSaveArmed);
    insert(editor, 0, "C auto\n");
    // No reply is supplied for this call: with Auto Save on, the change is written straight away
    // and the result is Ok.
    EXPECT_EQ(Query_Save_Editor(*app_, automatic), Answer::Ok);
    EXPECT_EQ(dir_->read("auto.f"), std::string("C auto\n") + kSource);
    EXPECT_EQ(dir_->read("auto.f.bak"), kSource);

    insert(editor, 0, "C timer\n");
    // Calls the auto-save directly instead of waiting for the timer to fire.
    Auto_Save_Editors(*app_);
    // Both lines were inserted at position 0, so the later one stands first.
    EXPECT_EQ(dir_->read("auto.f"), std::string("C timer\nC auto\n") + kSource);
    EXPECT_EQ(dir_->read("asked.f"), kSource);  // Auto Save off there

    // Switching the last Auto Save off stops the timer.
    setToggle(editor.autoSaveItem, false);
    EXPECT_FALSE(Editor_Table(*app_).autoSaveArmed);
    answerDialogs({Press::Cancel});
    // This file still carries its unsaved "C plain" line, so the question comes up again.
    EXPECT_EQ(Query_Save_Editor(*app_, asked), Answer::Cancel);  // Discard
}

TEST_F(EditorTest, FindReplaceAndReplaceAll) {
    const std::string path = dir_->write("r.f", "x a x b x\n");
    EditorWindow& editor = open(path);
    FindReplace& find = editor.find;

    // Find mode: the replace half is off and the text never changes.
    menu(editor, 2, 0);
    ASSERT_NE(find.shell, nullptr);
    EXPECT_FALSE(sensitive(find.replaceField));
    EXPECT_FALSE(sensitive(find.replaceAllButton));
    screenshot(find.shell, "editor-find-replace");
    XmTextFieldSetString(find.findField, const_cast<char*>("b"));
    // Return in the Find field searches, as the Find button does.
    dispatchKey(find.findField, "Return");
    // In "x a x b x" the b is at offset 6, counted from 0.
    EXPECT_EQ(find.matchStart, 6);
    EXPECT_EQ(Text_Of(editor.text), "x a x b x\n");
    EXPECT_TRUE(sensitive(editor.againItem));
    EXPECT_TRUE(mapped(find.shell)) << "the dialog stays up for the next Find";

    // A pattern with no match shows the notice.
    XmTextFieldSetString(find.findField, const_cast<char*>("zz"));
    activate(find.findButton);
    EXPECT_EQ(pendingMessage(editor), "Search String Not Found");
    EXPECT_EQ(pendingTitle(editor), "ZARN: Not found");
    // The notice occupies pendingDialog, so it is dismissed before the next part of the test.
    answer(editor, XmDIALOG_OK_BUTTON);

    // Replace All with wrap from the middle: each x once, the xx never again.
    menu(editor, 2, 1);
    EXPECT_TRUE(sensitive(find.replaceAllButton));
    XmTextFieldSetString(find.findField, const_cast<char*>("x"));
    XmTextFieldSetString(find.replaceField, const_cast<char*>("xx"));
    // The query is on by default, as the query test relies on; left on, Replace All would stop at
    // the first match to ask.
    setToggle(find.queryToggle, false);
    setToggle(widgetAt(find.form, "*wrap"), true);
    // Offset 4 is the second x, so the one at offset 0 is reached only by wrapping. Each
    // replacement lengthens the text by one, so the run must keep its stopping point in step and
    // must not search the xx it has just written.
    XmTextSetInsertionPosition(editor.text, 4);
    activate(find.replaceAllButton);
    EXPECT_EQ(Text_Of(editor.text), "xx a xx b xx\n");
    // The run has to end by itself here, with no dialog left to finish it.
    EXPECT_FALSE(find.inProgress);

    // Undo takes a replacement back as one step.
    XmTextFieldSetString(find.findField, const_cast<char*>("a"));
    XmTextFieldSetString(find.replaceField, const_cast<char*>("A"));
    activate(find.replaceAllButton);
    EXPECT_EQ(Text_Of(editor.text), "xx A xx b xx\n");
    Undo_Editor(*app_, editor);
    EXPECT_EQ(Text_Of(editor.text), "xx a xx b xx\n");
}

// Replace All replaces every match in the text: Search Wrap, off by default,
// is a Find's option. A run from below the last match once said "Search
// String Not Found".
TEST_F(EditorTest, ReplaceAllFromBelowTheMatches) {
    const std::string path = dir_->write("below.f", "x a x b x\nend\n");
    EditorWindow& editor = open(path);
    FindReplace& find = editor.find;
    menu(editor, 2, 1);  // Search > Replace...
    // Checks the condition the test depends on: with wrap already on, the result would prove
    // nothing.
    ASSERT_FALSE(XmToggleButtonGetState(widgetAt(find.form, "*wrap")));
    setToggle(find.queryToggle, false);
    XmTextFieldSetString(find.findField, const_cast<char*>("x"));
    XmTextFieldSetString(find.replaceField, const_cast<char*>("y"));
    // Offset 12 is inside "end", past the last x at offset 8, so a plain forward search from here
    // would find nothing.
    XmTextSetInsertionPosition(editor.text, 12);
    activate(find.replaceAllButton);
    EXPECT_EQ(editor.pendingDialog, nullptr);
    EXPECT_EQ(Text_Of(editor.text), "y a y b y\nend\n");
    EXPECT_FALSE(find.inProgress);
}

// Find in replace mode only finds: with the query off it replaced the match at
// once, with the query on it asked; an empty Replace field deleted the word.
TEST_F(EditorTest, FindInReplaceModeNeverEdits) {
    const char* text = "      CALL SWEEP(NSTEP)\n      N = NSTEP\n";
    const std::string path = dir_->write("f.f", text);
    EditorWindow& editor = open(path);
    FindReplace& find = editor.find;
    menu(editor, 2, 1);  // Search > Replace...
    // The Replace field is left empty on purpose: an unwanted replacement would then delete the
    // word, which the text comparison catches.
    XmTextFieldSetString(find.findField, const_cast<char*>("NSTEP"));
    for (bool query : {false, true}) {
        SCOPED_TRACE(query ? "query on" : "query off");
        setToggle(find.queryToggle, query);
        XmTextSetInsertionPosition(editor.text, 0);
        activate(find.findButton);
        EXPECT_EQ(editor.pendingDialog, nullptr);
        EXPECT_EQ(Text_Of(editor.text), text);
        // The first line has six blanks, "CALL ", "SWEEP" and the parenthesis, 17 characters in
        // all, before NSTEP.
        EXPECT_EQ(find.matchStart, 17);
        XmTextPosition left = 0;
        XmTextPosition right = 0;
        ASSERT_TRUE(XmTextGetSelectionPosition(editor.text, &left, &right));
        EXPECT_EQ(left, 17);
        // The right end is exclusive: 17 plus the five letters of NSTEP.
        EXPECT_EQ(right, 22);
        menu(editor, 2, 2);  // Search Again: the next one, still unchanged
        // The second line starts at 24, and six blanks and "N = " come before its NSTEP: 24 + 6 +
        // 4 = 34.
        EXPECT_EQ(find.matchStart, 34);
        EXPECT_EQ(Text_Of(editor.text), text);
        // Asks for the dialog in replace mode again, so that the second pass starts as the first
        // one did.
        Show_Find_Replace_Dialog(*app_, editor, true);
        pump(app_->appContext);
    }
}

// Walks through the replies to a queried Replace All over four matches, at offsets 0, 5, 10 and
// 15. Yes changes the first, No leaves the second, and All takes the third and fourth.
TEST_F(EditorTest, ReplaceAllWithQuery) {
    const std::string path = dir_->write("q.f", "do i\ndo j\ndo k\ndo l\n");
    EditorWindow& editor = open(path);
    FindReplace& find = editor.find;
    Show_Find_Replace_Dialog(*app_, editor, true);
    pump(app_->appContext);
    XmTextFieldSetString(find.findField, const_cast<char*>("do"));
    XmTextFieldSetString(find.replaceField, const_cast<char*>("DO"));
    activate(find.replaceAllButton);
    // This question is a selection box, not a message box, so answer() cannot find its buttons.
    // The presses must come in order, since each one moves the run on to the next match.
    auto press = [&](unsigned char child) {
        ASSERT_NE(editor.pendingDialog, nullptr);
        activate(XmSelectionBoxGetChild(editor.pendingDialog, child));
    };
    ASSERT_NE(editor.pendingDialog, nullptr);
    screenshot(XtParent(editor.pendingDialog), "editor-replace-query");
    press(XmDIALOG_OK_BUTTON);      // Yes
    press(XmDIALOG_CANCEL_BUTTON);  // No: skips the second
    press(XmDIALOG_APPLY_BUTTON);   // All: the rest without asking
    EXPECT_EQ(editor.pendingDialog, nullptr);
    EXPECT_EQ(Text_Of(editor.text), "DO i\ndo j\nDO k\nDO l\n");
    // All does more than finish this run: it switches the query off for later ones too, and the
    // toggle has to show it.
    EXPECT_FALSE(find.queryOnReplace);
    EXPECT_FALSE(XmToggleButtonGetState(find.queryToggle));
    EXPECT_FALSE(find.inProgress);
}

TEST_F(EditorTest, GotoLineAndOffset) {
    const std::string path = dir_->write("g.f", "one\ntwo\nthree\n");
    EditorWindow& editor = open(path);
    menu(editor, 2, 3);  // Goto Line Number...: the prompt
    ASSERT_NE(editor.find.prompt, nullptr);
    XmTextSetString(XmSelectionBoxGetChild(editor.find.prompt, XmDIALOG_TEXT), const_cast<char*>("3"));
    activate(XmSelectionBoxGetChild(editor.find.prompt, XmDIALOG_OK_BUTTON));
    EXPECT_EQ(XmTextGetInsertionPosition(editor.text), 8);
    EXPECT_EQ(editor.line, 3);

    answerDialogs({Press::Ok, Press::Ok, Press::Ok, Press::Ok});
    for (const char* entry : {"0", "4", "x"}) Goto_Line(*app_, editor, entry);
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[0].text, "W3707\nInvalid Line Number");
    Goto_Offset(*app_, editor, "14");  // the length: accepted
    EXPECT_EQ(XmTextGetInsertionPosition(editor.text), 14);
    // The text is 14 characters long. An insertion position may stand after the last character, so
    // 14 is valid and 15 is the first that is not.
    Goto_Offset(*app_, editor, "15");
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_[3].text, "W3707\nInvalid File Offset");
    Goto_Line(*app_, editor, "");  // nothing

    EditorWindow& empty = open(dir_->write("e.f", ""));
    Goto_Line(*app_, empty, "1");
    EXPECT_EQ(XmTextGetInsertionPosition(empty.text), 0);
}

TEST_F(EditorTest, TabSizeAppliesOnlyOnApply) {
    EditorWindow& editor = open(dir_->write("t.f", "a\tb\n"));
    XmTextSetInsertionPosition(editor.text, 2);
    pump(app_->appContext);
    EXPECT_NE(status(editor).find("Char: 10"), std::string::npos);
    Show_Tab_Size_Dialog(*app_, editor);
    pump(app_->appContext);
    Widget scale = widgetAt(editor.tabShell, "*tab");
    XmScaleSetValue(scale, 4);
    // XmScaleSetValue moves the slider without running its callbacks, so the value-changed
    // callback is called by hand, as a drag would do.
    XmScaleCallbackStruct call{};
    call.reason = XmCR_VALUE_CHANGED;
    call.value = 4;
    XtCallCallbacks(scale, XmNvalueChangedCallback, &call);
    activate(widgetAt(editor.tabShell, "*Cancel"));
    // The slider's value must stay within the dialog until Apply; after Cancel the editor keeps
    // its 8.
    EXPECT_EQ(editor.tabSize, 8);
    Show_Tab_Size_Dialog(*app_, editor);
    // Uses the scale looked up before Cancel, so the dialog must keep its widgets between
    // showings.
    XtCallCallbacks(scale, XmNvalueChangedCallback, &call);
    activate(widgetAt(editor.tabShell, "*Apply"));
    EXPECT_EQ(editor.tabSize, 4);
    // The tab size does not change how the status line counts.
    EXPECT_NE(status(editor).find("Char: 10"), std::string::npos);
}

// Prints through a script that records how it was called. The arguments show how the command line
// was split, the copy shows what text the printer got, and the spool directory shows whether the
// temporary file was removed.
TEST_F(EditorTest, PrintsThroughTheCommandWithoutAShell) {
    // The stub printer writes each argument on a line and copies the file.
    const std::string stub = dir_->write("lpr-stub", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$STUB_OUT/args\"\n"
                                                     "for a in \"$@\"; do last=$a; done\ncp \"$last\" \"$STUB_OUT/copy\"\n");
    chmod(stub.c_str(), 0755);
    // The quote and the blanks in this name would break a command line passed through a shell, so
    // the test fails if the file name is ever handled that way.
    const std::string spool = dir_->file("it's a spool");
    std::filesystem::create_directory(spool);
    // Both variables go to the stub through the environment it inherits: TMPDIR decides where the
    // temporary file goes, STUB_OUT where the stub leaves its records.
    setenv("TMPDIR", spool.c_str(), 1);
    setenv("STUB_OUT", dir_->path().c_str(), 1);

    EditorWindow& first = open(dir_->write("p1.f", "      PRINT *, 'one'\n"));
    EditorWindow& second = open(dir_->write("p2.f", "      PRINT *, 'two'\n      END\n"));
    Show_Print_Dialog(*app_, first, "");
    pump(app_->appContext);
    EditorTable& table = Editor_Table(*app_);
    ASSERT_NE(table.printShell, nullptr);
    EXPECT_EQ(title(table.printShell), "ZARN: Printer selection");
    EXPECT_FALSE(sensitive(table.printSelectedButton));  // nothing selected
    Widget command = XmSelectionBoxGetChild(table.printBox, XmDIALOG_TEXT);
    EXPECT_EQ(Text_Of(command), "/usr/bin/lpr");
    screenshot(table.printShell, "editor-printer");

    // The window opened from the first editor prints the second's text.
    Show_Print_Dialog(*app_, second, "");
    // The command window is shared by the editors, so the text field fetched earlier still serves.
    // The extra words must reach the program as two separate arguments.
    XmTextSetString(command, const_cast<char*>((stub + " -P office").c_str()));
    activate(XmSelectionBoxGetChild(table.printBox, XmDIALOG_OK_BUTTON));
    const std::string args = dir_->read("args");
    // Cuts out the last line, which is the file name. The search starts at size - 2 to step over
    // the final newline, finds the one before it and takes what follows, so the name keeps its own
    // newline.
    const std::string temporary = args.substr(args.rfind("\n", args.size() - 2) + 1);
    EXPECT_EQ(args.substr(0, args.size() - temporary.size()), "-P\noffice\n");
    EXPECT_EQ(temporary.substr(0, spool.size() + 1), spool + "/");
    // A newline is added after the text, on top of the one it already ends with. The selection
    // below, which has none, comes out with one.
    EXPECT_EQ(dir_->read("copy"), "      PRINT *, 'two'\n      END\n\n");
    EXPECT_TRUE(std::filesystem::is_empty(spool));  // the temporary file is gone
    EXPECT_EQ(app_->printer, stub + " -P office");

    // The selection alone.
    XmTextSetSelection(first.text, 6, 11, CurrentTime);
    Show_Print_Dialog(*app_, first, "");
    EXPECT_TRUE(sensitive(table.printSelectedButton));
    activate(table.printSelectedButton);
    EXPECT_EQ(dir_->read("copy"), "PRINT\n");

    // A command that fails or is not there is reported.
    answerDialogs({Press::Ok, Press::Ok});
    // Two different failures: this program runs and returns code 1, which is a warning with the
    // code, while the next one cannot be started, which is an error with the system's reason.
    Print_Text(*app_, "x", "/bin/false");
    Print_Text(*app_, "x", dir_->file("no-such-printer"));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].text, "W3729\nCommand failed:\n\"/bin/false\" with code 1");
    EXPECT_EQ(shown_[1].text, "E2711\nDocument Printing Failed\n" + dir_->file("no-such-printer") + ": " +
                                  std::strerror(ENOENT));
    EXPECT_TRUE(std::filesystem::is_empty(spool));
    // The environment belongs to the whole test process, so TMPDIR must not go on naming this
    // test's directory.
    unsetenv("TMPDIR");
}

// Drives the file box with a directory, a name not yet there and a place that cannot be written. A
// refused name leaves the box in use for the next choice.
TEST_F(EditorTest, FileSelectionChecksWithoutTouchingTheDirectory) {
    const std::string path = dir_->write("f.f", kSource);
    EditorWindow& editor = open(path);
    Select_File(*app_, editor, EditorTable::FileAction::Open, "Load file - Editor 1");
    pump(app_->appContext);
    EditorTable& table = Editor_Table(*app_);
    ASSERT_NE(table.fileBox, nullptr);
    EXPECT_EQ(title(table.fileShell), "ZARN: Load file - Editor 1");
    const auto choose = [&](const std::string& name) {
        XmTextSetString(XmFileSelectionBoxGetChild(table.fileBox, XmDIALOG_TEXT), const_cast<char*>(name.c_str()));
        activate(XmFileSelectionBoxGetChild(table.fileBox, XmDIALOG_OK_BUTTON));
    };
    answerDialogs({Press::Ok});
    // The refusal leaves the editor as it was, and choose() is called again below without a new
    // Select_File.
    choose(dir_->path());  // a directory
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "W3707\nInvalid Filename");

    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_->path()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to make the two
        // listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    choose(dir_->file("later.f"));  // not there yet: accepted, not made
    EXPECT_EQ(listing(), before);
    // The editor takes on the new path, title and an empty text at once, although no file exists
    // yet.
    EXPECT_EQ(editor.path, dir_->file("later.f"));
    EXPECT_EQ(title(editor.shell), "ZARN: Editor 1 - " + dir_->file("later.f"));
    EXPECT_EQ(Text_Of(editor.text), "");

    // Save As into a directory that cannot be written is refused in the box.
    Select_File(*app_, editor, EditorTable::FileAction::SaveAs, "Save as - Editor 1");
    answerDialogs({Press::Ok});
    // No directory can be made under /proc, even by root, so the failure does not depend on who
    // runs the tests.
    choose("/proc/no-such/x.f");
    // The count includes the earlier warning: supplying new replies does not clear shown_.
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].text, "E2705\nError open for write file </proc/no-such/x.f>.");
}

// Starts with nothing copied, so Paste and Show Clipboard must be off, and a single Copy has to
// switch both on.
TEST_F(EditorTest, ClipboardWindowShowsWhatWasCopied) {
    EditorWindow& editor = open(dir_->write("c.f", "copy this\n"));
    EXPECT_FALSE(sensitive(editor.pasteItem));
    EXPECT_FALSE(sensitive(editor.showClipboardItem));
    // Selects offsets 0 to 4, the end exclusive, which is "copy". The time is that of the last
    // event processed, a real server time for the selection.
    XmTextSetSelection(editor.text, 0, 4, XtLastTimestampProcessed(XtDisplay(editor.text)));
    menu(editor, 1, 3);  // Copy
    EXPECT_TRUE(sensitive(editor.pasteItem));
    EXPECT_TRUE(sensitive(editor.showClipboardItem));
    menu(editor, 1, 6);  // Show Clipboard
    EditorTable& table = Editor_Table(*app_);
    ASSERT_NE(table.clipboardText, nullptr);
    EXPECT_EQ(Text_Of(table.clipboardText), "copy");
    // Offset 10 is the end of the text, after the newline, so the pasted word starts a line of its
    // own.
    XmTextSetInsertionPosition(editor.text, 10);
    menu(editor, 1, 4);  // Paste
    EXPECT_EQ(Text_Of(editor.text), "copy this\ncopy");
}

}  // namespace
}  // namespace zarn::xgui::test
