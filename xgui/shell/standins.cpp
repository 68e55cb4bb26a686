// Stand-ins for the windows and layers that later work brings: enough for the
// main window to open, show its menus and quit.
#include "xgui/shell/standins.h"

#include <unistd.h>
#include <Xm/Form.h>

#include "xgui/shell/application.h"

namespace zarn::xgui {


void Read_Database(Application& app, const std::vector<std::string>& arguments) {
    app.standIns.loadArguments = arguments;
    app.standIns.programLoaded = true;
}
void Unload_Database(Application& app) { app.standIns.programLoaded = false; }
bool Is_Program_Loaded(Application& app) { return app.standIns.programLoaded; }
Widget Create_Summary_Panel(Application&, Widget parent) {
    return XtVaCreateWidget("summaryPanel", xmFormWidgetClass, parent, nullptr);
}
void Create_Module_Panes(Application&, Widget) {}
void Show_Call_Tree(Application&) {}


void Read_View_Settings(Application&, const std::string&) {}
void Write_View_Settings(Application&, const std::string&) {}

}  // namespace zarn::xgui
