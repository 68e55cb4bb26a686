// Driving the browsers' list panes in tests: a cell's text, a click on a
// column label and a click on a row, each followed by the event loop.
#pragma once

// GoogleTest before X: X defines None as a macro.
#include <gtest/gtest.h>
#include <X11/Intrinsic.h>

#include <string>

namespace zarn::xgui {
class Application;
}

namespace zarn::xgui::test {

std::string cellText(Widget matrix, int row, int column);
// As a click on the column's label does: the pane sorts by it.
void clickColumnLabel(Widget matrix, int column);
// A real button press and release on the row's first cell; fails the test
// unless the row is then the selected one.
void clickMatrixRow(Application& app, Widget matrix, int row);

}  // namespace zarn::xgui::test
