// The project commands of the GUI: the project file's new, open, import,
// save, save as, remove and close, the file commands of the project menu and
// the work area, the source switch between the sources and their pragma
// copies, and the project's title and time.
#pragma once

#include <X11/Intrinsic.h>

#include <ctime>
#include <string>
#include <vector>

namespace zarn::xgui {

class Application;

// The project file's dialogs, made on first use and kept.
struct ProjectDialogs {
    Widget open = nullptr;
    Widget import = nullptr;
    Widget saveAs = nullptr;
    Widget remove = nullptr;
    Widget loadToEdit = nullptr;
    Widget addSource = nullptr;
    Widget addExtra = nullptr;
    Widget addMany = nullptr;  // the form of the multiple file selection
    Widget sourceSwitch = nullptr;  // the option menu "switch"
    Widget pragmaEntry = nullptr;   // its With pragmas entry
};

// False, after message 5, when there is no project file of that name (one
// removed since it entered the history): nothing changes but the history,
// which it leaves.
bool Open_Project(Application& app, const std::string& path);
// False, and nothing closed, when the user cancels the save question.
bool Close_Project(Application& app);
void Save_Project(Application& app);
void Save_Project_Command(Application& app);
void Save_Project_As(Application& app);
// Saves the project under the chosen name; false, after a message, when the
// name is refused or the file cannot be written: the project then keeps the
// name it had.
bool Save_Project_As_Chosen(Application& app, const std::string& chosen);
void New_Project(Application& app);
void Import_Project_List(Application& app, const std::string& path);
// Saves a modified project, asking first (Save, Discard, Cancel) unless
// forced; a project without a file is asked for one. False when the user
// cancelled or the save failed: the caller then stops, so nothing is lost.
bool Ask_Save_Project(Application& app, bool forced);
void Confirm_Remove_Project(Application& app, const std::string& chosen);
// Removes the work directory's pipeline files (Remove_Work_Directory, the
// Makefile named `makefileName`) and then the project file; the user's own
// files in the work directory stay. With `closeFirst` (the project open) the
// project closes once nothing can refuse the removal: a removal refused
// (a run holds the project) leaves it open.
void Remove_Project_Files(Application& app, const std::string& path, const std::string& makefileName,
                          bool closeFirst = false);

// The project menu's items by widget name.
void Project_Command(Application& app, const std::string& item);
// The file menu's open: a file to edit.
void Open_File_To_Edit(Application& app);

void Add_Source_File_Dialog(Application& app);
void Add_Extra_File_Dialog(Application& app);
void Add_Many_Files_Dialog(Application& app);
void Add_Source_File(Application& app, const std::string& name);
void Add_Extra_File(Application& app, const std::string& name);
void Add_Source_Files(Application& app, const std::vector<std::string>& names);
void Edit_Selected_File(Application& app);
void Delete_Selected_File(Application& app);
void Fill_File_List(Application& app);

Widget Create_Source_Switch(Application& app, Widget parent);
void Enable_Pragma_Source(Application& app, bool on);
void Select_Source_Variant(Application& app, int variant);
void Switch_Source_Variant(Application& app, int variant);

void Set_Project_Title(Application& app, const std::string& title);
void Set_Project_Time(Application& app, const std::string& time);
void Stamp_Project_Time(Application& app);
// The time becomes `when` as the same text.
void Stamp_Project_Time(Application& app, std::time_t when);

}  // namespace zarn::xgui
