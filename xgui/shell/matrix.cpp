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
