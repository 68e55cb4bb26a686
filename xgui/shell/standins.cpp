// Stand-ins for the windows and layers that later work brings: enough for the
// main window to open, show its menus and quit.
#include "xgui/shell/standins.h"

#include <unistd.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>

#include "xgui/shell/application.h"

namespace zarn::xgui {

void Create_Work_Area(Application&, Widget parent) {
    Widget form = XtVaCreateWidget("workform", xmFormWidgetClass, parent, nullptr);
    XtVaCreateManagedWidget("workLabel", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                            XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(form);
}

void Create_View_Menu(Application&, Widget menuBar) {
    Widget pulldown = XmCreatePulldownMenu(menuBar, const_cast<char*>("viewPullDown"), nullptr, 0);
    XtVaCreateManagedWidget("view", xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, pulldown, nullptr);
}

void Show_Info_Bar(Application&) {}
void Show_Stage_Name(Application&, int) {}
void Show_Ready(Application&, bool) {}

void Make_Project(Application&) {}
bool Connect_Daemon(Application&, const std::string&, const std::string&) { return true; }
int Count_Processes(Application&) { return 0; }
void Kill_All_Processes(Application&) {}

void Open_Project(Application& app, const std::string& path) {
    app.project.file = path;
    Update_Title(app);
}
void Close_Project(Application&) {}
void Ask_Save_Project(Application&, bool) {}
void Project_Command(Application&, const std::string&) {}
void Open_File_To_Edit(Application&) {}

// The profile database must at least be there to be chosen from.
bool Select_Profile(Application&, const std::string& expandedProfile) {
    const std::size_t at = expandedProfile.find("fun.std");
    if (at == std::string::npos) return false;
    return access(expandedProfile.substr(0, at + 7).c_str(), R_OK) == 0;
}

void Show_Options_Dialog(Application&) {}
void Show_Log_Config(Application&) {}
void Read_View_Settings(Application&, const std::string&) {}
void Write_View_Settings(Application&, const std::string&) {}
void Read_Log_Settings(Application&, const std::string&) {}
void Write_Log_Settings(Application&, const std::string&) {}

}  // namespace zarn::xgui
