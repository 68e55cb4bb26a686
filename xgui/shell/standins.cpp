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
void Show_Profile_Browser(Application&) {}

// The profile database must at least be there to be chosen from.
bool Select_Profile(Application&, const std::string& expandedProfile) {
    const std::size_t at = expandedProfile.find("fun.std");
    if (at == std::string::npos) return false;
    return access(expandedProfile.substr(0, at + 7).c_str(), R_OK) == 0;
}

void Show_Options_Dialog(Application&) {}
void Read_View_Settings(Application&, const std::string&) {}
void Write_View_Settings(Application&, const std::string&) {}

}  // namespace zarn::xgui
