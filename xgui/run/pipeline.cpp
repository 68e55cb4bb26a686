// The stage pipeline of the make actions: where a build starts, the project's
// work directories, the stage file, and the chain of completion callbacks
// that starts each next stage.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/directory_claim.h"
#include "core/pipeline_files.h"
#include "core/pipeline_removal.h"
#include "core/runtime_copy.h"
#include "xgui/core/switches.h"
#include "xgui/editor/editor.h"
#include "xgui/run/progress.h"
#include "xgui/run/work_files.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

// The target folders below the project's work directory: the parallel
// program's (of the information and parallel actions) and the pragma
// copies'.
constexpr const char* kProgramTarget = "parallel";
constexpr const char* kPragmaTarget = "pragmas";

// The GUI's walk of the stage table it shares with the driver: the rows its
// chain runs, the activity each shows in the status line (also the key of
// its process), and which are handed the project list.
struct GuiStage {
    Stage stage;
    StageName shown;
    bool projectList;
    [[nodiscard]] const StageRow& row() const { return stageRow(stage); }
};

constexpr GuiStage kStages[] = {
    {Stage::syntaxAnalysis, kSyntaxAnalysis, true},   {Stage::dataAnalysis, kSetsEstimation, true},
    {Stage::parallelAnalysis, kParallelAnalysis, true}, {Stage::scheduling, kLoadBalancing, false},
    {Stage::sourcesGeneration, kSourceGeneration, false}, {Stage::makefileGeneration, kMakefileGeneration, false},
};

// The GUI's entry of a stage it runs, found by the stage, never by position.
// The information row is no stage of the GUI's (its action ends with the
// scheduler): asked for it, the compiler refuses a constant use.
constexpr const GuiStage& guiStage(Stage stage) {
    for (const GuiStage& entry : kStages)
        if (entry.stage == stage) return entry;
    throw std::logic_error("the GUI runs no such stage");
}
static_assert(guiStage(Stage::makefileGeneration).shown == kMakefileGeneration);

// The completion callback of a stage the GUI runs: what follows it in the
// chain of the make action chosen.
using Completion = void (*)(Application&, int);
Completion completionOf(const Application& app, Stage stage) {
    switch (stage) {
        case Stage::syntaxAnalysis: return After_Syntax_Analysis;
        case Stage::dataAnalysis: return After_Data_Analysis;
        case Stage::parallelAnalysis: return After_Parallel_Analysis;
        case Stage::scheduling: return app.infoOnly ? After_Last_Stage : After_Scheduling;
        case Stage::sourcesGeneration: return app.pragma ? After_Last_Stage : After_Generation;
        case Stage::makefileGeneration: return After_Makefile_Generation;
        case Stage::collectingInformation: break;
    }
    return nullptr;
}

// The stage after which the stage file says `completed` (1 and up).
Stage stageCompletedAt(int completed) {
    for (const StageRow& row : kStageTable)
        if (row.stageFileNumber == completed) return row.stage;
    return Stage::makefileGeneration;
}

// The daemon knows the stages by its protocol's codes: the table must say the same.
static_assert(stageRow(Stage::syntaxAnalysis).daemonCode == static_cast<int>(rnexec::CommandCode::Syntax));
static_assert(stageRow(Stage::dataAnalysis).daemonCode == static_cast<int>(rnexec::CommandCode::Data));
static_assert(stageRow(Stage::parallelAnalysis).daemonCode == static_cast<int>(rnexec::CommandCode::Parallelism));
static_assert(stageRow(Stage::scheduling).daemonCode == static_cast<int>(rnexec::CommandCode::Scheduler));
static_assert(stageRow(Stage::sourcesGeneration).daemonCode == static_cast<int>(rnexec::CommandCode::Generator));
static_assert(stageRow(Stage::makefileGeneration).daemonCode == static_cast<int>(rnexec::CommandCode::Makefile));

SwitchContext switchContext(Application& app) {
    return SwitchContext{app.project.settings, app.installDir, app.ide, app.infoOnly, app.pragma, app.draft};
}

Switches stageArguments(Application& app, const GuiStage& stage) {
    SwitchContext context = switchContext(app);
    if (stage.projectList) context.projectList = app.stages.pipeline.projectList;
    Switches arguments;
    Stage_Switches(context, stage.stage, arguments);
    // The project file records the form its database is kept in.
    app.project.skipDava = Stage_Request(context, stage.stage).plainFiles;
    return arguments;
}

// Message 16's text when no daemon answered: what is missing and the order
// in which to start it.
std::string daemonNotRunning(const GuiStage& stage) {
    return std::string("start the ") + std::string(stage.row().description) +
           ": the ZARN daemon is not running.\n"
           "Start the daemon zarnd under your own account (not as root),\n"
           "then make again";
}

// Message 16's text when the daemon took a call but did not answer it:
// which daemon, and what the user can do about a stopped or hung one.
std::string daemonSilent(const std::string& what, const std::string& words) {
    constexpr std::size_t kWidth = 80;
    return what + ":\n" + Fold_Sentence(words + ".", kWidth) +
           "\nIt may be stopped or hung: continue it, or stop it (zarnd -s) and start it again,\n"
           "then make again";
}

// Why `stage` could not be started.
void sayNotStarted(Application& app, const GuiStage& stage) {
    // Without a daemon nothing can start: "not found" would send the user
    // looking for the stage program, which is there.
    const ProcessTable& table = app.stages.processes;
    if (!table.silentDaemon.empty())
        (void)Show_Message(
            app, Msg::Failed,
            daemonSilent("start the " + std::string(stage.row().description), table.silentDaemon).c_str());
    else if (table.noDaemon)
        (void)Show_Message(app, Msg::Failed, daemonNotRunning(stage).c_str());
    else
        (void)Show_Message(app, Msg::NotFound, stage.row().description.data());
}

void launchFailed(Application& app, const GuiStage& stage) {
    sayNotStarted(app, stage);
    Release_Build_Directories(app);
    Show_Ready(app, false);
}

// Names in the target's record, before the generator runs, the include
// files it copies from the installation, as the driver names them: a build
// stopped before its record after the generator leaves copies that the next
// build knows for the pipeline's. False, after naming the mark and the
// system's reason, when it could not be written.
[[nodiscard]] bool recordInstalledCopies(Application& app) {
    const std::string& target = app.project.settings.targetDir;
    if (target.empty()) return true;
    std::string failed;
    PipelineState& pipeline = app.stages.pipeline;
    if (recordInstalledIncludes(app.installDir, target, pipeline.includes, failed)) {
        pipeline.includesTarget = target;
        return true;
    }
    const std::string reason = std::strerror(errno);
    (void)Show_Message_Because(app, reason, Msg::FileError, "writing", failed.c_str());
    return false;
}

// Once the generator has ended, whichever way (or was never started after
// its copies were named): the lines of the include copies it did not make
// are put back as they were, as the driver puts them back, so that an
// earlier copy standing at the name stays the pipeline's and is not kept
// aside as the user's by the next build. Done once for each generator run;
// after the record of what the generator wrote, where there is one. False,
// after naming the mark and the system's reason, when it could not be
// written.
[[nodiscard]] bool takeBackIncludes(Application& app) {
    PipelineState& pipeline = app.stages.pipeline;
    if (pipeline.includesTarget.empty()) return true;
    const std::string target = std::exchange(pipeline.includesTarget, {});
    const RecordedIncludes recorded = std::exchange(pipeline.includes, {});
    std::string failed;
    if (takeBackInstalledIncludes(target, recorded, failed)) return true;
    const std::string reason = std::strerror(errno);
    (void)Show_Message_Because(app, reason, Msg::FileError, "writing", failed.c_str());
    return false;
}

// Starts a stage: its name in the status line, "Loading..." in the bar.
void startStage(Application& app, const GuiStage& stage, void (*after)(Application&, int)) {
    if (stage.stage == Stage::sourcesGeneration && !recordInstalledCopies(app)) {
        Release_Build_Directories(app);
        Show_Ready(app, false);
        return;
    }
    const Switches arguments = stageArguments(app, stage);
    Show_Stage_Name(app, stage.shown);
    Reset_Info_Bar(app, true);
    const bool started = Launch_Stage(
        app, stage.shown, stage.row().daemonCode, arguments, [&app, after](int code) { after(app, code); },
        [&app, &stage] { launchFailed(app, stage); });
    if (!started) launchFailed(app, stage);
}

// Lists in the target's mark what the steps since the build began wrote
// there, as the driver does, so that the next build (the GUI's or the
// driver's) replaces those files and keeps anything the user changed.
// False, after naming the mark and the system's reason, when it could not
// be written: the next build would take the step's files for the user's.
[[nodiscard]] bool recordTarget(Application& app) {
    const std::string& target = app.project.settings.targetDir;
    if (target.empty()) return true;
    std::string failed;
    if (recordTargetFiles(target, app.project.settings.name, app.stages.pipeline.targetBefore, failed)) return true;
    const std::string reason = std::strerror(errno);
    (void)Show_Message_Because(app, reason, Msg::FileError, "writing", failed.c_str());
    return false;
}

// The stage's streams ended, but the daemon could not be asked how it
// ended: no failure of the stage, whose result is unknown. The stage file
// keeps the last stage completed, so the next make runs this one again.
bool exitCodeLost(Application& app, const GuiStage& stage, int code) {
    const ProcessTable& table = app.stages.processes;
    if (code != rnexec::kNoExitCode || (!table.noDaemon && table.silentDaemon.empty())) return false;
    const std::string what = "learn how the " + std::string(stage.row().description) + " ended";
    const std::string text = table.silentDaemon.empty()
                                 ? what + ": the ZARN daemon is not running any more.\n"
                                          "Start the daemon zarnd under your own account (not as root),\n"
                                          "then make again"
                                 : daemonSilent(what, table.silentDaemon);
    Release_Build_Directories(app);
    Show_Ready(app, false);
    (void)Show_Message(app, Msg::Failed, text.c_str());
    return true;
}

// The build ends here: what stopped it has been said.
void endBuild(Application& app) {
    Release_Build_Directories(app);
    Show_Ready(app, false);
}

void stageFailed(Application& app, const char* failure) {
    // The stage's failure is the cause and is said first: a stage file that
    // the same full disk keeps from being written is said after it, not
    // before it as if it were why the stage failed.
    const std::string& database = app.project.settings.databaseDir;
    std::string stageFileFailed;
    std::string stageFileError;
    const bool written = Write_Stage_Number(database, 0, stageFileFailed, stageFileError);
    if (written) app.project.variant().readyLevel = 0;
    Release_Build_Directories(app);
    Show_Ready(app, false);
    const std::string reason = Stage_Error_Lines(app.stages.processes.stageErrors);
    if (reason.empty())
        (void)Show_Message(app, Msg::Failed, failure);
    else
        (void)Show_Message_Because(app, reason, Msg::Failed, failure);
    if (!written)
        (void)Show_Message_Because(app, stageFileError, Msg::FileError, "writing", stageFileFailed.c_str());
}

// The chain's common step: a stage that starts the next one.
void chain(Application& app, int code, const GuiStage& finished, const GuiStage& next,
           void (*after)(Application&, int), bool accept127 = false) {
    Reset_Info_Bar(app, false);
    const bool recorded = recordTarget(app);
    if (exitCodeLost(app, finished, code)) return;
    if (code != 0 && !(accept127 && code == 127)) {
        stageFailed(app, finished.row().failure.data());
        return;
    }
    // A stage file that does not say how far the build got would make the
    // next make resume from the wrong place, and a target whose mark does
    // not list what the stage wrote would have it taken for the user's: the
    // build ends instead, and the next make runs the stage again.
    if (!recorded || !Write_Stage_File(app, finished.row().stageFileNumber)) {
        endBuild(app);
        return;
    }
    startStage(app, next, after);
}

// The database directory of the current variant below the work directory.
const char* databaseSub(const Application& app) { return app.project.current == 0 ? "data" : "data.pragma"; }

// Sets `setting` to one directory of the work directory, which the build has
// claimed (made and marked) already; with `clear`, empties it in place (the
// database, which the build holds locked, by the driver's rule: only files
// of database names go).
bool prepareDirectory(Application& app, const std::string& sub, bool clear, std::string& setting) {
    setting = app.stages.pipeline.workDir + "/" + sub;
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
    const PipelineRemoval cleared = removeDatabaseFiles(
        setting, DatabaseEnd::keepMarkedDirectory, ForeignEntries::refuse, [&app, &work](std::size_t count) {
            Set_Field_Text(work.lineField, std::to_string(count));
            Flush_Display(app);
        });
    Reset_Info_Bar(app, false);
    Set_Busy_Cursor(app, false);
    // Nothing here is a command with an exit code: the message names what
    // could not be done and the system's reason.
    if (!cleared.refused.empty())
        (void)Show_Message_Dialog(app, DialogType::Error, foreignDirectoryText(setting, cleared.refused));
    else if (!cleared.failed.empty())
        (void)Show_Message(app, Msg::Failed,
                           ("remove " + cleared.failed + ": " + std::strerror(cleared.error)).c_str());
    return cleared.done();
}

// After the generator: the extra files join both project lists, and the
// profile's runtime files are copied into the target. False, after naming
// the list or the file and why, when the extra files could not join a list
// or a runtime file could not be copied: the program built there would lack
// them, and no Makefile is written for it.
[[nodiscard]] bool completeTarget(Application& app) {
    const std::string& target = app.project.settings.targetDir;
    if (!app.project.extraFiles.empty()) {
        for (const char* list : {"/master.prj", "/worker.prj"}) {
            std::string error;
            if (!Append_Lines(target + list, app.project.extraFiles, error)) {
                (void)Show_Message_Because(app, error, Msg::FileError, "writing", (target + list).c_str());
                return false;
            }
        }
    }
    const std::string triplet = profileTriplet(Expand_Install_Variable(app.project.settings.stdProf, app.installDir));
    const std::vector<RuntimeCopyFailure> failures = copyRuntimeFilesInto(app.installDir, triplet, target);
    for (const RuntimeCopyFailure& failure : failures) {
        const std::string copy = "copy " + failure.name + " into " + target;
        if (failure.kind == RuntimeCopyFailure::Kind::foreignProfile)
            (void)Show_Message(app, Msg::Failed,
                               (copy + ": the profile " + triplet + " is not one of the installation's").c_str());
        else
            (void)Show_Message(app, Msg::Failed, (copy + ": " + failure.error).c_str());
    }
    return failures.empty();
}

// A build that completed changes what the project file records of it
// (its time, that the variant is built): the project is modified when that
// changed, and only then. Called only once the build's last step has
// completed and the stage file says so: a build that fails changes nothing
// the project file keeps but its build flags, which a close writes anyway,
// so a project saved for its build is not offered to be saved again; nor is
// one whose model was only loaded again. `built` is for a build that made
// a program, or kept one: "Built:" is the time of the last one, taken from
// its Makefile as a project opened later takes it.
void recordBuild(Application& app, std::optional<std::time_t> built) {
    SourceVariant& variant = app.project.variant();
    const std::string before = app.project.time;
    if (built) Stamp_Project_Time(app, *built);
    if (!variant.wasCompiled || app.project.time != before) app.project.modified = true;
    variant.wasCompiled = true;
}

// The analysis in the database, shown while the steps after the generator
// work, or once the build has ended without them.
void loadModel(Application& app) {
    app.stages.pipeline.loadArguments = Model_Load_Arguments(app);
    if (!Is_Program_Loaded(app)) Read_Database(app, app.stages.pipeline.loadArguments);
}

// The build ends after the generator: what stopped it has been said, and
// the analysis, whole in the database, is shown.
void endShowingModel(Application& app) {
    Release_Build_Directories(app);
    loadModel(app);
    Show_Ready(app, false);
}

void fullBuild(Application& app) {
    app.project.variant().wasCompiled = false;
    if (!Write_Stage_File(app, 0)) {
        endBuild(app);
        return;
    }
    const GuiStage& first = guiStage(Stage::syntaxAnalysis);
    startStage(app, first, completionOf(app, first.stage));
}

// The copies with pragmas that the generator writes into `target`, one
// "<name>.PRG" for each source as written.
std::vector<std::string> pragmaCopies(const Application& app, const std::string& target) {
    std::vector<std::string> copies;
    for (const std::string& source : app.project.variants[0].files) {
        const std::size_t slash = source.rfind('/');
        const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
        copies.push_back(target + "/" + name + ".PRG");
    }
    return copies;
}

// The end of the information and the pragma actions, once the stage file
// says how far the database is, and of a make that keeps a complete build:
// the analysis shown, and the pragma action's copies offered.
void showLastStage(Application& app);

// The one end of a make that stops before its first stage, whatever
// stopped it (the user's No, a file of the user's in the way, a list that
// cannot be written, a daemon that does not answer), once that has been
// said: the build's directories go, a database that holds a finished
// analysis of the settings shown still holds it, so it is shown again
// rather than blanked as if it were gone, and the status line says READY.
void stopBeforeRunning(Application& app) {
    Release_Build_Directories(app);
    if (app.project.variant().readyLevel >= stageRow(Stage::collectingInformation).stageFileNumber) loadModel(app);
    Show_Ready(app, false);
}

}  // namespace

std::vector<std::string> Model_Load_Arguments(Application& app) {
    SwitchContext context = switchContext(app);
    Switches arguments = {"database"};
    Gen_Switches(context, arguments);
    arguments.push_back("&" + app.stages.pipeline.projectList);
    return arguments;
}

std::optional<std::time_t> Program_Built_Time(const Application& app) {
    const std::string& work = app.stages.pipeline.workDir;
    if (work.empty()) return std::nullopt;
    return Program_Built_Time(work + "/" + kProgramTarget, app.project.settings.name);
}

void Show_Built_Time(Application& app) {
    if (const std::optional<std::time_t> built = Program_Built_Time(app))
        Stamp_Project_Time(app, *built);
    else if (!app.project.time.empty())
        Set_Project_Time(app, "");
}

void Show_Ready(Application& app, bool keepLogLine) {
    Refresh_File_Info(app);
    Set_Field_Text(app.stages.work.statusField, "READY");
    Reset_Info_Bar(app, false);
    if (!keepLogLine) Log_Append(app, "\n");
}

bool Write_Stage_File(Application& app, int level) {
    const std::string& database = app.project.settings.databaseDir;
    std::string failed;
    std::string error;
    if (!Write_Stage_Number(database, level, failed, error)) {
        (void)Show_Message_Because(app, error, Msg::FileError, "writing", failed.c_str());
        return false;
    }
    SourceVariant& variant = app.project.variant();
    variant.readyLevel = level;
    // A stage past those the settings kept has run with the settings as
    // they are now, and so have the ones before it: the database holds them.
    if (level > variant.settingsKept) variant.settingsKept = kCompletedBuild;
    return true;
}

void Settings_Changed(Application& app, const Settings& before) {
    const int kept = Stages_Kept(before, app.project.settings, app.installDir);
    for (SourceVariant& variant : app.project.variants) variant.settingsKept = std::min(variant.settingsKept, kept);
}

bool Write_Project_List(Application& app) {
    const std::string path = app.project.settings.databaseDir + "/project.prj";
    std::string error;
    if (!Write_Lines(path, app.project.variant().files, error)) {
        (void)Show_Message_Because(app, error, Msg::FileError, "writing", path.c_str());
        return false;
    }
    app.stages.pipeline.projectList = path;
    return true;
}

void Set_Database_Directory(Application& app) {
    PipelineState& pipeline = app.stages.pipeline;
    if (!app.project.file.empty()) pipeline.workDir = Work_Directory_Of(app.project.file);
    app.project.settings.databaseDir = pipeline.workDir + "/" + databaseSub(app);
    pipeline.projectList = app.project.settings.databaseDir + "/project.prj";
}

bool Prepare_Database_Directory(Application& app, bool clear) {
    return prepareDirectory(app, databaseSub(app), clear, app.project.settings.databaseDir);
}

void Release_Build_Directories(Application& app) {
    // Still held: a build that ends before After_Generation (stopped, its
    // generator never started or its end not learnt) takes back the lines
    // of the copies the generator did not make, as one that ends after it.
    (void)takeBackIncludes(app);
    app.stages.pipeline.databaseLock.release();
    app.stages.pipeline.targetLock.release();
    // Every make ends here. "Built:" names a program that is there: a make
    // that emptied the target and then failed, or found nothing parallel,
    // leaves none.
    if (!app.project.time.empty() && !Program_Built_Time(app)) Set_Project_Time(app, "");
}

namespace {
// The target's folder below the project's work directory.
const char* targetSub(const Application& app) { return app.pragma ? kPragmaTarget : kProgramTarget; }

std::string targetDirectory(Application& app) { return app.stages.pipeline.workDir + "/" + targetSub(app); }
}  // namespace

bool Prepare_Target_Directory(Application& app, bool clear) {
    std::string& target = app.project.settings.targetDir;
    (void)prepareDirectory(app, targetSub(app), false, target);
    const std::string& makefile = app.project.settings.name;
    std::string error;
    std::vector<std::pair<std::string, std::string>> keptAside;
    // Information only writes nothing there: what a build left stays.
    // Refused or failed in the words the driver uses for the same target.
    if (clear && !app.infoOnly && !Clear_Target_Directory(target, makefile, error, &keptAside)) {
        (void)Show_Message_Dialog(app, DialogType::Error, error);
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
            Show_Refusal(app, claimFailureText(dir, kind, claim));
            return false;
        }
        *locks[i] = std::move(claim.lock);
    }
    return true;
}

}  // namespace

namespace {

// Where a make's chain begins, once the question (if any) is answered.
enum class MakeEntry {
    fromNothing,  // the database emptied, every stage
    resume,       // after the stage the stage file says was completed last
    finish,       // the generator's files are there: the target is completed
                  // and the Makefile generated
    show,         // nothing runs: the analysis, and what was built from it, shown
};

struct MakePlan {
    MakeEntry entry;
    int completed = 0;  // for a resume: the stage file's number to go on after
};

// The first stage a plan runs, which a daemon that does not answer is
// said to have kept from starting.
const GuiStage& firstStageOf(const MakePlan& plan) {
    if (plan.entry == MakeEntry::resume)
        for (const GuiStage& stage : kStages)
            if (stage.row().stageFileNumber > plan.completed) return stage;
    if (plan.entry == MakeEntry::finish) return guiStage(Stage::makefileGeneration);
    return guiStage(Stage::syntaxAnalysis);
}

// The one way from a make's decision to its first stage: a build from
// nothing, a resumed one, the generation alone and a make that keeps its
// database take it alike. The program built from the last generation goes
// only when the user says so; nothing is cleared, the database nor the
// target, for a daemon that does not answer and so could not build it
// again; then the target and the database are prepared and the project
// list written. Whatever stops it on the way ends the make one way
// (stopBeforeRunning).
void startPlan(Application& app, const MakePlan& plan) {
    const bool clearsDatabase = plan.entry == MakeEntry::fromNothing;
    // The chain reaches the generator, which writes the target anew.
    const bool clearsTarget =
        !app.infoOnly && (plan.entry == MakeEntry::fromNothing || plan.entry == MakeEntry::resume);
    if (clearsTarget && !Confirm_Program_Removal(app)) {
        stopBeforeRunning(app);
        return;
    }
    if ((clearsDatabase || clearsTarget) && !Daemon_Answers(app)) {
        stopBeforeRunning(app);
        sayNotStarted(app, firstStageOf(plan));
        return;
    }
    if (!Prepare_Target_Directory(app, clearsTarget)) {
        stopBeforeRunning(app);
        return;
    }
    // Emptied, the database holds no analysis to show again.
    if (clearsDatabase) app.project.variant().readyLevel = 0;
    if (!Prepare_Database_Directory(app, clearsDatabase)) {
        stopBeforeRunning(app);
        return;
    }
    // A list not written as the sources are now would have the stages
    // analyse another program, or fail later for a reason they cannot give.
    if (!Write_Project_List(app)) {
        stopBeforeRunning(app);
        return;
    }
    switch (plan.entry) {
        case MakeEntry::fromNothing: fullBuild(app); return;
        case MakeEntry::resume: completionOf(app, stageCompletedAt(plan.completed))(app, 0); return;
        // Each extra file joins the lists once, however often this runs.
        case MakeEntry::finish: After_Generation(app, 0); return;
        case MakeEntry::show: showLastStage(app); return;
    }
}

// The user keeps the database (No to "Rebuild database?"): nothing of it is
// cleared, and the target only when the generator runs in it again, so that
// the program or the copies with pragmas built from the database stay. The
// stage file keeps what the database holds: a complete build's 7 too, which
// the information action's 5 would lower.
void keepDatabase(Application& app, int completed) {
    bool copiesThere = false;
    if (app.pragma) {
        copiesThere = true;
        for (const std::string& copy : pragmaCopies(app, targetDirectory(app))) {
            struct stat info {};
            if (lstat(copy.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) copiesThere = false;
        }
    }
    switch (Kept_Database_Step(completed, app.infoOnly, app.pragma, copiesThere)) {
        case KeptDatabaseStep::show: startPlan(app, {MakeEntry::show}); return;
        // The generator runs from the schedule the database holds.
        case KeptDatabaseStep::generate:
            startPlan(app, {MakeEntry::resume, stageRow(Stage::scheduling).stageFileNumber});
            return;
        case KeptDatabaseStep::finish: startPlan(app, {MakeEntry::finish}); return;
    }
}

}  // namespace

void Show_Refusal(Application& app, const std::string& text) {
    // One sentence with its advice, folded as one.
    (void)Show_Message_Dialog(app, DialogType::Error, Fold_Sentence(text, kDialogLineWidth));
}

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
    if (Daemon_Call_Waiting(app)) return;
    // The processor count shown is the one built: typed and left without
    // Return it is taken now, and a count refused stops the make here.
    if (!Processors_Changed(app)) return;
    ProjectState& project = app.project;
    SourceVariant& variant = project.variant();
    if (variant.files.empty()) {
        (void)Show_Message(app, Msg::NoSourceFiles);
        return;
    }
    for (const std::string& file : variant.files)
        if (Query_Save_Editor(app, file) == Answer::Third) return;
    Refresh_File_Info(app);
    // A source that is gone or cannot be read is named before anything is
    // claimed or cleared: the syntax analysis would only say that it failed.
    for (const std::string& file : variant.files)
        if (access(file.c_str(), R_OK) != 0) {
            Show_Unreadable_File(app, file);
            return;
        }

    // The work directory derives from the project file: a project without
    // one must be given one first. The user's Cancel stops the make quietly.
    if (project.file.empty() && !Ask_Save_Project(app, true)) return;
    if (project.file.empty()) {
        (void)Show_Message(app, Msg::NoProjectFileName);
        return;
    }
    // A name that cannot pass the project list or the Makefile is refused
    // now, by the driver's rule, not by the Makefile's stage at the end.
    for (const std::string& file : variant.files)
        if (holdsLineBreak(file)) {
            Show_Refusal(app, "File name " + file + " holds a line break");
            return;
        }
    if (const std::string work = Work_Directory_Of(project.file); holdsLineBreak(work)) {
        Show_Refusal(app, "Directory " + work + " is not used for ZARN 77 files: " + std::string(kLineBreakReason));
        return;
    }
    if (std::string error; !Make_Work_Directory(project.file, app.stages.pipeline.workDir, error)) {
        Show_Refusal(app, error);
        return;
    }
    project.settings.databaseDir = app.stages.pipeline.workDir + "/" + databaseSub(app);
    if (!claimBuildDirectories(app)) return;
    // What killed writers left goes first, a resumed build's too, as for the driver.
    if (const LeftoverRemoval left =
            removeLeftoverTemporaries(project.settings.databaseDir, targetDirectory(app), project.settings.name);
        !left.done()) {
        Release_Build_Directories(app);
        const std::string& path = left.failed.empty() ? left.unreadable : left.failed;
        (void)Show_Message(app, Msg::Failed, ("remove " + path + ": " + std::strerror(left.error)).c_str());
        return;
    }

    // Where the build starts: after the last completed stage when the
    // database is still the one the sources were analysed into, with the
    // driver's rule; from the beginning otherwise. Settings changed since
    // (a count typed, a method chosen) take it back to the first stage they
    // change: the database holds the old settings' results after that.
    const ResumeDecision resume = Build_Start(project.settings.databaseDir, variant);
    if (!resume.unreadableSource.empty()) {
        Release_Build_Directories(app);
        Show_Unreadable_File(app, resume.unreadableSource);
        return;
    }
    const bool settingsChanged = resume.completed > variant.settingsKept;
    variant.readyLevel = std::min(resume.completed, variant.settingsKept);
    // A database a stage left unfinished (a container it never closed) is
    // built afresh, and a database file the record does not vouch for moves
    // the build back to the stage that writes it: each said in the driver's
    // words (its warnings 3132 and 3140), before anything runs.
    if (!resume.unfinished.empty())
        (void)Show_Message_Dialog(app, DialogType::Warning,
                                  databaseUnfinishedText(project.settings.databaseDir, resume.unfinished));
    if (!resume.damaged.empty()) {
        std::string text;
        for (const DatabaseDamage& damage : resume.damaged)
            text += (text.empty() ? "" : "\n") + databaseDamageText(project.settings.databaseDir, damage);
        (void)Show_Message_Dialog(app, DialogType::Warning, text);
    }

    // Only the generation, from this session's analysis: its model stays
    // shown while the generator works, unless the settings changed it.
    const bool generationOnly = !app.infoOnly && variant.wasCompiled &&
                                variant.readyLevel >= stageRow(Stage::scheduling).stageFileNumber;
    if (!generationOnly || settingsChanged) Unload_Database(app);
    // A project file that cannot be written stops the make before anything
    // is cleared or run: the save has said which file and why, and the
    // project stays modified. Built on, the program would come from sources
    // and options that its project file does not hold; the file is saved
    // whichever way the make goes.
    if (!Ask_Save_Project(app, true)) {
        stopBeforeRunning(app);
        return;
    }
    const int completed = variant.readyLevel;
    if (generationOnly) {
        startPlan(app, {MakeEntry::resume, stageRow(Stage::scheduling).stageFileNumber});
        return;
    }
    // The information action's end, the generator's or a complete build:
    // the user chooses whether to rebuild. Nothing is cleared before the
    // answer: No keeps the database and what was built from it.
    if (completed >= stageRow(Stage::collectingInformation).stageFileNumber) {
        if (Show_Message_Dialog(app, DialogType::Question, Rebuild_Question(completed, app.infoOnly, app.pragma)) !=
            Answer::Ok) {
            keepDatabase(app, completed);
            return;
        }
        startPlan(app, {MakeEntry::fromNothing});
        return;
    }
    // A database resumed before the information action's end: the chain
    // goes on after the stage it completed last.
    startPlan(app, {completed == 0 ? MakeEntry::fromNothing : MakeEntry::resume, completed});
}

namespace {

// Each stage hands on to the next of the chain, both found by name.
void chainOn(Application& app, int code, Stage finished, Stage next, bool accept127 = false) {
    const GuiStage& after = guiStage(next);
    chain(app, code, guiStage(finished), after, completionOf(app, after.stage), accept127);
}

}  // namespace

void After_Syntax_Analysis(Application& app, int code) {
    chainOn(app, code, Stage::syntaxAnalysis, Stage::dataAnalysis);
}

void After_Data_Analysis(Application& app, int code) {
    chainOn(app, code, Stage::dataAnalysis, Stage::parallelAnalysis);
}

void After_Parallel_Analysis(Application& app, int code) {
    chainOn(app, code, Stage::parallelAnalysis, Stage::scheduling);
}

void After_Scheduling(Application& app, int code) {
    chainOn(app, code, Stage::scheduling, Stage::sourcesGeneration, true);
}

void After_Generation(Application& app, int code) {
    const GuiStage& generator = guiStage(Stage::sourcesGeneration);
    Reset_Info_Bar(app, false);
    // A program generated is complete only with the project's extra files
    // in its lists and the profile's runtime files beside it; until then
    // the generation is not recorded. When either fails the build ends
    // there, named, and the stage file stays where it was when the generator
    // began, so that the next make (the GUI's or the driver's) runs the
    // generator and the copy again, as the driver ends a copy that fails.
    const bool completed = code != 0 || completeTarget(app);
    const bool recorded = recordTarget(app) && takeBackIncludes(app);
    if (exitCodeLost(app, generator, code)) return;
    if (code != 0 && code != 127) {
        stageFailed(app, generator.row().failure.data());
        return;
    }
    if (!completed || !recorded) {
        endShowingModel(app);
        return;
    }
    if (code == 127) {
        // Nothing parallel: the build is complete (the analysis is whole and
        // rebuilding it would find the same), but it built no program and no
        // Makefile follows. "Built:" keeps the time of the last program built.
        if (!Write_Stage_File(app, kCompletedBuild)) {
            endBuild(app);
            return;
        }
        // The message comes once the pipeline has ended, as a failure's
        // does: the status line no longer names the generator as running.
        recordBuild(app, std::nullopt);
        endShowingModel(app);
        (void)Show_Message(app, Msg::NotParallelized);
        return;
    }
    if (!Write_Stage_File(app, generator.row().stageFileNumber)) {
        endBuild(app);
        return;
    }
    const GuiStage& maker = guiStage(Stage::makefileGeneration);
    startStage(app, maker, completionOf(app, maker.stage));
    loadModel(app);
}

void After_Last_Stage(Application& app, int code) {
    // The information action ends with the scheduler, the pragma action
    // with the generator: a failure names the one that ran.
    const GuiStage& last = guiStage(app.infoOnly ? Stage::scheduling : Stage::sourcesGeneration);
    Reset_Info_Bar(app, false);
    const bool recorded = recordTarget(app) && takeBackIncludes(app);
    if (exitCodeLost(app, last, code)) return;
    if (code != 0 && code != 127) {
        stageFailed(app, last.row().failure.data());
        return;
    }
    // The information action's database is recorded at the information
    // row, from which the driver goes on with the generator; the pragma
    // action's is complete.
    if (!recorded ||
        !Write_Stage_File(app,
                          app.infoOnly ? stageRow(Stage::collectingInformation).stageFileNumber : kCompletedBuild)) {
        endBuild(app);
        return;
    }
    showLastStage(app);
}

namespace {

void showLastStage(Application& app) {
    Reset_Info_Bar(app, false);
    Show_Stage_Name(app, kLoadingInformation);
    // "Built:" is the time of the last program built: the information and
    // the pragma actions build none; a parallel build kept as it is tells
    // when its program was built, as its Makefile does.
    recordBuild(app, app.infoOnly || app.pragma ? std::nullopt : Program_Built_Time(app));
    app.stages.pipeline.loadArguments = Model_Load_Arguments(app);
    if (app.pragma) {
        std::vector<std::string> copies = pragmaCopies(app, app.project.settings.targetDir);
        if (copies != app.project.variants[1].files || !app.project.pragmaReady) app.project.modified = true;
        app.project.variants[1].files = std::move(copies);
        Enable_Pragma_Source(app, true);
    }
    Release_Build_Directories(app);
    if (!Is_Program_Loaded(app)) Read_Database(app, app.stages.pipeline.loadArguments);
    Show_Ready(app, false);
    Warn_User_Parallel_Dependences(app);
}

}  // namespace

void After_Makefile_Generation(Application& app, int code) {
    const GuiStage& maker = guiStage(Stage::makefileGeneration);
    Reset_Info_Bar(app, false);
    const bool recorded = recordTarget(app);
    if (exitCodeLost(app, maker, code)) return;
    if (code != 0) {
        stageFailed(app, maker.row().failure.data());
        return;
    }
    if (!recorded || !Write_Stage_File(app, maker.row().stageFileNumber)) {
        endBuild(app);
        return;
    }
    // Only now is the program built: the project records it, and "Built:"
    // its time.
    recordBuild(app, Program_Built_Time(app).value_or(std::time(nullptr)));
    endBuild(app);
    Warn_User_Parallel_Dependences(app);
}

}  // namespace zarn::xgui
