// Clicks on the list panes of the browsers, through the matrix's own
// callbacks and translations.
#include "xgui/tests/support/panes.h"

#include <Xbae/Matrix.h>

#include "xgui/shell/windows.h"
#include "xgui/tests/support/x_harness.h"

namespace zarn::xgui::test {

std::string cellText(Widget matrix, int row, int column) {
    const char* text = XbaeMatrixGetCell(matrix, row, column);
    return text ? text : "";
}

void clickColumnLabel(Widget matrix, int column) {
    XbaeMatrixLabelActivateCallbackStruct call{};
    call.reason = XbaeLabelActivateReason;
    call.column = column;
    call.row = -1;
    XtCallCallbacks(matrix, XmNlabelActivateCallback, &call);
    pump(XtWidgetToApplicationContext(matrix));
}

void clickMatrixRow(Application& app, Widget matrix, int row) {
    int x = 0;
    int y = 0;
    ASSERT_TRUE(XbaeMatrixRowColToXY(matrix, row, 0, &x, &y));
    // The place is within the cells' window, which lies below the labels.
    Position left = 0;
    Position top = 0;
    XtVaGetValues(XtNameToWidget(matrix, "clip"), XmNx, &left, XmNy, &top, nullptr);
    dispatchButton(matrix, 1, x + left + 2, y + top + 2, true);
    dispatchButton(matrix, 1, x + left + 2, y + top + 2, false);
    ASSERT_EQ(Get_Selected_Row(app, matrix, "row"), row);
}

}  // namespace zarn::xgui::test
