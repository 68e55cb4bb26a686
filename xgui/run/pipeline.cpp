// The stage pipeline of the make actions: where a build starts, the project's
// work directories, the stage file, and the chain of completion callbacks
// that starts each next stage.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/directory_claim.h"
#include "driver/pipeline_files.h"
#include "xgui/core/switches.h"
#include "xgui/editor/editor.h"
#include "xgui/run/work_files.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

// One row of the stage table.
struct Stage {
    int key;
    rnexec::CommandCode code;  // the program the daemon starts
    void (*switches)(SwitchContext&, Switches&);
    bool projectList;
    const char* failure;  // "Failed to %s."
    const char* program;  // "ZARN %s Not Found."
};

void sanSwitches(SwitchContext& c, Switches& out) { San_Switches(c, out); }
void danSwitches(SwitchContext& c, Switches& out) { Dan_Switches(c, out); }
void panSwitches(SwitchContext& c, Switches& out) { Pan_Switches(c, out); }
void tanSwitches(SwitchContext& c, Switches& out) { Tan_Switches(c, out); }
void genSwitches(SwitchContext& c, Switches& out) { Gen_Switches(c, out); }
void makSwitches(SwitchContext& c, Switches& out) { Mak_Switches(c, out); }

const Stage kStages[] = {
    {0, rnexec::CommandCode::Syntax, sanSwitches, true, "perform Syntax Analysis", "Syntax Analyzer (zarn.san)"},
    {1, rnexec::CommandCode::Data, danSwitches, true, "perform Data Flow Analysis", "Sets Creation/Estimator (zarn.dan)"},
    {2, rnexec::CommandCode::Parallelism, panSwitches, true, "perform Parallel Analysis", "Parallel Analyzer (zarn.pan)"},
    {3, rnexec::CommandCode::Scheduler, tanSwitches, false, "Select Parallel Blocks", "Time Analyzer (zarn.tan)"},
    {4, rnexec::CommandCode::Generator, genSwitches, false, "Generate Source", "Source Generator (zarn.gen)"},
    {5, rnexec::CommandCode::Makefile, makSwitches, false, "Generate Makefile", "Make Generator (zarn.mak)"},
};

SwitchContext switchContext(Application& app) {
    return SwitchContext{app.project.settings, app.installDir, app.ide, app.infoOnly,
                         app.pragma,           app.draft,      app.project.skipDava};
}

Switches stageArguments(Application& app, const Stage& stage) {
    SwitchContext context = switchContext(app);
    if (stage.projectList) context.projectList = app.stages.pipeline.projectList;
    Switches arguments;
    stage.switches(context, arguments);
    app.project.skipDava = context.skipDava;
    return arguments;
}

// Message 16's text when no daemon answered: what is missing and the order
// in which to start it.
std::string daemonNotRunning(const Stage& stage) {
    return std::string("start the ") + stage.program +
           ": the ZARN daemon is not running.\n"
           "Start the daemon zarnd under your own account (not as root),\n"
           "then make again";
}

void launchFailed(Application& app, const Stage& stage) {
    // Without a daemon nothing can start: "not found" would send the user
    // looking for the stage program, which is there.
    if (app.stages.processes.noDaemon)
        (void)Show_Message(app, Msg::Failed, daemonNotRunning(stage).c_str());
    else
        (void)Show_Message(app, Msg::NotFound, stage.program);
    Release_Build_Directories(app);
    Show_Ready(app, false);
}

// Starts a stage: its name in the status line, "Loading..." in the bar.
void startStage(Application& app, const Stage& stage, void (*after)(Application&, int)) {
    const Switches arguments = stageArguments(app, stage);
    Show_Stage_Name(app, stage.key);
    Reset_Info_Bar(app, true);
    const bool started = Launch_Stage(
        app, stage.key, static_cast<int>(stage.code), arguments, [&app, after](int code) { after(app, code); },
        [&app, &stage] { launchFailed(app, stage); });
    if (!started) launchFailed(app, stage);
}

// Lists in the target's mark what the steps since the build began wrote
// there, as the driver does, so that the next build (the GUI's or the
// driver's) replaces those files and keeps anything the user changed.
void recordTarget(Application& app) {
    const std::string& target = app.project.settings.targetDir;
    if (target.empty()) return;
    std::string failed;
    if (!recordTargetFiles(target, app.project.settings.name, app.stages.pipeline.targetBefore, failed))
        (void)Show_Message(app, Msg::FileError, "writing", failed.c_str());
}

void stageFailed(Application& app, const char* failure) {
    Write_Stage_File(app, 0);
    Release_Build_Directories(app);
    Show_Ready(app, false);
    (void)Show_Message(app, Msg::Failed, failure);
}

// The chain's common step: a stage that starts the next one.
void chain(Application& app, int code, const Stage& finished, int completed, const Stage& next,
           void (*after)(Application&, int), bool accept127 = false) {
    Reset_Info_Bar(app, false);
    recordTarget(app);
    if (code != 0 && !(accept127 && code == 127)) {
        stageFailed(app, finished.failure);
        return;
    }
    Write_Stage_File(app, completed);
    startStage(app, next, after);
}

// Sets `setting` to one directory of the work directory and creates it;
// with `clear`, empties it in place first (the database, which the build
// holds locked, by the driver's rule: only files of database names go).
bool prepareDirectory(Application& app, const std::string& sub, bool clear, std::string& setting) {
    PipelineState& pipeline = app.stages.pipeline;
    // The project's own work directory, also when a project is opened or its
    // variant switched before any build of this run.
    if (!app.project.file.empty()) pipeline.workDir = Make_Work_Directory(app.project.file);
    setting = pipeline.workDir + "/" + sub;
    std::string error;
    if (!Create_Directory(setting, error)) std::fprintf(stderr, "%s\n", error.c_str());
    if (!clear) return true;
    // The database of a large program is tens of thousands of files, whose
    // removal takes seconds on a busy disk: the window says what it does and
    // how far it is, with the busy cursor.
    WorkArea& work = app.stages.work;
    Set_Busy_Cursor(app, true);
    Show_Stage_Name(app, kSyntaxAnalysis);
    Reset_Info_Bar(app, false);
    Set_Field_Text(work.actionField, "Removing old database");
    Flush_Display(app);
    const DatabaseClearing cleared = clearDatabase(setting, [&app, &work](std::size_t count) {
        Set_Field_Text(work.lineField, std::to_string(count));
        Flush_Display(app);
    });
    Reset_Info_Bar(app, false);
    Set_Busy_Cursor(app, false);
    if (!cleared.refused.empty())
        (void)Show_Message(app, Msg::CommandFailed,
                           ("clear " + setting + ": it holds " + cleared.refused + ", which ZARN 77 did not write").c_str(),
                           -1);
    else if (!cleared.failed.empty())
        (void)Show_Message(app, Msg::CommandFailed,
                           ("remove " + cleared.failed + ": " + std::strerror(cleared.error)).c_str(), -1);
    return cleared.done();
}

// After the generator: the extra files join both project lists, and the
// profile's runtime files are copied into the target.
void completeTarget(Application& app) {
    const std::string& target = app.project.settings.targetDir;
    if (!app.project.extraFiles.empty()) {
        Append_Lines(target + "/master.prj", app.project.extraFiles);
        Append_Lines(target + "/worker.prj", app.project.extraFiles);
    }
    const std::string triplet = Profile_Triplet(Expand_Install_Variable(app.project.settings.stdProf, app.installDir));
    for (const char* name : {"LOAD", "libZARN.a"}) {
        const std::string from = app.installDir + "config/" + triplet + "/" + name;
        const std::string command = "copy " + from + " " + target + "/";
        std::string error;
        // The triplet comes from a project file: it may name a profile, never
        // a place outside the installation's config tree.
        if (!Is_Safe_Triplet(triplet)) {
            (void)Show_Message(app, Msg::CommandFailed, command.c_str(), -EINVAL);
            continue;
        }
        if (!Copy_File(from, target + "/" + name, error))
            (void)Show_Message(app, Msg::CommandFailed, (command + ": " + error).c_str(), -1);
    }
}

void fullBuild(Application& app) {
    app.project.modified = true;
    app.project.variant().wasCompiled = false;
    Write_Stage_File(app, 0);
    startStage(app, kStages[0], After_Syntax_Analysis);
}

}  // namespace

std::vector<std::string> Model_Load_Arguments(Application& app) {
    SwitchContext context = switchContext(app);
    Switches arguments = {"database"};
    Gen_Switches(context, arguments);
    arguments.push_back("&" + app.stages.pipeline.projectList);
    return arguments;
}

void Show_Ready(Application& app, bool keepLogLine) {
    Set_Field_Text(app.stages.work.statusField, "READY");
    Reset_Info_Bar(app, false);
    if (!keepLogLine) Log_Append(app, "\n");
}

void Write_Stage_File(Application& app, int level) {
    app.project.variant().readyLevel = level;
    Write_Stage_Number(app.project.settings.databaseDir, level);
}

void Write_Project_List(Application& app) {
    const std::string path = app.project.settings.databaseDir + "/project.prj";
    if (!Write_Lines(path, app.project.variant().files)) {
        (void)Show_Message(app, Msg::FileError, "opening/creating", path.c_str());
        return;
    }
    app.stages.pipeline.projectList = path;
}

bool Prepare_Database_Directory(Application& app, bool clear) {
    return prepareDirectory(app, app.project.current == 0 ? "data" : "data.pragma", clear,
                            app.project.settings.databaseDir);
}

void Release_Build_Directories(Application& app) {
    app.stages.pipeline.databaseLock.release();
    app.stages.pipeline.targetLock.release();
}

namespace {
// The target's folder below the project's work directory.
const char* targetSub(const Application& app) { return app.pragma ? "pragmas" : "parallel"; }

std::string targetDirectory(Application& app) { return app.stages.pipeline.workDir + "/" + targetSub(app); }
}  // namespace

bool Prepare_Target_Directory(Application& app) {
    std::string& target = app.project.settings.targetDir;
    (void)prepareDirectory(app, targetSub(app), false, target);
    const std::string& makefile = app.project.settings.name;
    std::string error;
    std::vector<std::pair<std::string, std::string>> keptAside;
    // Information only writes nothing there: what a build left stays.
    if (!app.infoOnly && !Clear_Target_Directory(target, makefile, error, &keptAside)) {
        (void)Show_Message(app, Msg::CommandFailed, ("clear " + target + ": " + error).c_str(), -1);
        return false;
    }
    app.stages.pipeline.targetBefore = targetFingerprints(target, makefile);
    if (keptAside.empty()) return true;
    std::string text = "Files that may hold your changes are kept aside in\n" + target + ":";
    for (const auto& [name, aside] : keptAside) text += "\n  " + name + " as " + aside;
    (void)Show_Message_Dialog(app, DialogType::Warning, text);
    return true;
}

namespace {

// Takes the build's database and target directories as a driver run takes
// its own (claimAndLock), before anything in them is cleared or written: a
// directory that a driver run (or another GUI) holds is refused with the
// lock's words, and so is one that is not the pipeline's.
bool claimBuildDirectories(Application& app) {
    Release_Build_Directories(app);
    PipelineState& pipeline = app.stages.pipeline;
    const std::pair<std::string, PipelineDirectory> directories[] = {
        {app.project.settings.databaseDir, PipelineDirectory::database},
        {targetDirectory(app), PipelineDirectory::target}};
    DirectoryLock* locks[] = {&pipeline.databaseLock, &pipeline.targetLock};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& [dir, kind] = directories[i];
        DirectoryClaim claim = claimAndLock(dir, kind, LockInheritance::none);
        if (!claim.taken()) {
            Release_Build_Directories(app);
            (void)Show_Message_Dialog(app, DialogType::Error, claimFailureText(dir, kind, claim));
            return false;
        }
        *locks[i] = std::move(claim.lock);
    }
    return true;
}

}  // namespace

bool Confirm_Program_Removal(Application& app) {
    if (app.infoOnly) return true;
    const std::string target = targetDirectory(app);
    const std::vector<std::string> built = Built_Programs(target);
    if (built.empty()) return true;
    std::string programs;
    for (const std::string& name : built) programs += (programs.empty() ? "" : ", ") + name;
    const std::string question = "This build removes the parallel program (" + programs + ") built in\n" + target +
                                 ".\nRemove it and build again?";
    return Show_Message_Dialog(app, DialogType::Question, question) == Answer::Ok;
}

void Make_Project(Application& app) {
    ProjectState& project = app.project;
    SourceVariant& variant = project.variant();
    if (variant.files.empty()) {
        (void)Show_Message(app, Msg::NoSourceFiles);
        return;
    }
    for (const std::string& file : variant.files)
        if (Query_Save_Editor(app, file) == Answer::Third) return;

    // The work directory derives from the project file: a project without
    // one must be given one first.
    if (project.file.empty()) Ask_Save_Project(app, true);
    if (project.file.empty()) {
        (void)Show_Message(app, Msg::NoProjectFileName);
        return;
    }
    app.stages.pipeline.workDir = Make_Work_Directory(project.file);
    project.settings.databaseDir = app.stages.pipeline.workDir + "/" + (project.current == 0 ? "data" : "data.pragma");
    if (!Confirm_Program_Removal(app)) return;
    if (!claimBuildDirectories(app)) return;

    // Where the build starts: after the last completed stage when the
    // database is still the one the sources were analysed into, with the
    // driver's rule; from the beginning otherwise.
    const ResumeDecision resume = Build_Start(project.settings.databaseDir, variant);
    if (!resume.unreadableSource.empty()) {
        Release_Build_Directories(app);
        (void)Show_Message(app, Msg::FileError, "accessing", resume.unreadableSource.c_str());
        return;
    }
    variant.readyLevel = resume.completed;

    // Only the generation.
    if (!app.infoOnly && variant.wasCompiled && variant.readyLevel >= 4) {
        if (!Prepare_Target_Directory(app)) {
            Release_Build_Directories(app);
            return;
        }
        Write_Project_List(app);
        After_Scheduling(app, 0);
        return;
    }

    Unload_Database(app);
    Ask_Save_Project(app, true);
    if (!Prepare_Target_Directory(app) || !Prepare_Database_Directory(app, variant.readyLevel == 0)) {
        Release_Build_Directories(app);
        return;
    }
    Write_Project_List(app);
    switch (variant.readyLevel) {
        case 1: After_Syntax_Analysis(app, 0); return;
        case 2: After_Data_Analysis(app, 0); return;
        case 3: After_Parallel_Analysis(app, 0); return;
        case 4:
            if (app.infoOnly) After_Last_Stage(app, 0);
            else After_Scheduling(app, 0);
            return;
        case 5:
            if (Show_Message_Dialog(app, DialogType::Question, "Rebuild database?") != Answer::Ok) {
                if (app.infoOnly || app.pragma) After_Last_Stage(app, 0);
                else After_Generation(app, 0);
                return;
            }
            if (!Prepare_Database_Directory(app, true) || !Prepare_Target_Directory(app)) {
                Release_Build_Directories(app);
                return;
            }
            Write_Project_List(app);
            fullBuild(app);
            return;
        default: fullBuild(app); return;
    }
}

void After_Syntax_Analysis(Application& app, int code) {
    chain(app, code, kStages[0], 1, kStages[1], After_Data_Analysis);
}

void After_Data_Analysis(Application& app, int code) {
    chain(app, code, kStages[1], 2, kStages[2], After_Parallel_Analysis);
}

void After_Parallel_Analysis(Application& app, int code) {
    chain(app, code, kStages[2], 3, kStages[3], app.infoOnly ? After_Last_Stage : After_Scheduling);
}

void After_Scheduling(Application& app, int code) {
    chain(app, code, kStages[3], 4, kStages[4], app.pragma ? After_Last_Stage : After_Generation, true);
}

void After_Generation(Application& app, int code) {
    Reset_Info_Bar(app, false);
    recordTarget(app);
    if (code != 0 && code != 127) {
        stageFailed(app, kStages[4].failure);
        return;
    }
    Write_Stage_File(app, 5);
    if (code == 127) {
        (void)Show_Message(app, Msg::NotParallelized);
    } else {
        completeTarget(app);
        recordTarget(app);
        startStage(app, kStages[5], After_Makefile_Generation);
    }
    Stamp_Project_Time(app);
    app.stages.pipeline.loadArguments = Model_Load_Arguments(app);
    app.project.variant().wasCompiled = true;
    if (code == 127) Release_Build_Directories(app);
    if (!Is_Program_Loaded(app)) Read_Database(app, app.stages.pipeline.loadArguments);
    if (code == 127) Show_Ready(app, false);
}

void After_Last_Stage(Application& app, int code) {
    Reset_Info_Bar(app, false);
    recordTarget(app);
    if (code != 0 && code != 127) {
        stageFailed(app, kStages[4].failure);
        return;
    }
    Write_Stage_File(app, 5);
    Reset_Info_Bar(app, false);
    Show_Stage_Name(app, kLoadingInformation);
    Stamp_Project_Time(app);
    app.stages.pipeline.loadArguments = Model_Load_Arguments(app);
    app.project.variant().wasCompiled = true;
    if (app.pragma) {
        std::vector<std::string>& copies = app.project.variants[1].files;
        copies.clear();
        for (const std::string& source : app.project.variants[0].files) {
            const std::size_t slash = source.rfind('/');
            const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
            copies.push_back(app.project.settings.targetDir + "/" + name + ".PRG");
        }
        Enable_Pragma_Source(app, true);
    }
    Release_Build_Directories(app);
    if (!Is_Program_Loaded(app)) Read_Database(app, app.stages.pipeline.loadArguments);
    Show_Ready(app, false);
}

void After_Makefile_Generation(Application& app, int code) {
    Reset_Info_Bar(app, false);
    recordTarget(app);
    if (code != 0) {
        stageFailed(app, kStages[5].failure);
        return;
    }
    Write_Stage_File(app, 5);
    Release_Build_Directories(app);
    Show_Ready(app, false);
}

}  // namespace zarn::xgui
