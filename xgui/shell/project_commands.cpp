// The project commands: the project file and its dialogs, the file commands,
// the source switch, and the project's title and time.
#include "xgui/shell/project_commands.h"

#include <Xbae/Matrix.h>
#include <Xm/FileSB.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>

#include "core/resolution.h"
#include "xgui/core/project.h"
#include "xgui/core/switches.h"
#include "xgui/core/window_title.h"
#include "xgui/editor/editor.h"
#include "xgui/editor/multisel.h"
#include "xgui/help/context_help.h"
#include "xgui/run/work_files.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui {
namespace {

// A busy bracket that always closes.
class Busy {
public:
    explicit Busy(Application& app) : app_(app) { Set_Busy_Cursor(app_, true); }
    ~Busy() { Set_Busy_Cursor(app_, false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Application& app_;
};

void showActivity(Application& app, int name) {
    Show_Stage_Name(app, name);
    Flush_Display(app);
}

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool inProject(const ProjectState& project, const std::string& name) {
    const auto has = [&name](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    return has(project.variants[0].files) || has(project.extraFiles);
}

void resetStageLevels(ProjectState& project) {
    project.variants[0].readyLevel = 0;
    project.variants[1].readyLevel = 0;
}

Widget workWidget(Application& app, const char* path) { return XtNameToWidget(app.topLevel, path); }

void setFieldText(Widget field, const std::string& text) {
    if (field == nullptr) return;
    if (XmIsTextField(field))
        XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
    else if (XmIsText(field))
        XmTextSetString(field, const_cast<char*>(text.c_str()));
}

std::string selectedFile(XtPointer callData) {
    auto* call = static_cast<XmFileSelectionBoxCallbackStruct*>(callData);
    return call == nullptr ? std::string() : textOf(call->value);
}

// A file selection dialog: full application modal, Cancel hides it, Help
// gives its context help; OK hands the chosen name to `chosen`. Its size
// is the resource file's, kept on every showing (see XZarn).
Widget fileDialog(Application& app, const char* name, const char* pattern, const char* what,
                  std::function<void(Widget dialog, const std::string& file)> chosen) {
    const XmText patternText(pattern);
    const XmText titleText(Window_Title(what));
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNautoUnmanage, False); ++n;
    XtSetArg(args[n], XmNpattern, static_cast<XmString>(patternText)); ++n;
    XtSetArg(args[n], XmNdialogTitle, static_cast<XmString>(titleText)); ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); ++n;
    Widget dialog = XmCreateFileSelectionDialog(app.topLevel, const_cast<char*>(name), args, n);
    Add_Action(app, dialog, XmNcancelCallback, [dialog](XtPointer) { XtUnmanageChild(dialog); });
    Add_Action(app, dialog, XmNhelpCallback, [&app, dialog](XtPointer) { Show_Widget_Help(app, dialog); });
    Add_Action(app, dialog, XmNokCallback, [dialog, chosen = std::move(chosen)](XtPointer callData) {
        chosen(dialog, selectedFile(callData));
    });
    return dialog;
}

void setFlag(Widget, XtPointer clientData, XtPointer) { *static_cast<bool*>(clientData) = true; }

// Sets `flag` when the window manager closes the dialog's shell, instead of
// only hiding it while its caller waits on.
void onWindowClose(Widget shell, bool& flag) {
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Add_Delete_Window_Handler(shell, setFlag, &flag);
}

void showDialog(Widget dialog) {
    XmFileSelectionDoSearch(dialog, nullptr);
    XtManageChild(dialog);
}

// Shows the kept dialog of `slot`, making it on first use; OK hides it and
// hands the chosen name to `then`.
void chooseThen(Application& app, Widget& slot, const char* name, const char* pattern, const char* title,
                std::function<void(const std::string& file)> then) {
    if (slot == nullptr)
        slot = fileDialog(app, name, pattern, title, [then = std::move(then)](Widget dialog, const std::string& file) {
            XtUnmanageChild(dialog);
            then(file);
        });
    showDialog(slot);
}

// Sets the six controls that change files or start the pragma action.
void setFileControls(Application& app, bool sensitive) {
    for (const char* path : {"*makePullDown.pragma", "*viewFile.rowcol.add", "*viewFile.rowcol.delete",
                             "*filePullRight.add", "*filePullRight.addmany", "*filePullRight.delete"})
        if (Widget control = workWidget(app, path)) XtSetSensitive(control, sensitive ? True : False);
}

// Checks a variant of a project being opened against its database
// directory by the rule a build resumes by (Opened_Variant): it reads as
// built, and its model is loaded, exactly when that database holds a
// finished analysis of these very sources, whoever built it.
void checkVariant(Application& app, int index) {
    ProjectState& project = app.project;
    project.current = index;
    Set_Database_Directory(app);
    SourceVariant& variant = project.variants[index];
    const OpenedVariant found = Opened_Variant(project.settings.databaseDir, variant);
    variant.wasCompiled = found.built;
    variant.readyLevel = found.readyLevel;
}

void loadModelIfBuilt(Application& app) {
    if (app.project.variant().wasCompiled) Read_Database(app, Model_Load_Arguments(app));
}

// Asks for the file of a project that has none, in a dialog of its own with
// a loop of its own (the stage output keeps flowing meanwhile), with a line
// saying why it is asked. True when the project was saved under the name
// chosen; Cancel, or a close by the window manager, gives false. A name that
// is refused or cannot be written is said so and the dialog stays.
bool chooseProjectFile(Application& app, bool forBuild) {
    bool done = false;
    bool saved = false;
    Widget dialog = fileDialog(app, "SaveProject", "*.xzp", "Save project",
                               [&app, &done, &saved](Widget, const std::string& file) {
                                   if (!Save_Project_As_Chosen(app, file)) return;
                                   saved = true;
                                   done = true;
                               });
    Add_Action(app, dialog, XmNcancelCallback, [&done](XtPointer) { done = true; });
    const XmText why(forBuild ? "This project has no file yet: a build keeps its work beside the project file.\n"
                                "Name the project file (<name>.xzp) to save the project and go on."
                              : "This project has no file yet: name the project file (<name>.xzp) to save it.");
    XtVaCreateManagedWidget("why", xmLabelWidgetClass, dialog, XmNlabelString, static_cast<XmString>(why),
                            XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    onWindowClose(XtParent(dialog), done);
    showDialog(dialog);
    if (app.dialogHook) app.dialogHook(dialog);
    while (!done) XtAppProcessEvent(app.appContext, XtIMAll);
    XtDestroyWidget(XtParent(dialog));
    Flush_Display(app);
    return saved;
}

}  // namespace

// ---- the project file --------------------------------------------------

namespace {
void showBuildTime(Application& app);
}  // namespace

bool Open_Project(Application& app, const std::string& path) {
    if (!projectFileExists(path)) {
        Show_Unreadable_File(app, path);
        app.history.remove(path);
        Update_History_Menu(app);
        return false;
    }
    // A project steers runs and is written back: one that is not the user's
    // own regular file (a link, a pipe, a device, another account's) is not
    // opened, and the project open now stays open.
    if (app.ini.Load_Ini_File(path) == nullptr) {
        if (const TrustedFile* refusal = app.ini.Refusal_Of(path)) {
            (void)Show_Message(app, Msg::ProjectRefused, path.c_str(), refusal->why().c_str());
            // Tried afresh next time, once the user has seen to it.
            app.ini.Free_Ini_File(path);
            return false;
        }
    }
    showActivity(app, kLoadingProject);
    const Busy busy(app);
    if (!Close_Project(app)) return false;
    ProjectState& project = app.project;
    project.modified = false;
    project.file = path;

    ProjectFileContents contents = readProjectFile(app.ini, path);
    project.skipDava = contents.skipDava;
    Set_Project_Title(app, contents.title);
    Set_Project_Time(app, contents.time);

    for (const std::string& file : contents.extraFiles)
        if (!readable(file)) Show_Unreadable_File(app, file);
    project.extraFiles = std::move(contents.extraFiles);
    for (const std::string& file : contents.variants[0].files)
        if (!readable(file)) Show_Unreadable_File(app, file);
    if (contents.variants[0].files.empty()) (void)Show_Message(app, Msg::ProjectWithoutFiles, "");

    project.pragmaReady = contents.pragmaReady;
    if (project.pragmaReady) {
        for (const std::string& file : contents.variants[1].files)
            if (!readable(file)) project.pragmaReady = false;
        if (contents.variants[1].files.empty()) {
            project.pragmaReady = false;
            (void)Show_Message(app, Msg::ProjectWithoutFiles, " with pragma");
        }
    }

    Read_Settings(app, path, project.settings);
    // The project panel shows what the next run of this project will use.
    Show_Project_Settings(app);
    for (int index = 0; index < 2; ++index) project.variants[index] = std::move(contents.variants[index]);

    checkVariant(app, 0);
    if (project.pragmaReady) {
        checkVariant(app, 1);
        project.current = contents.pragmaActive;
    } else {
        project.current = 0;
    }
    Set_Database_Directory(app);
    // "Built:" is when the database was completed, whoever completed it:
    // the driver may have finished a build this program began.
    showBuildTime(app);
    Read_View_Settings(app, path);
    loadModelIfBuilt(app);

    Enable_Pragma_Source(app, project.pragmaReady);
    Select_Source_Variant(app, project.current);
    Update_Title(app);
    Fill_File_List(app);
    Fill_Options_Dialog(app);
    return true;
}

void Save_Project(Application& app) {
    ProjectState& project = app.project;
    if (project.file.empty()) {
        (void)Show_Message(app, Msg::NoProjectFileName);
        return;
    }
    showActivity(app, kSavingProject);
    const Busy busy(app);
    storeProject(app.ini, project.file, project);
    // A project file that cannot be written is said so, and the project stays
    // modified: the user's changes exist nowhere else.
    if (std::string reason; !app.ini.Write_Ini_File(project.file, &reason)) {
        (void)Show_Message_Because(app, reason, Msg::FileError, "saving", project.file.c_str());
        return;
    }
    project.modified = false;
}

void Save_Project_Command(Application& app) {
    if (app.project.file.empty())
        Save_Project_As(app);
    else
        Save_Project(app);
}

void Save_Project_As(Application& app) {
    ProjectDialogs& dialogs = app.projectDialogs;
    if (dialogs.saveAs == nullptr)
        dialogs.saveAs = fileDialog(app, "saveProject", "*.xzp", "Save project", [&app](Widget dialog, const std::string& file) {
            // A name refused or not written leaves the dialog up for another.
            if (Save_Project_As_Chosen(app, file)) XtUnmanageChild(dialog);
        });
    showDialog(dialogs.saveAs);
}

bool Save_Project_As_Chosen(Application& app, const std::string& chosen) {
    const std::string problem = projectNameProblem(chosen);
    if (!problem.empty()) {
        (void)Show_Message(app, Msg::Invalid, ("project file name: " + problem).c_str());
        return false;
    }
    ProjectState& project = app.project;
    const std::string previousFile = project.file;
    SourceVariant previous[2] = {project.variants[0], project.variants[1]};
    project.file = projectFileName(chosen);
    for (SourceVariant& variant : project.variants) {
        variant.wasCompiled = false;
        variant.readyLevel = 0;
    }
    const bool wasModified = project.modified;
    const std::string previousTitle = project.title;
    // The placeholder of a new project is a prompt, not a name to keep in
    // the file: the project is called what its file is called.
    if (project.title == kNewProjectTitle) {
        const std::string name = project.file.substr(project.file.rfind('/') + 1);
        project.title = name.substr(0, name.size() - 4);
    }
    project.modified = true;
    Save_Project(app);
    if (project.modified) {
        // Not written: the project keeps the name and state it had, so
        // neither the title, the history nor a build takes the new name.
        if (project.file != previousFile) app.ini.Free_Ini_File(project.file);
        project.file = previousFile;
        project.title = previousTitle;
        project.variants[0] = std::move(previous[0]);
        project.variants[1] = std::move(previous[1]);
        project.modified = wasModified;
        return false;
    }
    Update_Title(app);
    Add_To_History(app, project.file);
    return true;
}

bool Close_Project(Application& app) {
    if (!Ask_Save_Project(app, false)) return false;
    showActivity(app, kClosingProject);
    const Busy busy(app);
    Unload_Database(app);
    ProjectState& project = app.project;
    if (!project.file.empty()) {
        storeBuildFlags(app.ini, project.file, project);
        Write_View_Settings(app, project.file);
        // A modified project has been offered to be saved above.
        if (rewriteOnClose(project.file)) (void)app.ini.Write_Ini_File(project.file);
        app.ini.Free_Ini_File(project.file);
        project.file.clear();
    }
    Update_Title(app);
    project.title.clear();
    if (Widget pane = workWidget(app, "*mwFile")) {
        Start_File_Info(app, pane, {});
        XbaeMatrixDeleteRows(pane, 0, XbaeMatrixNumRows(pane));
    }
    for (SourceVariant& variant : project.variants) variant = SourceVariant{};
    project.extraFiles.clear();
    Set_Project_Time(app, "");
    project.pragmaReady = false;
    project.current = 0;
    project.settings = app.defaults;
    project.modified = false;
    Fill_Options_Dialog(app);
    Show_Project_Settings(app);
    // The next project starts on its sources, whose files can be changed.
    Enable_Pragma_Source(app, false);
    Select_Source_Variant(app, 0);
    return true;
}

bool Ask_Save_Project(Application& app, bool forced) {
    ProjectState& project = app.project;
    if (!project.modified || app.quitting) return true;
    if (!forced) {
        const Answer answer = Show_Message_Dialog(app, DialogType::SaveQuestion, "Save current project?");
        if (answer == Answer::Cancel) return true;  // Discard
        if (answer != Answer::Ok) return false;     // Cancel, or the window closed
    }
    if (project.file.empty() && !chooseProjectFile(app, forced)) return false;
    if (!project.file.empty() && project.modified) Save_Project(app);
    // A save that failed has been reported; going on would lose the changes.
    return !project.modified;
}

void New_Project(Application& app) {
    if (!Close_Project(app)) return;
    Set_Project_Title(app, kNewProjectTitle);
}

void Import_Project_List(Application& app, const std::string& path) {
    showActivity(app, kLoadingProject);
    const Busy busy(app);
    if (!Close_Project(app)) return;
    ProjectState& project = app.project;
    project.modified = true;
    resetStageLevels(project);
    std::vector<std::string> files;
    if (!readProjectList(path, files)) {
        (void)Show_Message(app, Msg::FileError, "openning", path.c_str());
        return;
    }
    project.variants[0].files = std::move(files);
    project.extraFiles.clear();
    Enable_Pragma_Source(app, project.pragmaReady);
    Select_Source_Variant(app, project.current);
    Fill_File_List(app);
    Fill_Options_Dialog(app);
}

namespace {

// The name of the Makefile a project's builds write: what tells its
// generated Makefile from a file of the user's when the project is removed.
std::string projectMakefileName(Application& app, const std::string& path, bool current) {
    if (current) return app.project.settings.name;
    Settings settings;
    readProjectSettings(app.ini, path, app.defaults, settings);
    app.ini.Free_Ini_File(path);
    return settings.name;
}

// The removal question's lines on what stays: the user's own files in the
// work directory, which a removal never takes.
std::string keptFilesText(const std::string& work, const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    constexpr std::size_t kNamed = 8;
    std::string text = "\n\nYour own files in " + work + " stay:";
    for (std::size_t i = 0; i < kept.size() && i < kNamed; ++i) text += "\n  " + kept[i];
    if (kept.size() > kNamed) text += "\n  and " + std::to_string(kept.size() - kNamed) + " more";
    return text;
}

}  // namespace

void Confirm_Remove_Project(Application& app, const std::string& chosen) {
    const bool current = !app.project.file.empty() && sameProjectFile(chosen, app.project.file);
    const std::string makefile = projectMakefileName(app, chosen, current);
    const std::string text = std::string("Do you really want to remove the ") +
                             (current ? "CURRENT project" : "project") + " \"" + chosen +
                             "\",\nand all related information (databases, sources with pragmas)?" +
                             keptFilesText(Work_Directory_Of(chosen), Work_Directory_Kept(chosen, makefile));
    const XmText message(Fold_Message(text, kDialogLineWidth));
    const XmText title(Window_Title("Remove project?"));
    const XmText remove("Remove");
    const XmText keep("Keep");
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNmessageString, static_cast<XmString>(message)); ++n;
    XtSetArg(args[n], XmNdialogTitle, static_cast<XmString>(title)); ++n;
    XtSetArg(args[n], XmNokLabelString, static_cast<XmString>(remove)); ++n;
    XtSetArg(args[n], XmNcancelLabelString, static_cast<XmString>(keep)); ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); ++n;
    Widget dialog = XmCreateQuestionDialog(app.topLevel, const_cast<char*>("dialog"), args, n);
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    Answer answer = Answer::Waiting;
    Add_Action(app, dialog, XmNokCallback, [&answer](XtPointer) { answer = Answer::Ok; });
    Add_Action(app, dialog, XmNcancelCallback, [&answer](XtPointer) { answer = Answer::Cancel; });
    // A close by the window manager keeps the project.
    bool closed = false;
    onWindowClose(XtParent(dialog), closed);
    XtManageChild(dialog);
    if (app.dialogHook) app.dialogHook(dialog);
    while (answer == Answer::Waiting && !closed) XtAppProcessEvent(app.appContext, XtIMAll);
    XtDestroyWidget(XtParent(dialog));
    if (answer != Answer::Ok) return;
    Remove_Project_Files(app, chosen, makefile, current);
}

void Remove_Project_Files(Application& app, const std::string& path, const std::string& makefileName,
                          bool closeFirst) {
    std::string error;
    std::vector<std::string> kept;
    // A database of tens of thousands of files takes a while: the status
    // line counts them, so the window is seen to work rather than to hang.
    const Busy busy(app);
    Widget status = app.stages.work.statusField;
    Set_Field_Text(status, "REMOVING PROJECT");
    Flush_Display(app);
    const auto progress = [&app, status](std::size_t removed) {
        Set_Field_Text(status, "REMOVING PROJECT: " + std::to_string(removed) + " files");
        Flush_Display(app);
    };
    // Only what the pipeline wrote in the project's own ZARN/<name> tree
    // goes, never through a link, and not while a build holds it; when that
    // is refused the project file stays, so nothing is half gone.
    // The open project closes only once the removal can no longer be
    // refused: closed first, a removal that a run refused left the user
    // without the project, which stayed on disk. The project about to go is
    // not offered to be saved.
    const auto close = [&app, closeFirst] {
        if (!closeFirst) return true;
        app.project.modified = false;
        return Close_Project(app);
    };
    const bool removed = Remove_Work_Directory(path, makefileName, error, kept, progress, close);
    Set_Field_Text(status, "READY");
    if (!removed) {
        if (!error.empty()) (void)Show_Message(app, Msg::Failed, ("remove the work directory: " + error).c_str());
        return;
    }
    // The history's names of the project go with it, by identity as well:
    // the dialog names the file in full, the history as it was opened. Found
    // before the unlink, while the identity can still be read.
    const std::vector<std::string> named = historyNamesOf(app.history.entries(), path);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        (void)Show_Message(app, Msg::FileError, "removing", path.c_str());
        return;
    }
    for (const std::string& entry : named) app.history.remove(entry);
    Update_History_Menu(app);
}

void Project_Command(Application& app, const std::string& item) {
    ProjectDialogs& dialogs = app.projectDialogs;
    if (item == "new") {
        New_Project(app);
    } else if (item == "open") {
        chooseThen(app, dialogs.open, "OpenProject", "*.xzp", "Open project", [&app](const std::string& file) {
            if (Open_Project(app, file)) Add_To_History(app, file);
        });
    } else if (item == "import") {
        chooseThen(app, dialogs.import, "ImportProject", "*.prj", "Import project",
                   [&app](const std::string& file) { Import_Project_List(app, file); });
    } else if (item == "save") {
        Save_Project_Command(app);
    } else if (item == "saveas") {
        Save_Project_As(app);
    } else if (item == "remove") {
        chooseThen(app, dialogs.remove, "RemoveProject", "*.xzp", "Remove project",
                   [&app](const std::string& file) { Confirm_Remove_Project(app, file); });
    } else if (item == "add") {
        Add_Source_File_Dialog(app);
    } else if (item == "addmany") {
        Add_Many_Files_Dialog(app);
    } else if (item == "edit") {
        Edit_Selected_File(app);
    } else if (item == "delete") {
        Delete_Selected_File(app);
    }
}

void Open_File_To_Edit(Application& app) {
    ProjectDialogs& dialogs = app.projectDialogs;
    if (dialogs.loadToEdit == nullptr)
        dialogs.loadToEdit = fileDialog(app, "AddToProject", "*", "Load file to edit",
                                        [&app](Widget dialog, const std::string& file) {
                                            if (file.empty()) {
                                                (void)Show_Message(app, Msg::BadFileName);
                                                return;
                                            }
                                            if (!readable(file)) {
                                                Show_Unreadable_File(app, file);
                                                return;
                                            }
                                            XtUnmanageChild(dialog);
                                            (void)Edit_File(app, file);
                                        });
    showDialog(dialogs.loadToEdit);
}

// ---- files -------------------------------------------------------------

void Add_Many_Files_Dialog(Application& app) {
    ProjectDialogs& dialogs = app.projectDialogs;
    if (dialogs.addMany == nullptr) {
        MultiSelectionSetup setup;
        setup.title = Window_Title("Add files to project");
        setup.pattern = "*.f";
        setup.okAction = [&app](Widget, const std::vector<std::string>& files, XtPointer) {
            Add_Source_Files(app, files);
        };
        setup.helpAction = [&app](Widget help, XtPointer) { Show_Widget_Help(app, help); };
        dialogs.addMany = Create_Multi_Selection(app.topLevel, std::move(setup));
    } else if (MultiSelection* dialog = multiSelectionOf(dialogs.addMany)) {
        // Each use starts from what the folder holds now, with nothing
        // chosen: the files chosen for another project are not this one's.
        Fill_Selection_Lists(*dialog);
    }
    XtManageChild(dialogs.addMany);
}

void Add_Source_File_Dialog(Application& app) {
    ProjectDialogs& dialogs = app.projectDialogs;
    if (dialogs.addSource == nullptr)
        dialogs.addSource = fileDialog(app, "AddToProject", "*.f", "Add file to project",
                                       [&app](Widget, const std::string& file) { Add_Source_File(app, file); });
    showDialog(dialogs.addSource);
}

void Add_Extra_File_Dialog(Application& app) {
    ProjectDialogs& dialogs = app.projectDialogs;
    if (dialogs.addExtra == nullptr)
        dialogs.addExtra = fileDialog(app, "AddToProject", "*.f", "Add extra file to project",
                                      [&app](Widget, const std::string& file) { Add_Extra_File(app, file); });
    showDialog(dialogs.addExtra);
}

namespace {

// The tests both additions make; false when the name is refused.
bool acceptable(Application& app, const std::string& name) {
    if (inProject(app.project, name)) {
        (void)Show_Message(app, Msg::FileAlreadyInProject, "");
        return false;
    }
    if (!readable(name)) {
        Show_Unreadable_File(app, name);
        return false;
    }
    return true;
}

}  // namespace

void Add_Source_File(Application& app, const std::string& name) {
    if (!acceptable(app, name)) return;
    ProjectState& project = app.project;
    project.variants[0].files.push_back(name);
    Fill_File_List(app);
    resetStageLevels(project);
    project.modified = true;
    if (app.projectDialogs.addSource != nullptr) XtUnmanageChild(app.projectDialogs.addSource);
}

void Add_Extra_File(Application& app, const std::string& name) {
    if (!acceptable(app, name)) return;
    app.project.extraFiles.push_back(name);
    Fill_File_List(app);
    if (app.projectDialogs.addExtra != nullptr) XtUnmanageChild(app.projectDialogs.addExtra);
}

void Add_Source_Files(Application& app, const std::vector<std::string>& names) {
    ProjectState& project = app.project;
    bool told = false;
    for (const std::string& name : names) {
        if (inProject(project, name)) {
            if (!told) (void)Show_Message(app, Msg::FileAlreadyInProject, "Only new files added");
            told = true;
            continue;
        }
        project.variants[0].files.push_back(name);
    }
    Fill_File_List(app);
    project.modified = true;
    resetStageLevels(project);
}

void Edit_Selected_File(Application& app) {
    Widget pane = workWidget(app, "*mwFile");
    if (pane == nullptr) return;
    const int row = Get_Selected_Row(app, pane, "file");
    if (row < 0) return;
    const std::vector<std::string>& sources = app.project.variant().files;
    const std::size_t index = static_cast<std::size_t>(row);
    if (index < sources.size())
        (void)Edit_File(app, sources[index]);
    else if (index - sources.size() < app.project.extraFiles.size())
        (void)Edit_File(app, app.project.extraFiles[index - sources.size()]);
}

void Delete_Selected_File(Application& app) {
    Widget pane = workWidget(app, "*mwFile");
    if (pane == nullptr) return;
    const int row = Get_Selected_Row(app, pane, "file");
    if (row < 0) return;
    ProjectState& project = app.project;
    std::vector<std::string>& sources = project.variants[0].files;
    const std::size_t index = static_cast<std::size_t>(row);
    XbaeMatrixDisableRedisplay(pane);
    XbaeMatrixDeleteRows(pane, row, 1);
    XbaeMatrixEnableRedisplay(pane, True);
    if (index < sources.size()) {
        sources.erase(sources.begin() + row);
        Start_File_Info(app, pane, sources);
        project.modified = true;
        resetStageLevels(project);
    } else if (index - sources.size() < project.extraFiles.size()) {
        project.extraFiles.erase(project.extraFiles.begin() + static_cast<long>(index - sources.size()));
    }
}

void Fill_File_List(Application& app) {
    Widget pane = workWidget(app, "*mwFile");
    if (pane == nullptr) return;
    const ProjectState& project = app.project;
    XbaeMatrixDisableRedisplay(pane);
    XbaeMatrixDeleteRows(pane, 0, XbaeMatrixNumRows(pane));
    std::vector<std::string> rows = project.variants[project.current].files;
    rows.insert(rows.end(), project.extraFiles.begin(), project.extraFiles.end());
    if (!rows.empty()) XbaeMatrixAddRows(pane, 0, nullptr, nullptr, nullptr, static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row)
        XbaeMatrixSetCell(pane, static_cast<int>(row), 0, const_cast<char*>(rows[row].c_str()));
    XbaeMatrixEnableRedisplay(pane, True);
    Start_File_Info(app, pane, project.variants[project.current].files);
}

// ---- the source switch ---------------------------------------------------

Widget Create_Source_Switch(Application& app, Widget parent) {
    Widget frame = XtVaCreateManagedWidget("fframe", xmFrameWidgetClass, parent, nullptr);
    Widget pulldown = XmCreatePulldownMenu(frame, const_cast<char*>("switchPullDown"), nullptr, 0);
    const XmText label("Sources:");
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNsubMenuId, pulldown); ++n;
    XtSetArg(args[n], XmNlabelString, static_cast<XmString>(label)); ++n;
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>('S')); ++n;
    Widget menu = XmCreateOptionMenu(frame, const_cast<char*>("switch"), args, n);
    const std::pair<const char*, char> entries[] = {{"Original", 'O'}, {"With pragmas", 'P'}};
    for (int index = 0; index < 2; ++index) {
        const XmText text(entries[index].first);
        Widget entry = XtVaCreateManagedWidget("pushButton", xmPushButtonGadgetClass, pulldown, XmNlabelString,
                                               static_cast<XmString>(text), XmNmnemonic,
                                               static_cast<KeySym>(entries[index].second), nullptr);
        Add_Action(app, entry, XmNactivateCallback, [&app, index](XtPointer) { Switch_Source_Variant(app, index); });
        if (index == 1) app.projectDialogs.pragmaEntry = entry;
    }
    XtManageChild(menu);
    app.projectDialogs.sourceSwitch = menu;
    Enable_Pragma_Source(app, false);
    return frame;
}

void Enable_Pragma_Source(Application& app, bool on) {
    if (app.projectDialogs.sourceSwitch == nullptr) return;
    XtSetSensitive(app.projectDialogs.pragmaEntry, on ? True : False);
    app.project.pragmaReady = on;
}

void Select_Source_Variant(Application& app, int variant) {
    if (app.projectDialogs.sourceSwitch != nullptr) (void)Set_Option_Menu(app.projectDialogs.sourceSwitch, variant);
    setFileControls(app, variant == 0);
}

void Switch_Source_Variant(Application& app, int variant) {
    ProjectState& project = app.project;
    if (variant == project.current) return;
    Unload_Database(app);
    if (variant != 0 && variant != 1) {
        (void)Show_Message(app, Msg::Invalid, "source switch.");
        return;
    }
    // Built or not by what its database holds now, as at the open: the
    // copies may have been made anew, or the database built by the driver.
    checkVariant(app, variant);
    loadModelIfBuilt(app);
    Fill_File_List(app);
    setFileControls(app, variant == 0);
}

// ---- title and time ------------------------------------------------------

void Set_Project_Title(Application& app, const std::string& title) { app.project.title = title; }

void Set_Project_Time(Application& app, const std::string& time) {
    app.project.time = time;
    setFieldText(workWidget(app, "*dateField"), time);
}

namespace {
// The ctime text without its newline: "Tue Dec 15 18:13:59 2026".
std::string timeText(std::time_t when) {
    char text[64] = {};
    std::tm local{};
    if (when == static_cast<std::time_t>(-1) || localtime_r(&when, &local) == nullptr ||
        std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local) == 0)
        text[0] = '\0';
    return text;
}
}  // namespace

void Stamp_Project_Time(Application& app) { Stamp_Project_Time(app, std::time(nullptr)); }

void Stamp_Project_Time(Application& app, std::time_t when) { Set_Project_Time(app, timeText(when)); }

namespace {
// "Built:" shows when the program was built, as a build that completes
// stamps it: the time of the Makefile that completed it, as the target's
// record lists it. The stage file's own time would move with every rewrite
// of it (a pragma action's end among them, which builds no program); the
// project file's time may be that of a program removed since, or of
// another copy of the project: a target without a program shows none.
void showBuildTime(Application& app) { Show_Built_Time(app); }
}  // namespace

}  // namespace zarn::xgui
