// List panes: Xbae matrices whose rows are walked by keyboard and pointer.
#include <X11/IntrinsicP.h>
#include <Xbae/Matrix.h>
#include <Xbae/MatrixP.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "xgui/shell/application.h"
#include "xgui/shell/windows.h"

namespace zarn::xgui {
namespace {

void freePane(Widget, XtPointer clientData, XtPointer) {
    delete static_cast<ListPane*>(clientData);
}

// What a letter of the translations does: U up, D down, P to the pointer's
// row, S toggles the current row's selection; any other letter nothing.
void movePane(ListPane& pane, char letter, int pointerRow) {
    const int rows = XbaeMatrixNumRows(pane.matrix);
    switch (letter) {
        case 'U':
            if (pane.currentRow > 0) pane.newRow = pane.currentRow - 1;
            break;
        case 'D':
            if (pane.currentRow < rows - 1) pane.newRow = pane.currentRow + 1;
            break;
        case 'P':
            pane.newRow = pointerRow;
            break;
        case 'S':
            if (pane.currentRow >= 0 && pane.currentRow < rows) {
                if (XbaeMatrixIsRowSelected(pane.matrix, pane.currentRow))
                    XbaeMatrixDeselectRow(pane.matrix, pane.currentRow);
                else
                    XbaeMatrixSelectRow(pane.matrix, pane.currentRow);
            }
            return;
        default:
            return;
    }
    if (pane.newRow == pane.currentRow || pane.newRow < 0 || pane.newRow >= rows) return;
    if (pane.currentRow >= 0 && pane.currentRow < rows) XbaeMatrixUnhighlightRow(pane.matrix, pane.currentRow);
    XbaeMatrixHighlightRow(pane.matrix, pane.newRow);
    pane.currentRow = pane.newRow;
}

Widget clipOf(Widget matrix) {
    return reinterpret_cast<XbaeMatrixWidget>(matrix)->matrix.center_clip;
}

// The matrix's select-cell callback: SelectCell(<letter>) of the translations
// on the matrix, which knows the cell under the pointer. A click also gives
// the list the keyboard focus (its cell window, where the keys act), as a
// click in any other list does; our translation replaces the matrix's own
// press action, which would have done it.
void Matrix_Select_Cell(Widget matrix, XtPointer clientData, XtPointer callData) {
    const auto* call = static_cast<XbaeMatrixSelectCellCallbackStruct*>(callData);
    if (call->num_params < 1 || call->params[0] == nullptr) return;
    if (call->event != nullptr && call->event->type == ButtonPress)
        if (Widget clip = clipOf(matrix)) (void)XmProcessTraversal(clip, XmTRAVERSE_CURRENT);
    movePane(*static_cast<ListPane*>(clientData), call->params[0][0], call->row);
}

// The action of the keys: the matrix's own SelectCell finds no cell for a key
// unless the pointer happens to rest on one, and the keys need none. A key
// that moves the highlight then tells the matrix's other select-cell
// callbacks, as a click on the new row does, so that a pane that chains
// others (the module view) follows the keys too. The space bar only marks
// a row and tells no one.
void paneKeyAction(Widget widget, XEvent* event, String* params, Cardinal* paramCount) {
    if (*paramCount < 1 || params[0] == nullptr) return;
    for (Widget w = widget; w != nullptr; w = XtParent(w)) {
        if (!XtIsSubclass(w, xbaeMatrixWidgetClass)) continue;
        ListPane* pane = paneOf(w);
        if (pane == nullptr) return;
        const int before = pane->currentRow;
        movePane(*pane, params[0][0], pane->currentRow);
        if (pane->currentRow == before) return;
        // As the pointer's SelectCell(P) on the row now current: our own
        // callback finds the row current already and leaves it.
        String pointer = const_cast<String>("P");
        XbaeMatrixSelectCellCallbackStruct call{};
        call.reason = XbaeSelectCellReason;
        call.event = event;
        call.row = pane->currentRow;
        call.column = 0;
        call.params = &pointer;
        call.num_params = 1;
        XtCallCallbacks(w, XmNselectCellCallback, &call);
        return;
    }
}

// A button release the server sent on the matrix goes on to its clip window,
// where the cells are, so that a press and its release meet there.
void Forward_Button_Release(Widget matrix, XtPointer, XEvent* event, Boolean*) {
    if (event->type != ButtonRelease || event->xany.send_event) return;
    Widget clip = clipOf(matrix);
    if (clip == nullptr || !XtIsRealized(clip)) return;
    XEvent copy = *event;
    copy.xbutton.window = XtWindow(clip);
    XSendEvent(XtDisplay(matrix), XtWindow(clip), False, ButtonReleaseMask, &copy);
}

// The matrix sets its own translations when it is made, over those of the
// resource file: the file's are laid over them here, for the matrix (the
// pointer) and its cell window (the keys, which go where the focus is).
void applyFileTranslations(Widget widget) {
    std::vector<XrmQuark> names;
    std::vector<XrmQuark> classes;
    for (Widget w = widget; w != nullptr; w = XtParent(w)) {
        names.push_back(XrmStringToQuark(XtName(w)));
        if (XtParent(w) == nullptr) {
            String appName = nullptr;
            String appClass = nullptr;
            XtGetApplicationNameAndClass(XtDisplay(w), &appName, &appClass);
            classes.push_back(XrmStringToQuark(appClass));
        } else {
            classes.push_back(XrmStringToQuark(XtClass(w)->core_class.class_name));
        }
    }
    std::reverse(names.begin(), names.end());
    std::reverse(classes.begin(), classes.end());
    names.push_back(XrmStringToQuark(XtNtranslations));
    classes.push_back(XrmStringToQuark(XtCTranslations));
    names.push_back(NULLQUARK);
    classes.push_back(NULLQUARK);
    XrmRepresentation type = NULLQUARK;
    XrmValue value{};
    if (!XrmQGetResource(XtDatabase(XtDisplay(widget)), names.data(), classes.data(), &type, &value)) return;
    if (value.addr == nullptr) return;
    XtOverrideTranslations(widget, XtParseTranslationTable(static_cast<const char*>(value.addr)));
}

// The fewest characters the filling column keeps, in a window too narrow
// for it: a name is still recognisable and the others stay in view.
constexpr int kFillingColumnLeast = 12;

// Gives the first column the matrix's width beyond the other columns. The
// matrix fills its width (XmNfill), so its cell window is as wide as the
// cells may be; a column's pixels are its characters times the font's
// width and a margin, which the first column's own place tells.
void fitFirstColumn(Widget matrix) {
    auto* widget = reinterpret_cast<XbaeMatrixWidget>(matrix);
    const int columns = XbaeMatrixNumColumns(matrix);
    Widget clip = clipOf(matrix);
    const int charWidth = widget->matrix.cell_font.width;
    if (columns < 2 || clip == nullptr || charWidth <= 0 || widget->matrix.column_positions == nullptr) return;
    Dimension clipWidth = 0;
    XtVaGetValues(clip, XmNwidth, &clipWidth, nullptr);
    const int first = XbaeMatrixGetColumnWidth(matrix, 0);
    const int margin = widget->matrix.column_positions[1] - first * charWidth;
    const int last = XbaeMatrixGetColumnWidth(matrix, columns - 1);
    const int cells = widget->matrix.column_positions[columns - 1] + last * charWidth + margin;
    // Rounded down, also when the cells are too wide: a column a pixel too
    // wide brings the horizontal scroll bar.
    const int spare = static_cast<int>(clipWidth) - cells;
    const int change = spare >= 0 ? spare / charWidth : -((-spare + charWidth - 1) / charWidth);
    const int wanted = std::max(kFillingColumnLeast, first + change);
    if (wanted != first) XbaeMatrixSetColumnWidth(matrix, 0, wanted);
}

// The cell window's size changes with the matrix and when a scroll bar
// comes or goes; it is known only once the window is there.
void onCellWindowChange(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    if (event->type == ConfigureNotify || event->type == MapNotify) fitFirstColumn(static_cast<Widget>(clientData));
}

}  // namespace

Widget Create_Matrix(Application& app, const char* name, Widget parent) {
    XtActionsRec action = {const_cast<char*>("SelectRow"), paneKeyAction};
    XtAppAddActions(app.appContext, &action, 1);
    Widget matrix = XtVaCreateManagedWidget(name, xbaeMatrixWidgetClass, parent, nullptr);
    auto pane = std::make_unique<ListPane>();
    pane->matrix = matrix;
    XtAddCallback(matrix, XmNselectCellCallback, Matrix_Select_Cell, pane.get());
    XtAddCallback(matrix, XmNdestroyCallback, freePane, pane.get());
    XtAddEventHandler(matrix, ButtonReleaseMask, False, Forward_Button_Release, nullptr);
    applyFileTranslations(matrix);
    if (Widget clip = clipOf(matrix)) {
        XtVaSetValues(clip, XmNtraversalOn, True, nullptr);
        applyFileTranslations(clip);
    }
    pane.release();
    return matrix;
}

ListPane* paneOf(Widget matrix) {
    XtCallbackList list = nullptr;
    XtVaGetValues(matrix, XmNselectCellCallback, &list, nullptr);
    for (; list != nullptr && list->callback != nullptr; ++list)
        if (list->callback == Matrix_Select_Cell) return static_cast<ListPane*>(list->closure);
    return nullptr;
}

int Get_Selected_Row(Application& app, Widget matrix, const std::string& listName) {
    // The cells' own records, read in place: the highlightedCells resource
    // would hand out a copy of the whole table for one column's look.
    XbaeMatrixPerCellRec** cells = reinterpret_cast<XbaeMatrixWidget>(matrix)->matrix.per_cell;
    if (cells == nullptr) {
        (void)Show_Message(app, Msg::SelectFirst, listName.c_str());
        return -1;
    }
    const int rows = XbaeMatrixNumRows(matrix);
    const int columns = XbaeMatrixNumColumns(matrix);
    for (int row = 0; columns > 0 && row < rows; ++row)
        if (cells[row] != nullptr && (cells[row][0].highlighted & 0x0F) != 0) return row;
    return -1;
}

void Set_Column_Widths(Widget matrix, const std::string& text) {
    if (matrix == nullptr || text.empty()) return;
    XtVaSetValues(matrix, XtVaTypedArg, XmNcolumnWidths, XmRString, text.c_str(), static_cast<int>(text.size() + 1),
                  nullptr);
    if (const ListPane* pane = paneOf(matrix); pane != nullptr && pane->firstColumnFills && XtIsRealized(matrix))
        fitFirstColumn(matrix);
}

void Fill_First_Column(Widget matrix) {
    ListPane* pane = paneOf(matrix);
    if (pane == nullptr || pane->firstColumnFills) return;
    pane->firstColumnFills = true;
    XtVaSetValues(matrix, XmNfill, True, nullptr);
    if (Widget clip = clipOf(matrix)) XtAddEventHandler(clip, StructureNotifyMask, False, onCellWindowChange, matrix);
    if (XtIsRealized(matrix)) fitFirstColumn(matrix);
}

std::string Get_Column_Widths(Widget matrix) {
    std::string out;
    if (matrix == nullptr) return out;
    const int columns = XbaeMatrixNumColumns(matrix);
    for (int column = 0; column < columns; ++column) {
        out += std::to_string(XbaeMatrixGetColumnWidth(matrix, column));
        out += column + 1 < columns ? ',' : ' ';
    }
    return out;
}

}  // namespace zarn::xgui
