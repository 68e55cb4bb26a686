// Stand-ins for the windows and layers that later work brings: enough for the
// main window to open, show its menus and quit.
#include "xgui/shell/standins.h"

#include <unistd.h>
#include <Xm/Form.h>

#include "xgui/shell/application.h"

namespace zarn::xgui {


void Show_Call_Tree(Application&) {}


void Read_Graph_Settings(Application&, const std::string&) {}
void Write_Graph_Settings(Application&, const std::string&) {}
void Rebuild_Call_Tree(Application&) {}

}  // namespace zarn::xgui
