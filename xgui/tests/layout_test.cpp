// The sizes windows open at, measured on the real widgets: the file dialogs
// on every showing, the multiple file selection's rows, the project file
// table against its window's width, and the LOG and editor windows.
#include "xgui/tests/support/x_harness.h"

#include <Xbae/MatrixP.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/Text.h>

#include <functional>
#include <string>
#include <vector>

#include "xgui/editor/editor.h"
#include "xgui/editor/multisel.h"
#include "xgui/shell/log_window.h"
#include "xgui/shell/project_commands.h"

namespace zarn::xgui::test {
namespace {

using LayoutTest = XTest;

// The screen the windows must fit on.
constexpr Dimension kScreenWidth = 1024;
constexpr Dimension kScreenHeight = 768;

struct Size {
    Dimension width = 0;
    Dimension height = 0;
    bool operator==(const Size&) const = default;
};

Size sizeOf(Widget widget) {
    Size size;
    XtVaGetValues(widget, XmNwidth, &size.width, XmNheight, &size.height, nullptr);
    return size;
}

std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << "x" << size.height; }

int visibleItems(Widget list) {
    int count = 0;
    XtVaGetValues(list, XmNvisibleItemCount, &count, nullptr);
    return count;
}

// A file dialog as the user reaches it: how it is shown, the widget whose
// shell it is, its list of files and its Cancel.
struct FileDialogCase {
    const char* name;
    std::function<void(Application&)> show;
    std::function<Widget(Application&)> box;
    std::function<Widget(Widget box)> files;
    std::function<Widget(Widget box)> cancel;
};

Widget selectionList(Widget box) { return XmFileSelectionBoxGetChild(box, XmDIALOG_LIST); }
Widget selectionCancel(Widget box) { return XmFileSelectionBoxGetChild(box, XmDIALOG_CANCEL_BUTTON); }

FileDialogCase menuDialog(const char* name, const char* item, Widget ProjectDialogs::*slot) {
    return {name, [item](Application& app) { activate(widgetAt(app.topLevel, item)); },
            [slot](Application& app) { return app.projectDialogs.*slot; }, selectionList, selectionCancel};
}

// Every file dialog keeps one usable size however often it is shown: a
// dialog that was hidden shrank to the least its children need when shown
// again (294 pixels, its Files list a sliver). The folder holds a few
// files, so that the lists have something to lay out.
TEST_F(LayoutTest, FileDialogsKeepOneUsableSizeOnEveryShowing) {
    for (const char* name : {"model.xzp", "heat.f", "list.prj", "a-longer-source-name.f"})
        dir_->write(name, "      END\n");
    openApp();
    ASSERT_TRUE(Edit_File(*app_, dir_->file("heat.f")));
    const std::vector<FileDialogCase> cases = {
        menuDialog("open project", "*projectPullDown.open", &ProjectDialogs::open),
        menuDialog("import", "*projectPullDown.import", &ProjectDialogs::import),
        menuDialog("save project as", "*projectPullDown.saveas", &ProjectDialogs::saveAs),
        menuDialog("remove", "*projectPullDown.remove", &ProjectDialogs::remove),
        menuDialog("open a file to edit", "*filePullDown.open", &ProjectDialogs::loadToEdit),
        menuDialog("add a file", "*filePullRight.add", &ProjectDialogs::addSource),
        menuDialog("add an extra file", "*viewFile.rowcol.adde", &ProjectDialogs::addExtra),
        {"save the log", Save_Log, [](Application& app) { return app.logWindow.saveDialog; }, selectionList,
         selectionCancel},
        {"the editor's save as",
         [](Application& app) {
             Select_File(app, *Editor_Table(app).editors[0], EditorTable::FileAction::SaveAs, "Save as - Editor 1");
         },
         [](Application& app) { return Editor_Table(app).fileBox; }, selectionList, selectionCancel},
        {"add many files", [](Application& app) { activate(widgetAt(app.topLevel, "*filePullRight.addmany")); },
         [](Application& app) { return app.projectDialogs.addMany; },
         [](Widget form) { return multiSelectionOf(form)->fileList; },
         [](Widget form) { return multiSelectionOf(form)->cancelButton; }},
    };
    for (const FileDialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Size> shown;
        for (int showing = 1; showing <= 3; ++showing) {
            c.show(*app_);
            Widget box = c.box(*app_);
            ASSERT_NE(box, nullptr);
            Widget shell = XtParent(box);
            shown.push_back(sizeOf(shell));
            // The Files list keeps its rows and a width a name fits in.
            Widget files = c.files(box);
            EXPECT_GE(visibleItems(files), 8) << "showing " << showing;
            EXPECT_GE(sizeOf(XtParent(files)).width, 150) << "showing " << showing;
            if (showing == 2) screenshot(shell, std::string("file-dialog-") + c.name);
            activate(c.cancel(box));
        }
        EXPECT_GE(shown[0].width, 560);
        EXPECT_EQ(shown[1], shown[0]) << "the second showing";
        EXPECT_EQ(shown[2], shown[0]) << "the third showing";
        EXPECT_LE(shown[0].width, kScreenWidth);
        EXPECT_LE(shown[0].height, kScreenHeight);
    }
}

// Add many shows a screen of files to choose from, not four rows, in both
// lists; a folder of many sources scrolls, it does not grow the dialog.
TEST_F(LayoutTest, AddManyListsTenRowsAndMore) {
    for (int i = 0; i < 40; ++i) dir_->write("s" + std::to_string(i) + ".f", "      END\n");
    openApp();
    activate(widgetAt(app_->topLevel, "*filePullRight.addmany"));
    MultiSelection* dialog = multiSelectionOf(app_->projectDialogs.addMany);
    ASSERT_NE(dialog, nullptr);
    for (Widget list : {dialog->dirList, dialog->fileList}) {
        EXPECT_GE(visibleItems(list), 10) << XtName(list);
        EXPECT_LE(visibleItems(list), 14) << XtName(list);
    }
    EXPECT_LE(sizeOf(dialog->shell).height, kScreenHeight);
    screenshot(dialog->shell, "add-many");
    activate(dialog->cancelButton);
}

// Where a click at x in the first row lands: the column, or -1 past the cells.
int columnAt(Widget matrix, int x) {
    int y = 0;
    int left = 0;
    if (!XbaeMatrixRowColToXY(matrix, 0, 0, &left, &y)) return -2;
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = XtDisplay(matrix);
    event.xbutton.window = XtWindow(matrix);
    event.xbutton.x = x;
    event.xbutton.y = y + 3;
    int row = -1;
    int column = -1;
    if (!XbaeMatrixGetEventRowColumn(matrix, &event, &row, &column)) return -1;
    return column;
}

// The project file table spans its window at any width: the names take
// what the other columns leave, the Size column ends at the right edge,
// and nothing scrolls sideways. It stood 470 pixels wide in a window of 1300.
TEST_F(LayoutTest, TheFileTableSpansTheWindowAtEveryWidth) {
    std::vector<std::string> files;
    for (int i = 0; i < 30; ++i) files.push_back(dir_->write("source" + std::to_string(i) + ".f", "      END\n"));
    openApp();
    Widget matrix = widgetAt(app_->topLevel, "*mwFile");
    Add_Source_Files(*app_, {files[0], files[1]});
    pump(app_->appContext);
    auto* parts = reinterpret_cast<XbaeMatrixWidget>(matrix);
    // Wider, then with more rows than the window shows, then narrower.
    const std::pair<Size, bool> steps[] = {{{900, 560}, false}, {{1024, 768}, false}, {{1300, 600}, false},
                                           {{1300, 600}, true}, {{900, 560}, true}};
    int nameColumn = 0;
    Dimension previous = 0;
    for (const auto& [size, many] : steps) {
        SCOPED_TRACE(::testing::Message() << size << (many ? " with a scroll bar" : ""));
        if (many && XbaeMatrixNumRows(matrix) == 2)
            Add_Source_Files(*app_, std::vector<std::string>(files.begin() + 2, files.end()));
        XtVaSetValues(app_->topLevel, XmNwidth, size.width, XmNheight, size.height, nullptr);
        pump(app_->appContext);
        ASSERT_EQ(sizeOf(matrix).width, size.width) << "the matrix is attached to both sides";
        EXPECT_EQ(XtIsManaged(parts->matrix.vertical_sb), many ? True : False);
        EXPECT_FALSE(XtIsManaged(parts->matrix.horizontal_sb)) << "the cells are wider than the window";
        // Within a character of where the matrix ends (or its scroll bar
        // begins) lies the Size column, not empty space.
        Dimension shadow = 0;
        Dimension space = 0;
        XtVaGetValues(matrix, XmNshadowThickness, &shadow, XmNspace, &space, nullptr);
        const int edge = size.width - 2 * shadow - (many ? sizeOf(parts->matrix.vertical_sb).width + space : 0);
        EXPECT_EQ(columnAt(matrix, edge - 8), 2);
        EXPECT_EQ(columnAt(matrix, 10), 0);
        const int width = XbaeMatrixGetColumnWidth(matrix, 0);
        if (size.width > previous) {
            EXPECT_GT(width, nameColumn) << "the names take the room";
        }
        nameColumn = width;
        previous = size.width;
        if (size.width == 1024) screenshot(app_->topLevel, "main-window-1024x768");
    }
    // A width set as the view settings do keeps the table spanning it.
    Set_Column_Widths(matrix, "20,8,8");
    pump(app_->appContext);
    EXPECT_EQ(XbaeMatrixGetColumnWidth(matrix, 0), nameColumn);
    EXPECT_EQ(XbaeMatrixGetColumnWidth(matrix, 1), 8);
}

// The LOG shows a stage's longest usual line whole and a screenful of them;
// the editor a source line of 80 columns in the fixed font. Both fit on a
// 1024x768 screen.
TEST_F(LayoutTest, TextWindowsOpenAtAWorkingSize) {
    dir_->write("heat.f", "      PROGRAM HEAT\n      END\n");
    openApp();
    Show_Log_Window(*app_);
    pump(app_->appContext);
    ASSERT_TRUE(Edit_File(*app_, dir_->file("heat.f")));
    pump(app_->appContext);
    const struct {
        const char* name;
        Widget shell;
        Widget text;
        short columns;
        short rows;
    } cases[] = {
        {"log", app_->logWindow.shell, app_->logWindow.text, 100, 30},
        {"editor", Editor_Table(*app_).editors[0]->shell, Editor_Table(*app_).editors[0]->text, 80, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        short columns = 0;
        short rows = 0;
        XtVaGetValues(c.text, XmNcolumns, &columns, XmNrows, &rows, nullptr);
        EXPECT_GE(columns, c.columns);
        EXPECT_GE(rows, c.rows);
        const Size shell = sizeOf(c.shell);
        EXPECT_LE(shell.width, kScreenWidth);
        EXPECT_LE(shell.height, kScreenHeight - 60) << "room for a title bar and a panel";
        XRaiseWindow(XtDisplay(c.shell), XtWindow(c.shell));
        pump(app_->appContext);
        screenshot(c.shell, std::string("text-window-") + c.name);
    }
}



}  // namespace
}  // namespace zarn::xgui::test
