// The make actions end to end: xzarn in-process under its own X server, the
// real zarnd started by the test, the real stage programs, and a project of
// three modules with a loop worth running in parallel. When the tests run as
// root they run as "nobody", like the per-user daemon they talk to.
#include "xgui/tests/support/x_harness.h"

#include <X11/extensions/XTest.h>
#include <Xbae/Matrix.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <thread>
#include <tuple>

#include "daemon/tests/harness.h"
#include "core/directory_claim.h"
#include "core/pipeline_files.h"
#include "core/resume.h"
#include "testing/child.h"
#include "testing/files.h"
#include "testing/fortran.h"
#include "testing/planted.h"
#include "testing/profiles.h"
#include "testing/run.h"
#include "core/ini_store.h"
#include "xgui/browse/browse.h"
#include "xgui/browse/summary.h"
#include "xgui/editor/editor.h"
#include "xgui/run/progress.h"
#include "xgui/run/run.h"
#include "xgui/shell/project_commands.h"
#include "xgui/run/work_files.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"
#include "zivid/directory_mark.h"
#include "zivid/nfile_os.h"
#include "zivid/rnexec/zarnd_lock.h"

namespace zarn::xgui::test {
namespace {

namespace fs = std::filesystem;

const char* const kSources[] = {"heat.f", "sweep.f", "totals.f"};

// What a run of the pipeline showed while it ran.
struct Observed {
    std::vector<std::string> activities;  // status line texts, each change once
    std::vector<int> stageFile;           // values of the stage file, each change once
    bool readyWhileRunning = false;
};

class PipelineTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        daemon_ = std::make_unique<zarn::test::InetdDaemon>(std::string(ZARN_TREE_DIR),
                                                            zarn::test::perUserAccount());
    }
    void TearDown() override {
        XTest::TearDown();
        daemon_.reset();
    }

    // The example project copied into `directory` (below the test's own),
    // opened in a fresh xzarn that talks to the test's daemon.
    void openProject(const std::string& directory) {
        projectDir_ = dir_->file(directory);
        fs::create_directories(projectDir_);
        for (const char* name : {"heat.f", "sweep.f", "totals.f", "grid.inc"})
            fs::copy_file(std::string(ZARN_SOURCE_DIR) + "/examples/heat/" + name, projectDir_ + "/" + name);
        openApp();
        // Unless told to use the test's daemon, the GUI keeps the record it
        // made at start-up, as with a user's own daemon.
        if (useTestDaemon_) app_->stages.processes.server = daemon_->server();
        app_->project.file = projectDir_ + "/heat.xzp";
        for (const char* name : kSources) app_->project.variants[0].files.push_back(projectDir_ + "/" + name);
    }

    std::string workDir() const { return projectDir_ + "/ZARN/" + projectName_; }

    // A make whose first stage cannot write its database in the project
    // copied into `directory`: the dialog says why, within the screen.
    void expectTheStageSaysWhyItCannotWrite(const std::string& directory);

    // Chooses a make item and runs the event loop until the pipeline is over.
    Observed make(const char* item, const std::function<void()>& whileRunning = {}) {
        // Without the click's own pump, which could run every stage before
        // the first look at the status line.
        activateOnly(widgetAt(app_->topLevel, std::string("*makePullDown.") + item));
        if (whileRunning) whileRunning();
        return waitForReady();
    }

    Observed waitForReady() {
        Observed seen;
        Widget status = widgetAt(app_->topLevel, "*status.status");
        auto note = [&] {
            const std::string activity = Field_Text(status);
            if (seen.activities.empty() || seen.activities.back() != activity) seen.activities.push_back(activity);
            // READY says that nothing runs: never while a stage still works.
            if (activity == "READY" && Count_Processes(*app_) > 0 && !seen.readyWhileRunning) {
                seen.readyWhileRunning = true;
                ADD_FAILURE() << "READY while a stage runs";
            }
            const int stage = fs::exists(workDir() + "/data/stage") ? Read_Stage_Number(workDir() + "/data") : -1;
            if (stage >= 0 && (seen.stageFile.empty() || seen.stageFile.back() != stage))
                seen.stageFile.push_back(stage);
        };
        const bool ended = runUntil(
            app_->appContext,
            [&] {
                note();
                return Count_Processes(*app_) == 0 && Field_Text(status) == "READY";
            },
            300);
        EXPECT_TRUE(ended) << "the pipeline did not end; log:\n" << Log_Text(*app_);
        return seen;
    }

    // Chooses a make item, and calls `arm` once the status line first shows
    // `activity`: by a timer set as it changes, which the event loop runs
    // after the stage has been started and before any stream of it. The
    // faults armed are cleared when the pipeline is over.
    Observed makeArmed(const char* item, const std::string& activity, std::function<void()> arm) {
        return makeArmedAt(item, {{activity, std::move(arm)}});
    }

    // The same with an arm for each of several activities, each called once.
    Observed makeArmedAt(const char* item, std::vector<std::pair<std::string, std::function<void()>>> arms) {
        struct Arming {
            std::string at;
            std::function<void()> arm;
            bool armed = false;
        };
        std::vector<std::unique_ptr<Arming>> armings;
        for (auto& [activity, arm] : arms) armings.push_back(std::make_unique<Arming>(Arming{activity, std::move(arm)}));
        const XtCallbackProc watch = [](Widget field, XtPointer data, XtPointer) {
            auto* armingAt = static_cast<Arming*>(data);
            if (armingAt->armed || Field_Text(field) != armingAt->at) return;
            armingAt->armed = true;
            XtAppAddTimeOut(
                XtWidgetToApplicationContext(field), 0,
                [](XtPointer armed, XtIntervalId*) { static_cast<Arming*>(armed)->arm(); }, armingAt);
        };
        Widget status = widgetAt(app_->topLevel, "*status.status");
        for (const auto& arming : armings) XtAddCallback(status, XmNvalueChangedCallback, watch, arming.get());
        Observed seen = make(item);
        for (const auto& arming : armings) XtRemoveCallback(status, XmNvalueChangedCallback, watch, arming.get());
        os_fail_clear();
        for (const auto& arming : armings) EXPECT_TRUE(arming->armed) << arming->at << " never shown";
        return seen;
    }

    // A screenshot of a dialog's shell once the server shows it: on a busy
    // machine the hook that answers it may run before its window is mapped.
    void screenshotShown(Widget shell, const std::string& name) {
        Display* display = XtDisplay(shell);
        EXPECT_TRUE(runUntil(
            app_->appContext,
            [&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(display, XtWindow(shell), &attributes) != 0 &&
                       attributes.map_state == IsViewable;
            },
            10))
            << name << " never shown";
        screenshot(shell, name);
    }

    // The driver run on the project's settings and sources (an .xzp written
    // from them) into `database` and `target`.
    zarn::test::RunResult runDriver(const std::string& database, const std::string& target) {
        const std::string xzp = dir_->file("same.xzp");
        Write_Settings(app_->ini, xzp, app_->project.settings);
        app_->ini.Set_Ini_Int(xzp, "Files", "number", 3);
        for (int i = 0; i < 3; ++i)
            app_->ini.Set_Ini_String(xzp, "Files", "file" + std::to_string(i),
                                     app_->project.variants[0].files[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(app_->ini.Write_Ini_File(xzp));
        return zarn::test::runProgram(std::string(ZARN_TREE_DIR) + "/zarn", {xzp, "-m" + database, "-tg" + target},
                                      dir_->path(),
                                      {{"ZARN", std::string(ZARN_TREE_DIR)}});
    }

    std::unique_ptr<zarn::test::InetdDaemon> daemon_;
    bool useTestDaemon_ = true;
    std::string projectDir_;
    std::string projectName_ = "heat";
};

// A generated file without its header (the leading lines marked "zarn"),
// which names the file, the date and the version.
std::string withoutHeader(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string text;
    bool header = true;
    while (std::getline(in, line)) {
        if (header && line.size() >= 4 && line.compare(line.size() - 4, 4, "zarn") == 0) continue;
        header = false;
        text += line + "\n";
    }
    return text;
}

// The files of a target directory without their headers, the directory's
// own path (which the Makefile names) written as "<target>".
std::map<std::string, std::string> directoryContents(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string text = withoutHeader(entry.path());
        for (std::size_t at; (at = text.find(directory)) != std::string::npos;)
            text.replace(at, directory.size(), "<target>");
        files[entry.path().filename().string()] = text;
    }
    return files;
}

TEST_F(PipelineTest, ParallelActionWritesWhatTheDriverWrites) {
    openProject("heat");
    const Observed seen = make("parallel");
    // Numbered by the stage table the driver numbers by: 6 after the
    // generator, 7 when the Makefile completes the build.
    EXPECT_EQ(seen.stageFile, (std::vector<int>{0, 1, 2, 3, 4, 6, 7})) << Log_Text(*app_);
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SYNTAX ANALYSIS", "I/O SETS ESTIMATION", "PARALLEL ANALYSIS",
                                        "LOAD BALANCING", "SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}));
    const std::string target = workDir() + "/parallel";
    EXPECT_EQ(app_->project.settings.targetDir, target);
    EXPECT_EQ(app_->project.variants[0].readyLevel, 7);
    EXPECT_TRUE(app_->project.variants[0].wasCompiled);
    ASSERT_TRUE(Is_Program_Loaded(*app_));
    EXPECT_EQ(app_->stages.pipeline.loadArguments.front(), "database");
    EXPECT_EQ(app_->stages.pipeline.loadArguments.back(), "&" + workDir() + "/data/project.prj");
    // The file list as the project layer fills it, with the statistics.
    Widget matrix = widgetAt(app_->topLevel, "*viewFile*mwFile");
    XbaeMatrixAddRows(matrix, 0, nullptr, nullptr, nullptr, 3);
    for (int row = 0; row < 3; ++row)
        XbaeMatrixSetCell(matrix, row, 0, const_cast<char*>(app_->project.variants[0].files[static_cast<std::size_t>(row)].c_str()));
    Start_File_Info(*app_, matrix, app_->project.variants[0].files);
    runUntil(app_->appContext, [&] { return app_->stages.work.statWorkProc == 0; }, 10);
    screenshot(app_->topLevel, "work-area-after-parallel");

    // The driver with the same settings and sources.
    const zarn::test::RunResult driver = runDriver(dir_->file("driver.db"), dir_->file("driver.par"));
    ASSERT_EQ(driver.status, 0) << driver.out << driver.err;
    auto ours = directoryContents(target);
    auto theirs = directoryContents(dir_->file("driver.par"));
    // Both mark the directory as the pipeline's (the driver's mark lists
    // what it wrote as well); the report zarn.pan writes is the driver's own.
    EXPECT_TRUE(isMark(ours.at(".zarn"), PipelineDirectory::target));
    EXPECT_TRUE(isMark(theirs.at(".zarn"), PipelineDirectory::target));
    theirs.erase(".zarn");
    ours.erase(".zarn");
    theirs.erase("project.prj.PAR");
    std::set<std::string> ourNames, theirNames;
    for (const auto& [name, text] : ours) ourNames.insert(name);
    for (const auto& [name, text] : theirs) theirNames.insert(name);
    EXPECT_EQ(ourNames, theirNames);
    for (const auto& [name, text] : theirs) {
        if (!ours.contains(name)) continue;
        EXPECT_EQ(ours.at(name), text) << name;
    }
    for (const char* name : {"Makefile", "master.prj", "worker.prj", "LOAD", "libZARN.a", "master00.f", "net.inc"})
        EXPECT_TRUE(ours.contains(name)) << name;

    // Built once, the parallel action only generates again; the project's
    // extra files follow the generator's lines in both lists.
    app_->project.extraFiles = {projectDir_ + "/timer.c"};
    const Observed again = make("parallel");
    EXPECT_EQ(again.activities, (std::vector<std::string>{"SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}));
    for (const char* list : {"master.prj", "worker.prj"}) {
        const std::string text = withoutHeader(target + "/" + list);
        EXPECT_EQ(text, theirs.at(list) + projectDir_ + "/timer.c\n") << list;
    }
}

// A project begun with Project > New builds the Makefile that the driver
// writes for the same sources with no options at all: both take the tools of
// the profile's tools.cfg, never the generic f77 of the built-in defaults.
TEST_F(PipelineTest, ANewProjectBuildsTheDriversMakefile) {
    openProject("heat");
    const std::vector<std::string> sources = app_->project.variants[0].files;
    activate(widgetAt(app_->topLevel, "*projectPullDown.new"));
    EXPECT_EQ(app_->project.settings.fc, "mpif77");
    app_->project.file = projectDir_ + "/heat.xzp";
    app_->project.variants[0].files = sources;
    make("parallel");
    const std::string target = workDir() + "/parallel";
    ASSERT_TRUE(fs::exists(target + "/Makefile")) << Log_Text(*app_);

    fs::create_directories(dir_->file("home"));
    std::vector<std::string> arguments = sources;
    arguments.push_back("-m" + dir_->file("driver.db"));
    arguments.push_back("-tg" + dir_->file("driver.par"));
    const zarn::test::RunResult driver = zarn::test::runProgram(
        std::string(ZARN_TREE_DIR) + "/zarn", arguments, dir_->path(),
        {{"ZARN", std::string(ZARN_TREE_DIR)}, {"HOME", dir_->file("home")}});
    ASSERT_EQ(driver.status, 0) << driver.out << driver.err;
    const std::string ours = directoryContents(target).at("Makefile");
    EXPECT_EQ(ours, directoryContents(dir_->file("driver.par")).at("Makefile"));
    EXPECT_NE(ours.find("mpif77"), std::string::npos) << ours;
}

// The target directory is the pipeline's only for what it wrote: the user's
// output file and notes there stay across builds, information only leaves
// the directory as it is, and a program built from the last generation goes
// only when the user says so.
TEST_F(PipelineTest, TheUsersFilesInTheTargetStay) {
    openProject("heat");
    make("parallel");
    const std::string target = workDir() + "/parallel";
    ASSERT_TRUE(fs::exists(target + "/Makefile")) << Log_Text(*app_);
    dir_->write("heat/ZARN/heat/parallel/results.dat", "the program's output\n");
    fs::create_directories(target + "/notes");
    dir_->write("heat/ZARN/heat/parallel/notes/run1.txt", "fast\n");
    dir_->write("heat/ZARN/heat/parallel/master", "a program the user built\n");

    // Information only, rebuilt from the start: the target is not touched,
    // and "Built:" still tells when the program was built.
    Set_Project_Time(*app_, "Tue Dec 15 18:13:59 2026");
    answerDialogs({Press::Ok});
    make("info");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, Rebuild_Question(5, true, false));
    EXPECT_EQ(app_->project.time, "Tue Dec 15 18:13:59 2026");
    for (const char* name : {"Makefile", "master00.f", "master", "results.dat", "notes/run1.txt"})
        EXPECT_TRUE(fs::exists(target + "/" + name)) << name;

    // The next generation asks before it removes the program; kept, nothing runs.
    answerDialogs({Press::Cancel});
    Observed seen = make("parallel");
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[1].text.find("removes the parallel program (master)"), std::string::npos) << shown_[1].text;
    EXPECT_EQ(seen.activities, std::vector<std::string>{"READY"});
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/master"), "a program the user built\n");

    answerDialogs({Press::Ok});
    seen = make("parallel");
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}));
    EXPECT_FALSE(fs::exists(target + "/master"));
    EXPECT_TRUE(fs::exists(target + "/Makefile"));
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/results.dat"), "the program's output\n");
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/notes/run1.txt"), "fast\n");

    // The Makefile the build wrote, changed by the user since: kept aside,
    // said in a message, and a new one generated.
    dir_->write("heat/ZARN/heat/parallel/Makefile", "all:\n\tgfortran *.f\n");
    answerDialogs({Press::Ok});
    seen = make("parallel");
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_NE(shown_[3].text.find("Makefile as Makefile.edited"), std::string::npos) << shown_[3].text;
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/Makefile.edited"), "all:\n\tgfortran *.f\n");
    EXPECT_NE(dir_->read("heat/ZARN/heat/parallel/Makefile").find("zarn"), std::string::npos);
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}));

    // A Makefile of the user's that no build wrote: the make is refused and
    // the file stays.
    fs::remove(target + "/Makefile");
    answerDialogs({Press::Ok});
    make("info");
    dir_->write("heat/ZARN/heat/parallel/Makefile", "all:\n\tgfortran *.f\n");
    answerDialogs({Press::Ok});
    seen = make("parallel");
    ASSERT_EQ(shown_.size(), 6u);
    // Said in the driver's words for the same target, with no exit code of
    // a command that never ran.
    EXPECT_EQ(shown_[5].text,
              Fold_Message("Directory " + target +
                               " is not used for ZARN 77 files: it holds Makefile, which ZARN 77 did not write",
                           kDialogLineWidth));
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/Makefile"), "all:\n\tgfortran *.f\n");
}

// The GUI and the driver clear a target by the same record: each replaces
// what the other wrote, with nothing kept aside, and leaves the user's files.
TEST_F(PipelineTest, TheDriverRebuildsAGuiTargetAndBack) {
    openProject("heat");
    make("parallel");
    const std::string target = workDir() + "/parallel";
    ASSERT_TRUE(fs::exists(target + "/Makefile")) << Log_Text(*app_);
    dir_->write("heat/ZARN/heat/parallel/results.dat", "the program's output\n");

    const zarn::test::RunResult driver = runDriver(dir_->file("driver.db"), target);
    ASSERT_EQ(driver.status, 0) << driver.out << driver.err;
    auto keptAside = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target))
            if (entry.path().filename().string().find(".edited") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    };
    EXPECT_EQ(keptAside(), std::vector<std::string>{}) << driver.err;
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/results.dat"), "the program's output\n");

    // The driver's target built again by the GUI: no message, nothing aside.
    const std::size_t shown = shown_.size();
    const Observed seen = make("parallel");
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}));
    EXPECT_EQ(shown_.size(), shown);
    EXPECT_EQ(keptAside(), std::vector<std::string>{});
    for (const char* name : {"Makefile", "master.prj", "LOAD", "libZARN.a", "master00.f"})
        EXPECT_TRUE(fs::exists(target + "/" + name)) << name;
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/results.dat"), "the program's output\n");
}

// The bytes of every regular file below `root`, by path: what must not
// change while another run holds the directories.
std::map<std::string, std::string> treeBytes(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_symlink() && entry.is_regular_file())
            files[entry.path().string()] = zarn::test::readText(entry.path().string());
    return files;
}

// The GUI and the driver on the same directories, in both orders: the
// second is refused with the lock's own words and nothing of the first's is
// cleared, renamed or written over.
TEST_F(PipelineTest, TheGuiAndTheDriverNeverClearWhatTheOtherBuilds) {
    openProject("heat");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    auto driverOnTheGuisDirectories = [&] {
        return zarn::test::runProgram(std::string(ZARN_TREE_DIR) + "/zarn",
                                      {projectDir_ + "/heat.f", projectDir_ + "/sweep.f", projectDir_ + "/totals.f",
                                       "-m" + database, "-tg" + target, "-savetmp"},
                                      dir_->path(), {{"ZARN", std::string(ZARN_TREE_DIR)}});
    };

    // The GUI first: a driver started while its build runs is refused.
    zarn::test::RunResult driver;
    make("parallel", [&] { driver = driverOnTheGuisDirectories(); });
    EXPECT_EQ(driver.status, -6);
    EXPECT_NE(driver.err.find("2129 : **Error** Database directory " + database + " is in use by another ZARN 77 run"),
              std::string::npos)
        << driver.err;
    for (const char* name : {"Makefile", "master.prj", "master00.f", "LOAD", "libZARN.a"})
        EXPECT_TRUE(fs::exists(target + "/" + name)) << name << "\n" << Log_Text(*app_);
    for (const auto& entry : fs::directory_iterator(target))
        EXPECT_EQ(entry.path().filename().string().find(".edited"), std::string::npos) << entry.path();
    EXPECT_TRUE(shown_.empty());

    // The driver first (its database, then its target, held as its run
    // holds them): the GUI's make says so and touches nothing.
    const auto before = treeBytes(workDir());
    Unload_Database(*app_);
    app_->project.variants[0].wasCompiled = false;
    for (const auto& [dir, kind, words] :
         {std::tuple{database, PipelineDirectory::database, "Database directory "},
          std::tuple{target, PipelineDirectory::target, "Target directory "}}) {
        DirectoryClaim held = claimAndLock(dir, kind, LockInheritance::byStages);
        ASSERT_TRUE(held.taken());
        const std::size_t shown = shown_.size();
        answerDialogs({Press::Ok});
        make("parallel");
        ASSERT_EQ(shown_.size(), shown + 1) << Log_Text(*app_);
        EXPECT_EQ(shown_.back().text, words + dir + " is in use by another ZARN 77 run");
        EXPECT_EQ(treeBytes(workDir()), before);
    }

    // Once the GUI's build is over the driver takes the directories.
    driver = driverOnTheGuisDirectories();
    EXPECT_EQ(driver.status, 0) << driver.err;
}

// Removing a project is refused while a run builds in its directories, in
// the lock's words and with nothing touched, and the project stays open;
// afterwards it takes what the builds wrote and keeps the user's own
// output, which the question names.
TEST_F(PipelineTest, RemovingAProjectWaitsForTheRunAndKeepsTheUsersFiles) {
    openProject("heat");
    make("parallel");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_TRUE(fs::exists(target + "/Makefile")) << Log_Text(*app_);
    dir_->write("heat/ZARN/heat/parallel/results.dat", "the program's output\n");
    Save_Project(*app_);
    const std::string project = app_->project.file;
    const auto before = treeBytes(workDir());
    {
        // Held as a driver run holds it.
        DirectoryClaim held = claimAndLock(database, PipelineDirectory::database, LockInheritance::byStages);
        ASSERT_TRUE(held.taken());
        answerDialogs({Press::Ok, Press::Ok});
        Confirm_Remove_Project(*app_, project);
        ASSERT_EQ(shown_.size(), 2u);
        EXPECT_EQ(shown_[1].text,
                  Fold_Message("E2716\nFailed to remove the work directory: Database directory " + database +
                                   " is in use by another ZARN 77 run.",
                               kDialogLineWidth));
        EXPECT_EQ(treeBytes(workDir()), before);
        EXPECT_TRUE(fs::exists(project));
        EXPECT_EQ(app_->project.file, project);
        EXPECT_EQ(app_->project.variants[0].files.size(), 3u);
        EXPECT_TRUE(Is_Program_Loaded(*app_));
    }

    const auto answer = app_->dialogHook;
    app_->dialogHook = [&](Widget dialog) {
        screenshot(XtParent(dialog), "remove-project-question");
        answer(dialog);
    };
    answerDialogs({Press::Ok});
    Confirm_Remove_Project(*app_, project);
    app_->dialogHook = answer;
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_NE(shown_[2].text.find("Your own files in " + workDir() + " stay:\n  parallel/results.dat"),
              std::string::npos)
        << shown_[2].text;
    EXPECT_FALSE(fs::exists(project));
    EXPECT_FALSE(fs::exists(database));
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/results.dat"), "the program's output\n");
    for (const char* name : {"Makefile", "master00.f", "master.prj", "LOAD", "libZARN.a"})
        EXPECT_FALSE(fs::exists(target + "/" + name)) << name;
}

// The generated program of a target, as two runs into different places
// compare: without headers and the directory's own path, without its mark
// (whose record differs by what each run wrote) and the driver's .PAR.
std::map<std::string, std::string> generatedProgram(const std::string& target) {
    auto files = directoryContents(target);
    files.erase(".zarn");
    files.erase("project.prj.PAR");
    return files;
}

// The names of the files in which two programs differ ("" when they are
// the same): runtime copies are binary, no help in a failure message.
std::string differences(const std::map<std::string, std::string>& ours,
                        const std::map<std::string, std::string>& theirs) {
    std::string names;
    for (const auto& [name, text] : ours)
        if (!theirs.contains(name) || theirs.at(name) != text) names += " " + name;
    for (const auto& [name, text] : theirs)
        if (!ours.contains(name)) names += " " + name;
    return names;
}

// One stage table and one stage file for both programs: a database stopped
// after a stage by the GUI is resumed by the driver, one stopped by the
// driver by a GUI started afresh (whose saved project says the database is
// not kept in plain files), and the program built is the one a run from
// nothing builds.
TEST_F(PipelineTest, ABuildStoppedByOneProgramIsResumedByTheOther) {
    openProject("heat");
    app_->project.settings.savetmp = true;  // the driver keeps the database it completes
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(runDriver(dir_->file("ref.db"), dir_->file("ref.par")).status, 0);
    const auto reference = generatedProgram(dir_->file("ref.par"));
    ASSERT_TRUE(reference.contains("master00.f"));

    // The GUI's information action ends after the scheduler (5); the same
    // database as it stood after the parallel analysis (3).
    for (const int stopped : {5, 3}) {
        SCOPED_TRACE(stopped);
        fs::remove_all(workDir());
        make("info");
        ASSERT_EQ(Read_Stage_Number(database), 5) << Log_Text(*app_);
        if (stopped != 5) {
            ASSERT_TRUE(Write_Stage_Number(database, stopped));
        }
        const zarn::test::RunResult driver = runDriver(database, target);
        EXPECT_EQ(driver.status, 0) << driver.err;
        EXPECT_NE(driver.err.find("Run stage " + std::to_string(stopped + 1) + " from 7"), std::string::npos)
            << driver.err;
        EXPECT_EQ(differences(generatedProgram(target), reference), "");
        EXPECT_EQ(Read_Stage_Number(database), 7);
    }

    // The driver's database stopped after the scheduler, and a GUI that
    // knows nothing of it.
    Unload_Database(*app_);
    fs::remove_all(workDir());
    fs::create_directories(workDir());
    const zarn::test::RunResult built = runDriver(database, target);
    ASSERT_EQ(built.status, 0) << built.err;
    ASSERT_TRUE(Write_Stage_Number(database, 4));
    SourceVariant& variant = app_->project.variants[0];
    variant.readyLevel = 0;
    variant.wasCompiled = false;
    app_->project.skipDava = false;
    const Observed seen = make("parallel");
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}))
        << Log_Text(*app_);
    EXPECT_TRUE(shown_.empty()) << shown_.front().text;
    EXPECT_EQ(differences(generatedProgram(target), reference), "");
    EXPECT_EQ(Read_Stage_Number(database), 7);
}

// A make resumed over a database file its record does not vouch for moves
// back to the stage that writes it, by the stage table (the information
// action records the scheduler's files under its own number, yet the model
// is the scheduler's), and says so first in the driver's words; a database
// without a readable record starts again from the first stage, and so does
// one a stage left unfinished (a container it never closed, which a stage
// killed as it made the container leaves empty), as the driver does after
// its warning. The build completes either way, and nothing of the
// unfinished database stays.
TEST_F(PipelineTest, AResumeOverADamagedDatabaseSaysWhyAndGoesBack) {
    openProject("heat");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    const std::vector<std::string> everyStage = {"SYNTAX ANALYSIS",   "I/O SETS ESTIMATION", "PARALLEL ANALYSIS",
                                                 "LOAD BALANCING",    "SOURCE GENERATION",   "MAKEFILE GENERATION",
                                                 "READY"};
    enum class Damage { emptied, emptiedWithoutRecord, unclosedContainer };
    const struct {
        std::string file;
        Damage damage;
        std::string warning;
        std::vector<std::string> activities;
    } cases[] = {
        {"$$cflow$$.fls", Damage::emptied,
         "Database file " + database + "/$$cflow$$.fls is empty: processing starts again from zarn.tan",
         {"LOAD BALANCING", "SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}},
        {"0.mod", Damage::emptiedWithoutRecord,
         "Database file " + database + "/stages.zarn is missing: processing starts again from zarn.san", everyStage},
        {"all.out", Damage::unclosedContainer,
         "Database " + database + " was left unfinished: all.out was not closed cleanly; processing starts afresh",
         everyStage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Unload_Database(*app_);
        fs::remove_all(workDir());
        app_->project.variants[0].readyLevel = 0;
        app_->project.variants[0].wasCompiled = false;
        make("info");
        ASSERT_EQ(Read_Stage_Number(database), 5) << Log_Text(*app_);
        if (c.damage == Damage::unclosedContainer) {
            zarn::test::writeText(database + "/" + c.file, "");
        } else {
            ASSERT_TRUE(fs::exists(database + "/" + c.file));
            fs::resize_file(database + "/" + c.file, 0);
        }
        if (c.damage == Damage::emptiedWithoutRecord) fs::remove(database + "/stages.zarn");
        const std::size_t before = shown_.size();
        answerDialogs({Press::Ok});
        const auto answer = app_->dialogHook;
        if (c.damage == Damage::unclosedContainer)
            app_->dialogHook = [&](Widget dialog) {
                screenshotShown(XtParent(dialog), "unfinished-database-warning");
                answer(dialog);
            };
        const Observed seen = make("parallel");
        app_->dialogHook = answer;
        ASSERT_EQ(shown_.size(), before + 1) << Log_Text(*app_);
        EXPECT_EQ(shown_.back().title, "ZARN: Warning");
        // The dialog breaks its lines where it likes.
        std::string text = shown_.back().text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        EXPECT_EQ(text, c.warning);
        EXPECT_EQ(seen.activities, c.activities) << Log_Text(*app_);
        EXPECT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
        EXPECT_TRUE(fs::exists(target + "/master00.f"));
        if (c.damage == Damage::unclosedContainer) EXPECT_FALSE(fs::exists(database + "/" + c.file));
    }
}

// What writers killed on the way left in the directories of a build the GUI
// resumes (a stage's model being saved, a GUI's stage file being replaced,
// a runtime copy) goes before the build goes on, as in a driver run, and
// the build completes.
TEST_F(PipelineTest, AResumedBuildRemovesWhatKilledWritersLeft) {
    openProject("heat");
    make("info");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(Read_Stage_Number(database), 5) << Log_Text(*app_);
    ASSERT_TRUE(Write_Stage_Number(database, 3));
    fs::create_directories(target);
    const std::vector<std::string> leftovers{database + "/$$cflow$$.fls.zarn-tmp-4242", database + "/stage.zarn-tmp-a1B2c3",
                                             target + "/LOAD.zarn-tmp-Zz09aa"};
    for (const std::string& path : leftovers) std::ofstream(path) << "cut";
    make("parallel");
    EXPECT_TRUE(shown_.empty()) << shown_.front().text;
    for (const std::string& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    EXPECT_TRUE(fs::exists(target + "/master00.f"));
}

// A generator that finds nothing parallel (127) completes the build with no
// parallel program: the stage file says complete, the analysis is shown and
// message 32 says why there is no program. "Built:" names no program: the
// one built before is gone with the emptied target; the project is modified
// only for what its file records anew (that the variant is built), so a
// second such build of a saved project leaves it unmodified.
TEST_F(PipelineTest, NothingParallelStillLoadsTheModel) {
    openProject("seq");
    std::ofstream(projectDir_ + "/seq.f") << "      PROGRAM SEQ\n      INTEGER I\n      REAL S\n      S = 0.0\n"
                                             "      DO 10 I = 1, 10\n         S = S + I\n   10 CONTINUE\n"
                                             "      WRITE (*, *) S\n      END\n";
    app_->project.file = projectDir_ + "/heat.xzp";
    app_->project.variants[0].files = {projectDir_ + "/seq.f"};
    const std::string built = "Tue Dec 15 18:13:59 2026";
    Set_Project_Time(*app_, built);
    const auto answer = app_->dialogHook;
    app_->dialogHook = [&](Widget dialog) {
        screenshotShown(XtParent(dialog), "nothing-parallel-message");
        answer(dialog);
    };
    answerDialogs({Press::Ok});
    const Observed seen = make("parallel");
    app_->dialogHook = answer;
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    EXPECT_NE(shown_[0].text.find("nothing in your project\nhas been parallelized"), std::string::npos) << shown_[0].text;
    EXPECT_EQ(seen.stageFile.back(), 7);
    EXPECT_TRUE(Is_Program_Loaded(*app_));
    EXPECT_FALSE(fs::exists(workDir() + "/parallel/Makefile"));
    EXPECT_EQ(app_->project.time, "");
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), "");
    EXPECT_TRUE(app_->project.modified);
    EXPECT_TRUE(app_->project.variants[0].wasCompiled);
    screenshot(app_->topLevel, "nothing-parallel-ready");

    Save_Project(*app_);
    answerDialogs({Press::Ok});
    const Observed again = make("parallel");
    EXPECT_EQ(again.activities, (std::vector<std::string>{"SOURCE GENERATION", "READY"}));
    ASSERT_EQ(shown_.size(), 2u) << Log_Text(*app_);
    EXPECT_EQ(shown_[1].text, shown_[0].text);
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 7);
    EXPECT_EQ(app_->project.time, "");
    EXPECT_FALSE(app_->project.modified);
}

// A make saves a changed project before it builds: a project file that
// cannot be written (its directory is read-only) stops the make there, with
// the save's message naming the file and the reason, before anything is
// cleared or run; the project stays modified.
TEST_F(PipelineTest, AProjectThatCannotBeSavedStopsTheMake) {
    openProject("heat");
    app_->project.modified = true;
    fs::create_directories(workDir());
    fs::permissions(projectDir_, fs::perms::owner_read | fs::perms::owner_exec);
    struct Writable {
        std::string dir;
        ~Writable() { fs::permissions(dir, fs::perms::owner_all); }
    } writable{projectDir_};
    answerDialogs({Press::Ok});
    const Observed seen = make("info");
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    EXPECT_EQ(shown_[0].text, "E2705\nError saving file <" + projectDir_ + "/heat.xzp>.\n" + std::strerror(EACCES));
    EXPECT_EQ(seen.activities, std::vector<std::string>{"READY"});
    EXPECT_EQ(seen.stageFile, std::vector<int>{});
    EXPECT_TRUE(app_->project.modified);
    EXPECT_FALSE(fs::exists(projectDir_ + "/heat.xzp"));
    EXPECT_EQ(Count_Processes(*app_), 0);
}

// A source moved away is named before anything starts, instead of a failed
// syntax analysis that names no file.
TEST_F(PipelineTest, AMissingSourceIsNamedBeforeTheBuild) {
    openProject("gone");
    fs::rename(projectDir_ + "/sweep.f", projectDir_ + "/sweep.f.moved");
    answerDialogs({Press::Ok});
    const Observed seen = make("parallel");
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    EXPECT_NE(shown_[0].text.find(projectDir_ + "/sweep.f"), std::string::npos) << shown_[0].text;
    EXPECT_EQ(seen.stageFile, std::vector<int>{});
    EXPECT_FALSE(fs::exists(workDir() + "/data"));
}

TEST_F(PipelineTest, NoDaemonOrNoExitCodeIsAFailedStage) {
    openProject("heat");
    EXPECT_FALSE(Connect_Daemon(*app_, "no-such-host.invalid", app_->userName));
    rnexec::ServerRecord working = app_->stages.processes.server;

    // Nobody answers where the daemon should be: the stage is not started,
    // and the message says that the daemon is missing and how to start it
    // (the client's own words go to the log).
    rnexec::ServerRecord nowhere = working;
    nowhere.address.port = 1;
    app_->stages.processes.server = nowhere;
    answerDialogs({Press::Ok});
    make("info");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("Failed to start the Syntax Analyzer (zarn.san): the ZARN daemon is not running."),
              std::string::npos)
        << shown_[0].text;
    for (const char* step : {"zarnd under your own account", "make again."})
        EXPECT_NE(shown_[0].text.find(step), std::string::npos) << step << " in " << shown_[0].text;
    EXPECT_EQ(shown_[0].text.find("Not Found"), std::string::npos) << shown_[0].text;
    EXPECT_NE(Log_Text(*app_).find("No zarnd of yours is running"), std::string::npos) << Log_Text(*app_);
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 0);

    // Started, but its streams are not in before the wait is over: the
    // stage is killed and reported as not started.
    app_->stages.processes.server = working;
    app_->stages.processes.connectSeconds = 0;
    answerDialogs({Press::Ok});
    make("info");
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[1].text.find("ZARN Syntax Analyzer (zarn.san) Not Found."), std::string::npos) << shown_[1].text;
    EXPECT_EQ(Count_Processes(*app_), 0);
    app_->stages.processes.connectSeconds = 100;

    // The stage runs, but its exit code cannot be had: never success, and
    // not the stage's failure either.
    app_->stages.processes.server = working;
    answerDialogs({Press::Ok});
    make("info", [&] { app_->stages.processes.server = nowhere; });
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_NE(shown_[2].text.find("Failed to learn how the Syntax Analyzer (zarn.san) ended: the ZARN daemon is not "
                                  "running any more."),
              std::string::npos)
        << shown_[2].text;
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 0);
    app_->stages.processes.server = working;

    // A complete database and no daemon: Yes to the rebuild clears nothing
    // that no daemon could build again, and says what is missing.
    answerDialogs({});
    make("info");
    ASSERT_EQ(Read_Stage_Number(workDir() + "/data"), 5) << Log_Text(*app_);
    const std::string joined = dir_->read("heat/ZARN/heat/data/0.src");
    app_->stages.processes.server = nowhere;
    answerDialogs({Press::Ok, Press::Ok});
    make("info");
    ASSERT_EQ(shown_.size(), 5u);
    EXPECT_EQ(shown_[3].text, Rebuild_Question(5, true, false));
    EXPECT_NE(shown_[4].text.find("the ZARN daemon is not running"), std::string::npos) << shown_[4].text;
    EXPECT_EQ(dir_->read("heat/ZARN/heat/data/0.src"), joined);
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 5);
    app_->stages.processes.server = working;
}

// A daemon that takes connections but answers nothing (stopped with
// SIGSTOP, as a hung one is): asked before anything is cleared, it costs
// the database nothing, and the message names it instead of blaming a
// stage. A stage whose exit code it cannot give has not failed: the stage
// file keeps the last stage completed, and the next make runs it again.
TEST_F(PipelineTest, AStoppedDaemonCostsNothingAndIsNamed) {
    openProject("heat");
    make("info");
    const std::string database = workDir() + "/data";
    ASSERT_EQ(Read_Stage_Number(database), 5) << Log_Text(*app_);
    const auto before = treeBytes(database);
    const std::string daemonName = "port 127.0.0.1:" + std::to_string(daemon_->server().address.port);

    const auto answer = app_->dialogHook;
    int dialogs = 0;
    app_->dialogHook = [&](Widget dialog) {
        screenshot(XtParent(dialog), "stopped-daemon-" + std::to_string(++dialogs));
        answer(dialog);
    };
    // Yes to the rebuild: nothing is cleared, and nothing blames the syntax analyzer.
    kill(daemon_->pid(), SIGSTOP);
    answerDialogs({Press::Ok, Press::Ok});
    make("info");
    kill(daemon_->pid(), SIGCONT);
    ASSERT_EQ(shown_.size(), 2u) << Log_Text(*app_);
    EXPECT_EQ(shown_[0].text, Rebuild_Question(5, true, false));
    EXPECT_NE(shown_[1].text.find("Failed to start the Syntax Analyzer (zarn.san):\nyour zarnd (" + daemonName +
                                  ") did not answer within 5 s."),
              std::string::npos)
        << shown_[1].text;
    EXPECT_EQ(shown_[1].text.find("Not Found"), std::string::npos) << shown_[1].text;
    EXPECT_EQ(treeBytes(database), before);
    EXPECT_EQ(app_->project.variants[0].readyLevel, 5);

    // Stopped while the scheduler runs: its end cannot be learnt.
    ASSERT_TRUE(Write_Stage_Number(database, 3));
    app_->stages.processes.server.answerSeconds = 3;
    answerDialogs({Press::Ok});
    const Observed seen = make("info", [&] { kill(daemon_->pid(), SIGSTOP); });
    kill(daemon_->pid(), SIGCONT);
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"LOAD BALANCING", "READY"}));
    ASSERT_EQ(shown_.size(), 3u) << Log_Text(*app_);
    EXPECT_NE(shown_[2].text.find("Failed to learn how the Time Analyzer (zarn.tan) ended:\nyour zarnd (" +
                                  daemonName + ") did not answer within 3 s."),
              std::string::npos)
        << shown_[2].text;
    EXPECT_EQ(Read_Stage_Number(database), 3);
    EXPECT_EQ(app_->project.variants[0].readyLevel, 3);

    // Answering again, the daemon finishes the build from there.
    app_->dialogHook = answer;
    app_->stages.processes.server.answerSeconds = 25;
    const Observed again = make("info");
    EXPECT_EQ(again.activities, (std::vector<std::string>{"LOAD BALANCING", "READY"}));
    EXPECT_EQ(Read_Stage_Number(database), 5);
}

// The same with the user's own daemon as a user runs it: started as
// `zarnd`, detached, found by the GUI through the lock file in the run
// directory. Stopped, it is named by its real process, lock file and
// socket, the database stays as it was, and the same daemon, continued,
// builds again: no second daemon, nothing left behind at its stop.
TEST_F(PipelineTest, YourOwnStoppedDaemonIsNamedByItsProcessLockFileAndSocket) {
    useTestDaemon_ = false;
    const std::string run = dir_->file("run");
    fs::create_directory(run);
    fs::permissions(run, fs::perms::owner_all);
    const std::vector<std::string> environment = zarn::test::daemonEnvironment(ZARN_TREE_DIR, run);
    const std::string lockFile = run + "/zarnd.lock";
    const std::string socket = run + "/zarnd.user.sock";
    auto lockedPid = [&] {
        const std::string bytes = fs::exists(lockFile) ? zarn::test::readText(lockFile) : std::string();
        const auto record = rnexec::decodeLockFile(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        return record ? record->pid : 0;
    };
    // The GUI looks where the daemon keeps its lock file.
    ASSERT_EQ(setenv("ZARND_RUNDIR", run.c_str(), 1), 0);
    struct Unset {
        ~Unset() { unsetenv("ZARND_RUNDIR"); }
    } unset;
    const zarn::test::ProgramRun started = zarn::test::runZarnd({}, environment, nullptr);
    ASSERT_EQ(started.status, 0) << started.out << started.err;
    const pid_t daemon = lockedPid();
    ASSERT_GT(daemon, 0);
    // Stopped at the end, or when the test fails before it.
    struct Stop {
        const std::vector<std::string>& environment;
        pid_t pid;
        bool done = false;
        void now() {
            done = true;
            kill(pid, SIGCONT);
            const zarn::test::ProgramRun stopped = zarn::test::runZarnd({"-s"}, environment, nullptr);
            EXPECT_EQ(stopped.status, 0) << stopped.out << stopped.err;
        }
        ~Stop() {
            if (!done) now();
        }
    } stop{environment, daemon};

    openProject("heat");
    EXPECT_TRUE(app_->stages.processes.server.localSocket.empty());
    EXPECT_EQ(app_->stages.processes.server.address.port, 0);
    make("info");
    const std::string database = workDir() + "/data";
    ASSERT_EQ(Read_Stage_Number(database), 5) << Log_Text(*app_);
    const auto before = treeBytes(database);

    const auto answer = app_->dialogHook;
    app_->dialogHook = [&](Widget dialog) {
        pump(app_->appContext);
        screenshot(XtParent(dialog), "stopped-own-daemon-" + std::to_string(shown_.size() + 1));
        answer(dialog);
    };
    kill(daemon, SIGSTOP);
    answerDialogs({Press::Ok, Press::Ok});
    make("info");
    kill(daemon, SIGCONT);
    app_->dialogHook = answer;
    ASSERT_EQ(shown_.size(), 2u) << Log_Text(*app_);
    EXPECT_EQ(shown_[0].text, Rebuild_Question(5, true, false));
    // In lines that fit the screen: the dialog was seen whole above.
    std::string words = shown_[1].text;
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_NE(words.find("Failed to start the Syntax Analyzer (zarn.san): your zarnd (process " +
                         std::to_string(daemon) + ", lock file " + lockFile + ", socket " + socket +
                         ") did not answer within 5 s."),
              std::string::npos)
        << shown_[1].text;
    for (const std::string& line : zarn::test::linesOf(shown_[1].text)) EXPECT_LE(line.size(), 90u) << line;
    EXPECT_EQ(treeBytes(database), before);
    EXPECT_EQ(Read_Stage_Number(database), 5);

    // Continued, the same daemon rebuilds; it is still the only one.
    answerDialogs({Press::Ok});
    const Observed again = make("info");
    EXPECT_EQ(again.activities.front(), "SYNTAX ANALYSIS");
    EXPECT_EQ(Read_Stage_Number(database), 5) << Log_Text(*app_);
    EXPECT_EQ(lockedPid(), daemon);
    const zarn::test::ProgramRun second = zarn::test::runZarnd({}, environment, nullptr);
    EXPECT_NE(second.status, 0) << "a second zarnd started beside the first";
    EXPECT_EQ(lockedPid(), daemon);

    stop.now();
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_FALSE(fs::exists(socket));
}

// An Information that cannot show its database (the model cannot be read)
// shows nothing of the build shown before: every figure the panel took from
// the model is blank, not only what the last build was made for. One whose
// rebuild is refused before anything was cleared (a daemon that does not
// answer) leaves the database as it was, and shows its figures still.
TEST_F(PipelineTest, AnInformationThatCannotShowItsDatabaseShowsNoneOfTheOneBefore) {
    openProject("heat");
    make("info");
    ASSERT_TRUE(Is_Program_Loaded(*app_)) << Log_Text(*app_);
    const std::vector<std::string> fields = {"*methodField", "*numField", "*seqField",
                                             "*parField",    "*prizeField", "*prizeMaxField"};
    auto shown = [&] {
        std::map<std::string, std::string> texts;
        for (const std::string& field : fields) texts[field] = Field_Text(widgetAt(app_->topLevel, field));
        return texts;
    };
    const std::map<std::string, std::string> built = shown();
    for (const auto& [field, text] : built) ASSERT_FALSE(text.empty()) << field;
    const std::map<std::string, std::string> blank = [&] {
        std::map<std::string, std::string> texts;
        for (const std::string& field : fields) texts[field] = "";
        return texts;
    }();

    // The model cannot be read, though the database's record vouches for it
    // as it is (a file the record does not vouch for is built again before
    // anything loads it): No to the rebuild only loads it again.
    const std::string database = workDir() + "/data";
    const std::string model = database + "/$$cflow$$.fls";
    const std::vector<std::uint8_t> modelBytes = zarn::test::readBytes(model);
    std::string unrecorded;
    auto recordModel = [&](const std::vector<std::uint8_t>& bytes) {
        zarn::test::writeBytes(model, bytes);
        ASSERT_TRUE(recordCompletedStages(database, Read_Stage_Number(database), unrecorded)) << unrecorded;
    };
    recordModel({'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l', '\n'});
    answerDialogs({Press::Cancel});
    make("info");
    recordModel(modelBytes);
    Widget failed = widgetAt(app_->topLevel, "*readdb");
    ASSERT_TRUE(XtIsManaged(failed));
    EXPECT_FALSE(Is_Program_Loaded(*app_));
    EXPECT_EQ(shown(), blank);
    screenshot(XtParent(failed), "information-unreadable-model-warning");
    XtUnmanageChild(failed);
    screenshot(app_->topLevel, "information-unreadable-model");

    // Shown again; then a rebuild that a stopped daemon cannot make.
    answerDialogs({Press::Cancel});
    make("info");
    ASSERT_EQ(shown(), built);
    kill(daemon_->pid(), SIGSTOP);
    answerDialogs({Press::Ok, Press::Ok});
    make("info");
    kill(daemon_->pid(), SIGCONT);
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_NE(shown_[3].text.find("did not answer"), std::string::npos) << shown_[3].text;
    EXPECT_EQ(shown(), built);
    EXPECT_TRUE(Is_Program_Loaded(*app_));
    screenshot(app_->topLevel, "information-refused");
}

// What the GUI itself writes between the stages, made to fail: the stage
// file (a full disk at its write) ends the build there with the system's
// reason, and the level the GUI keeps stays the file's; extra files that
// cannot join the project lists (a file-size limit at their append) are
// said, and no Makefile is built from lists that lack them. So are the
// project list and the target's mark, each at a full disk:
// the build ends with the file and the reason, "Built:" stays, and the stage
// file stays where it was (a target without its runtime files is not
// recorded as generated, so the next make generates and copies again).
TEST_F(PipelineTest, ResultsThatCannotBeWrittenEndTheBuildWithTheirReason) {
    openProject("heat");
    const std::string database = workDir() + "/data";
    answerDialogs({Press::Ok});
    Observed seen = make("info", [] { os_fail_nth(OsCall::write, 1, ENOSPC); });
    os_fail_clear();
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SYNTAX ANALYSIS", "READY"}));
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    // The first write after the syntax analysis is the database's record.
    EXPECT_EQ(shown_[0].text, "E2705\nError writing file <" + database + "/stages.zarn>.\n" + std::strerror(ENOSPC));
    EXPECT_EQ(Read_Stage_Number(database), 0);
    EXPECT_EQ(app_->project.variants[0].readyLevel, 0);

    make("parallel");
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    const std::string list = dir_->read("heat/ZARN/heat/parallel/master.prj");
    // A line longer than the limit leaves the lists whole and the rest small.
    constexpr rlim_t kLimit = 64 * 1024;
    app_->project.extraFiles = {projectDir_ + "/" + std::string(kLimit, 'x') + ".c"};
    const rlimit unlimited = [] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        return limit;
    }();
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    answerDialogs({Press::Ok});
    seen = make("parallel", [&] {
        const rlimit limited{kLimit, unlimited.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    });
    setrlimit(RLIMIT_FSIZE, &unlimited);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SOURCE GENERATION", "READY"}));
    ASSERT_EQ(shown_.size(), 2u) << Log_Text(*app_);
    EXPECT_EQ(shown_[1].text, "E2705\nError writing file <" + target + "/master.prj>.\n" + std::strerror(EFBIG));
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/master.prj"), list);
    EXPECT_FALSE(fs::exists(target + "/Makefile"));
    // Where it was when the generator began.
    EXPECT_EQ(Read_Stage_Number(database), 4);

    // Each at the first write after the stage of the activity has started
    // (before the make when there is none); a resumed information's first
    // write is its project list, the Makefile generator's the record of
    // what it wrote.
    app_->project.extraFiles.clear();
    const std::string built = "Tue Dec 15 18:13:59 2026";
    Set_Project_Time(*app_, built);
    const struct {
        const char* item;
        int stageBefore;  // written before the make, 0 to leave it
        const char* armedAt;
        std::string text;
        int stageAfter;
        bool makefile;  // whether the Makefile generator ran
    } cases[] = {
        {"info", 3, "", "E2705\nError writing file <" + database + "/project.prj>.\n" + std::strerror(ENOSPC), 3,
         false},
        {"parallel", 0, "MAKEFILE GENERATION",
         "E2705\nError writing file <" + target + "/.zarn>.\n" + std::strerror(ENOSPC), 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.stageBefore != 0) {
            ASSERT_TRUE(Write_Stage_Number(database, c.stageBefore));
        }
        Save_Project(*app_);
        ASSERT_FALSE(app_->project.modified);
        const std::string listBefore = dir_->read("heat/ZARN/heat/data/project.prj");
        const std::size_t shown = shown_.size();
        answerDialogs({Press::Ok});
        const std::string armedAt = c.armedAt;
        // Armed once the stage has been started (the daemon's client writes
        // through the seam too) and before it can end: by a timer set as
        // the status line changes, which the event loop runs before any
        // stream of the stage.
        struct Arming {
            std::string at;
            bool armed = false;
        } arming{armedAt};
        const XtCallbackProc armAt = [](Widget field, XtPointer data, XtPointer) {
            auto* armingAt = static_cast<Arming*>(data);
            if (armingAt->armed || Field_Text(field) != armingAt->at) return;
            armingAt->armed = true;
            XtAppAddTimeOut(XtWidgetToApplicationContext(field), 0,
                            [](XtPointer, XtIntervalId*) { os_fail_nth(OsCall::mkstemp, 1, ENOSPC); }, nullptr);
        };
        Widget status = widgetAt(app_->topLevel, "*status.status");
        if (armedAt.empty()) {
            arming.armed = true;
            os_fail_nth(OsCall::write, 1, ENOSPC);
        }
        XtAddCallback(status, XmNvalueChangedCallback, armAt, &arming);
        make(c.item);
        XtRemoveCallback(status, XmNvalueChangedCallback, armAt, &arming);
        os_fail_clear();
        EXPECT_TRUE(arming.armed);
        ASSERT_EQ(shown_.size(), shown + 1) << Log_Text(*app_);
        EXPECT_EQ(shown_.back().text, c.text);
        EXPECT_EQ(Read_Stage_Number(database), c.stageAfter);
        EXPECT_EQ(app_->project.variants[0].readyLevel, c.stageAfter);
        EXPECT_EQ(dir_->read("heat/ZARN/heat/data/project.prj"), listBefore);
        EXPECT_EQ(fs::exists(target + "/Makefile"), c.makefile);
        // The target holds no program: "Built:" names none.
        EXPECT_EQ(app_->project.time, "");
        EXPECT_FALSE(app_->project.modified);
    }
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), "");

    // With room again the build goes on from there and completes.
    make("parallel");
    EXPECT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    for (const char* name : {"Makefile", "LOAD", "libZARN.a"}) EXPECT_TRUE(fs::exists(target + "/" + name)) << name;
    EXPECT_NE(app_->project.time, built);
}

// A build whose record after the generator meets a full disk (the target's
// mark cannot be replaced) ends naming the mark, and leaves the generator's
// files unrecorded; the next make clears them as the pipeline's and keeps
// nothing aside. A file the user changed since is still kept aside.
TEST_F(PipelineTest, FilesOfABuildStoppedBeforeItsRecordAreNotKeptAside) {
    openProject("heat");
    const std::string target = workDir() + "/parallel";
    // The fifth file made whole after the generator has started: the
    // record of libZARN.a and its copy, of LOAD and its copy, then the
    // record of what the generator wrote.
    answerDialogs({Press::Ok});
    makeArmed("parallel", "SOURCE GENERATION", [] { os_fail_nth(OsCall::mkstemp, 5, ENOSPC); });
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    EXPECT_EQ(shown_[0].text, "E2705\nError writing file <" + target + "/.zarn>.\n" + std::strerror(ENOSPC));
    const TargetRecord record = decodeMarkRecord(dir_->read("heat/ZARN/heat/parallel/.zarn"));
    for (const char* name : {"master.prj", "worker.prj", "Makefile.cfg", "memory.inc", "master00.f"}) {
        EXPECT_TRUE(fs::exists(target + "/" + name)) << name;
        EXPECT_EQ(record.count(name), 0u) << name;
    }

    make("parallel");
    EXPECT_EQ(shown_.size(), 1u) << shown_.back().text;
    EXPECT_TRUE(fs::exists(target + "/Makefile")) << Log_Text(*app_);
    for (const auto& entry : fs::directory_iterator(target))
        EXPECT_EQ(entry.path().filename().string().find(".edited"), std::string::npos) << entry.path();

    const std::string edited = dir_->read("heat/ZARN/heat/parallel/Makefile.cfg") + "# mine\n";
    zarn::test::writeText(target + "/Makefile.cfg", edited);
    answerDialogs({Press::Ok});
    make("parallel");
    ASSERT_EQ(shown_.size(), 2u) << Log_Text(*app_);
    EXPECT_NE(shown_[1].text.find("Makefile.cfg as Makefile.cfg.edited"), std::string::npos) << shown_[1].text;
    EXPECT_EQ(dir_->read("heat/ZARN/heat/parallel/Makefile.cfg.edited"), edited);
}

// A build that ends after the include copies were named in the target's
// mark and before the generator made them takes their lines back, however
// it ends: stopped by the user, or a generator whose streams never came, so
// that a copy an earlier build left at the name (planted here while the
// scheduler runs, since a build clears the target before) stays the
// pipeline's and the next make replaces it without keeping it aside. A
// take-back whose mark cannot be written is named in a dialog.
TEST_F(PipelineTest, ABuildEndedBeforeItsGeneratorCopiedTakesBackTheCopiesLines) {
    openProject("heat");
    const std::string target = workDir() + "/parallel";
    const std::string earlier = "      INTEGER ZARNER\n      PARAMETER (ZARNER = 1)\n";
    std::optional<FileFingerprint> planted;
    const auto plantEarlierCopy = [&] {
        zarn::test::writeText(target + "/error.inc", earlier);
        planted = fingerprintFile(target + "/error.inc");
        std::optional<FileFingerprint> previous;
        std::string failed;
        ASSERT_TRUE(recordTargetFile(target, "error.inc", *planted, previous, failed)) << failed;
    };
    const auto stop = [&] {
        // What Stop does once the user says so, without the question's own
        // event loop, in which the generator could come to its copies.
        Kill_All_Processes(*app_);
        Release_Build_Directories(*app_);
        Show_Ready(*app_, false);
    };
    const std::string markFailed =
        "E2705\nError writing file <" + target + "/.zarn>.\n" + std::strerror(ENOSPC);
    const struct {
        const char* how;
        bool neverConnects;  // the generator's streams are given no time at all
        std::function<void()> atGenerator;
        std::vector<Press> presses;
        std::vector<std::string> dialogs;  // what the dialogs said, in order
        bool takenBack;
    } cases[] = {
        {"stopped", false, stop, {}, {}, true},
        {"its streams never came", true, [] {}, {Press::Ok}, {"ZARN Source Generator (zarn.gen) Not Found."}, true},
        {"stopped, the mark full", false,
         [&] {
             os_fail_nth(OsCall::mkstemp, 1, ENOSPC);
             stop();
         },
         {Press::Ok},
         {markFailed},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Unload_Database(*app_);
        fs::remove_all(workDir());
        app_->project.variants[0].readyLevel = 0;
        app_->project.variants[0].wasCompiled = false;
        const std::size_t before = shown_.size();
        answerDialogs(c.presses);
        (void)makeArmedAt("parallel", {{"LOAD BALANCING",
                                        [&] {
                                            plantEarlierCopy();
                                            if (c.neverConnects) app_->stages.processes.connectSeconds = 0;
                                        }},
                                       {"SOURCE GENERATION", c.atGenerator}});
        app_->stages.processes.connectSeconds = 100;
        EXPECT_EQ(Count_Processes(*app_), 0);
        ASSERT_EQ(shown_.size(), before + c.dialogs.size()) << Log_Text(*app_);
        for (std::size_t i = 0; i < c.dialogs.size(); ++i)
            EXPECT_NE(shown_[before + i].text.find(c.dialogs[i]), std::string::npos) << shown_[before + i].text;
        ASSERT_EQ(zarn::test::readText(target + "/error.inc"), earlier) << "the generator made its copy";
        const TargetRecord record = decodeMarkRecord(readMark(target));
        ASSERT_TRUE(record.contains("error.inc"));
        EXPECT_EQ(record.at("error.inc") == *planted, c.takenBack);
        if (!c.takenBack) continue;

        // The earlier copy is the pipeline's: replaced, nothing kept aside.
        answerDialogs({});
        make("parallel");
        EXPECT_EQ(shown_.size(), before + c.dialogs.size()) << shown_.back().text;
        EXPECT_TRUE(fs::exists(target + "/Makefile")) << Log_Text(*app_);
        EXPECT_NE(zarn::test::readText(target + "/error.inc"), earlier);
        for (const auto& entry : fs::directory_iterator(target))
            EXPECT_EQ(entry.path().filename().string().find(".edited"), std::string::npos) << entry.path();
    }
}

// The runtime files copied after the generator, made to fail at a full
// disk: the record that names a copy in the target's mark before it is made,
// and the copy's own write. The build ends there with a dialog naming the
// file and the reason, the stage file stays where it was when the generator
// began (4), "Built:" and the project stay, and nothing is left that no
// record names. The next make therefore generates again at once (no
// question offers to keep a complete build) and completes, with nothing
// kept aside.
TEST_F(PipelineTest, ARuntimeCopyThatFailsEndsTheBuildAndTheNextMakeGeneratesAgain) {
    openProject("heat");
    make("info");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(Read_Stage_Number(database), 5) << Log_Text(*app_);
    const std::string built = "Tue Dec 15 18:13:59 2026";
    // After the generator, the first write is the record of libZARN.a, the
    // second its copy: the clearing before the generator forgot the line.
    const struct {
        const char* what;
        long write;
        std::string failedFile;
    } cases[] = {
        {"the record", 1, target + "/.zarn"},
        {"the copy", 2, target + "/libZARN.a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set_Project_Time(*app_, built);
        Save_Project(*app_);
        ASSERT_FALSE(app_->project.modified);
        const std::size_t shown = shown_.size();
        const auto answer = app_->dialogHook;
        app_->dialogHook = [&](Widget dialog) {
            screenshotShown(XtParent(dialog), std::string("runtime-copy-failed-") + (c.write == 1 ? "record" : "copy"));
            answer(dialog);
        };
        answerDialogs({Press::Ok});
        const Observed seen =
            makeArmed("parallel", "SOURCE GENERATION", [&] { os_fail_nth(OsCall::write, c.write, ENOSPC); });
        app_->dialogHook = answer;
        EXPECT_EQ(seen.activities, (std::vector<std::string>{"SOURCE GENERATION", "READY"}));
        ASSERT_EQ(shown_.size(), shown + 1) << Log_Text(*app_);
        // Folded where it is longer than a line, as the dialog shows it.
        EXPECT_EQ(shown_.back().text, Fold_Message("E2716\nFailed to copy libZARN.a into " + target + ": " +
                                                       c.failedFile + ": " + std::strerror(ENOSPC) + ".",
                                                   kDialogLineWidth));
        EXPECT_EQ(Read_Stage_Number(database), 4);
        EXPECT_EQ(app_->project.variants[0].readyLevel, 4);
        EXPECT_FALSE(fs::exists(target + "/libZARN.a"));
        EXPECT_FALSE(decodeMarkRecord(readMark(target)).contains("libZARN.a"));
        EXPECT_FALSE(fs::exists(target + "/Makefile"));
        // The program built before is gone with the emptied target.
        EXPECT_EQ(app_->project.time, "");
        EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), "");
        EXPECT_FALSE(app_->project.modified);
        EXPECT_TRUE(Is_Program_Loaded(*app_));

        answerDialogs({});
        const Observed again = make("parallel");
        EXPECT_EQ(again.activities,
                  (std::vector<std::string>{"SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}));
        EXPECT_EQ(shown_.size(), shown + 1) << shown_.back().text;
        EXPECT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
        for (const char* name : {"Makefile", "LOAD", "libZARN.a"})
            EXPECT_TRUE(fs::exists(target + "/" + name)) << name;
        for (const auto& entry : fs::directory_iterator(target))
            EXPECT_EQ(entry.path().filename().string().find(".edited"), std::string::npos) << entry.path();
    }
}

// A complete build keeps what it recorded. Information answered No only
// loads the analysis: the stage file still says the build is complete (7,
// not the information action's 5), so the next parallel make asks nothing.
// "Built:" is the time the build completed, its Makefile's, the same in
// the session that built it and in one that opens the project later, whatever
// the project file remembers (the driver may have completed the build) and
// however often the stage file was written since.
TEST_F(PipelineTest, ACompleteBuildKeepsItsStageFileAndItsTime) {
    openProject("heat");
    make("parallel");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    const std::string built = app_->project.time;
    struct stat makefile {};
    ASSERT_EQ(stat((target + "/Makefile").c_str(), &makefile), 0);
    char text[64] = {};
    std::tm local{};
    ASSERT_NE(localtime_r(&makefile.st_mtime, &local), nullptr);
    ASSERT_GT(std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local), 0u);
    EXPECT_EQ(built, text);
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), built);

    answerDialogs({Press::Cancel});
    const Observed seen = make("info");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, Rebuild_Question(7, true, false));
    EXPECT_EQ(seen.stageFile, std::vector<int>{7});
    EXPECT_EQ(app_->project.variants[0].readyLevel, 7);
    EXPECT_TRUE(Is_Program_Loaded(*app_));
    EXPECT_EQ(app_->project.time, built);
    answerDialogs({});
    const Observed generated = make("parallel");
    EXPECT_EQ(generated.activities, (std::vector<std::string>{"SOURCE GENERATION", "MAKEFILE GENERATION", "READY"}));
    ASSERT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    const std::string rebuilt = app_->project.time;

    // Opened again with another time in its file and a stage file written
    // later than the Makefile.
    Save_Project(*app_);
    const std::string project = app_->project.file;
    ASSERT_TRUE(Close_Project(*app_));
    app_->ini.Set_Ini_String(project, "Project", "time", "Tue Dec 15 18:13:59 2026");
    ASSERT_TRUE(app_->ini.Write_Ini_File(project));
    app_->ini.Free_Ini_File(project);
    ASSERT_TRUE(Write_Stage_Number(database, 7));
    const struct timespec later[2] = {{makefile.st_mtime + 100000, 0}, {makefile.st_mtime + 100000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (database + "/stage").c_str(), later, 0), 0);
    ASSERT_TRUE(Open_Project(*app_, project));
    EXPECT_EQ(app_->project.time, rebuilt);
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), rebuilt);
    screenshot(app_->topLevel, "complete-build-reopened");
}

// What a make may not change in a target: the bytes and the time of each
// regular file, by name.
std::map<std::string, std::pair<std::string, fs::file_time_type>> targetState(const std::string& target) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(target))
        if (!entry.is_symlink() && entry.is_regular_file())
            files[entry.path().filename().string()] = {zarn::test::readText(entry.path().string()),
                                                       entry.last_write_time()};
    return files;
}

// A database that holds a complete build this session did not make (the
// driver's, say): the make asks whether to rebuild it, and No keeps it and
// what was built from it, the target untouched. The parallel program that
// make built stays up to date and is offered as built; the copies with
// pragmas are offered as they are, or made from the database when there are
// none. Yes rebuilds as before, and only then asks about the program.
TEST_F(PipelineTest, NoToARebuildKeepsWhatWasBuiltFromTheDatabase) {
    openProject("heat");
    make("parallel");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    const std::string makeProgram = zarn::test::findProgram("make");
    const zarn::test::Environment env{{"HOME", dir_->path()}};
    const auto built = zarn::test::runProgram(makeProgram, {}, target, env);
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    ASSERT_TRUE(fs::exists(target + "/master"));
    const auto program = targetState(target);
    const std::string builtTime = app_->project.time;
    // As a database the driver completed is found by a GUI that did not build it.
    const auto notBuiltHere = [&] {
        Unload_Database(*app_);
        app_->project.variants[0].wasCompiled = false;
        Set_Project_Time(*app_, "Tue Dec 15 18:13:59 2026");
    };

    notBuiltHere();
    const auto answer = app_->dialogHook;
    app_->dialogHook = [&](Widget dialog) {
        screenshotShown(XtParent(dialog), "rebuild-question-complete-build");
        answer(dialog);
    };
    answerDialogs({Press::Cancel});
    Observed seen = make("parallel");
    app_->dialogHook = answer;
    ASSERT_EQ(shown_.size(), 1u) << shown_.back().text;
    EXPECT_EQ(shown_[0].text, Rebuild_Question(7, false, false));
    EXPECT_EQ(seen.activities, std::vector<std::string>{"READY"}) << Log_Text(*app_);
    EXPECT_EQ(seen.stageFile, std::vector<int>{7});
    EXPECT_TRUE(targetState(target) == program) << "the target changed";
    EXPECT_TRUE(Is_Program_Loaded(*app_));
    EXPECT_TRUE(app_->project.variants[0].wasCompiled);
    EXPECT_EQ(app_->project.time, builtTime);
    screenshot(app_->topLevel, "rebuild-declined-program-kept");
    const auto again = zarn::test::runProgram(makeProgram, {}, target, env);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out.find("mpif77"), std::string::npos) << "make built again:\n" << again.out;

    // The copies with pragmas: made once, then kept by No; gone, made
    // again by No from the database as it is.
    make("pragma");
    const std::string pragmas = workDir() + "/pragmas";
    std::vector<std::string> copies;
    for (const char* name : kSources) copies.push_back(pragmas + "/" + name + ".PRG");
    for (const std::string& copy : copies) ASSERT_TRUE(fs::exists(copy)) << copy << Log_Text(*app_);
    const auto made = targetState(pragmas);
    const struct {
        const char* what;
        bool removed;
        std::vector<std::string> activities;
    } cases[] = {
        {"kept", false, {"READY"}},
        {"made again", true, {"SOURCE GENERATION", "READY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notBuiltHere();
        app_->project.variants[1].files.clear();
        Enable_Pragma_Source(*app_, false);
        if (c.removed)
            for (const std::string& copy : copies) fs::remove(copy);
        const std::size_t shown = shown_.size();
        answerDialogs({Press::Cancel});
        seen = make("pragma");
        ASSERT_EQ(shown_.size(), shown + 1) << shown_.back().text;
        EXPECT_EQ(shown_.back().text, Rebuild_Question(7, false, true));
        EXPECT_EQ(seen.activities, c.activities) << Log_Text(*app_);
        EXPECT_EQ(Read_Stage_Number(database), 7);
        EXPECT_EQ(app_->project.variants[1].files, copies);
        EXPECT_TRUE(app_->project.pragmaReady);
        for (const std::string& copy : copies) EXPECT_TRUE(fs::exists(copy)) << copy;
        if (!c.removed) {
            EXPECT_TRUE(targetState(pragmas) == made) << "the copies changed";
        }
    }
    EXPECT_TRUE(targetState(target) == program) << "the target changed";

    // Yes: everything again, in cleared directories, once the program may go.
    notBuiltHere();
    answerDialogs({Press::Ok, Press::Ok});
    const std::size_t shown = shown_.size();
    seen = make("parallel");
    ASSERT_EQ(shown_.size(), shown + 2) << shown_.back().text;
    EXPECT_EQ(shown_[shown].text, Rebuild_Question(7, false, false));
    EXPECT_NE(shown_[shown + 1].text.find("removes the parallel program (master, worker)"), std::string::npos)
        << shown_[shown + 1].text;
    EXPECT_EQ(seen.activities.front(), "SYNTAX ANALYSIS");
    EXPECT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    EXPECT_FALSE(fs::exists(target + "/master"));
    EXPECT_TRUE(fs::exists(target + "/Makefile"));
}

// A stopped daemon never costs the user the last program built, whichever
// way the make goes to the generator: the generation alone after this
// session's build, No to the rebuild of a database that holds a schedule
// and no program made from it, or Yes to the rebuild. Each asks the daemon
// before the target is cleared, and each ends alike when it does not
// answer: the message names the stage it kept from starting, the program
// and the target stay, the analysis is shown, READY, and the directories
// are let go.
TEST_F(PipelineTest, AStoppedDaemonNeverCostsTheLastProgramBuilt) {
    openProject("heat");
    make("parallel");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    const auto built = zarn::test::runProgram(zarn::test::findProgram("make"), {}, target,
                                              {{"HOME", dir_->path()}});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    ASSERT_TRUE(fs::exists(target + "/master"));
    const auto program = targetState(target);
    const std::string removal = "removes the parallel program (master, worker)";

    const struct {
        const char* way;
        int stageFile;           // written before the make, 0 to leave it
        bool builtThisSession;   // the generation alone follows this session's build
        std::vector<Press> presses;
        std::vector<std::string> questions;  // found in the dialogs before the failure, in order
        const char* stage;                   // named by the failure
    } cases[] = {
        {"generation alone", 0, true, {Press::Ok, Press::Ok}, {removal}, "Source Generator (zarn.gen)"},
        {"kept database", 5, false, {Press::Cancel, Press::Ok, Press::Ok}, {"Rebuild database?", removal},
         "Source Generator (zarn.gen)"},
        {"rebuild", 0, false, {Press::Ok, Press::Ok, Press::Ok}, {"Rebuild database?", removal},
         "Syntax Analyzer (zarn.san)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        if (c.stageFile != 0) {
            ASSERT_TRUE(Write_Stage_Number(database, c.stageFile));
        }
        if (!c.builtThisSession) {
            Unload_Database(*app_);
            app_->project.variants[0].wasCompiled = false;
        }
        shown_.clear();
        answerDialogs(c.presses);
        kill(daemon_->pid(), SIGSTOP);
        const Observed seen = make("parallel");
        kill(daemon_->pid(), SIGCONT);
        ASSERT_EQ(shown_.size(), c.presses.size()) << Log_Text(*app_);
        for (std::size_t i = 0; i < c.questions.size(); ++i)
            EXPECT_NE(shown_[i].text.find(c.questions[i]), std::string::npos) << shown_[i].text;
        EXPECT_NE(shown_.back().text.find(std::string("Failed to start the ") + c.stage + ":\nyour zarnd ("),
                  std::string::npos)
            << shown_.back().text;
        EXPECT_EQ(seen.activities.back(), "READY");
        EXPECT_TRUE(targetState(target) == program) << "the program or its target changed";
        EXPECT_TRUE(Is_Program_Loaded(*app_));
        EXPECT_FALSE(app_->stages.pipeline.databaseLock.held());
        EXPECT_FALSE(app_->stages.pipeline.targetLock.held());
        if (c.stageFile != 0) {
            EXPECT_EQ(Read_Stage_Number(database), c.stageFile);
        }
        ASSERT_TRUE(Write_Stage_Number(database, 7));
        app_->project.variants[0].wasCompiled = true;
    }
    screenshot(app_->topLevel, "stopped-daemon-program-kept");
}

// A build resumed after the generator (stopped while the Makefile was being
// generated) lists each extra file once, as a build from nothing does: the
// lists are those of the whole build, and the Makefile completes it.
TEST_F(PipelineTest, ABuildResumedAfterTheGeneratorListsEachExtraFileOnce) {
    openProject("heat");
    for (const char* name : {"timer.c", "clock.c"}) dir_->write(std::string("heat/") + name, "int unused;\n");
    app_->project.extraFiles = {projectDir_ + "/timer.c", projectDir_ + "/clock.c"};
    make("parallel");
    const std::string database = workDir() + "/data";
    const std::string target = workDir() + "/parallel";
    ASSERT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    const std::string master = zarn::test::readText(target + "/master.prj");
    const std::string worker = zarn::test::readText(target + "/worker.prj");
    EXPECT_NE(master.find(projectDir_ + "/clock.c\n"), std::string::npos) << master;

    ASSERT_TRUE(Write_Stage_Number(database, 6));
    Unload_Database(*app_);
    app_->project.variants[0].wasCompiled = false;
    answerDialogs({Press::Cancel});
    const Observed seen = make("parallel");
    ASSERT_EQ(shown_.size(), 1u) << shown_.back().text;
    EXPECT_EQ(shown_[0].text, Rebuild_Question(6, false, false));
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"MAKEFILE GENERATION", "READY"})) << Log_Text(*app_);
    EXPECT_EQ(Read_Stage_Number(database), 7);
    EXPECT_EQ(zarn::test::readText(target + "/master.prj"), master);
    EXPECT_EQ(zarn::test::readText(target + "/worker.prj"), worker);
    EXPECT_TRUE(fs::exists(target + "/Makefile"));
}

// "Built:" is the time of the last program built, and only a build that
// completed marks the project modified. Sources with pragmas builds no
// program; a Makefile generator that fails (a file-size limit on the daemon,
// which the stage it starts inherits) and a scheduler that fails in the
// information action (named as itself, not as the generator) stamp nothing
// and leave the project unmodified; the failed Makefile generator's build
// emptied the target, so "Built:" then names no program.
TEST_F(PipelineTest, OnlyAProgramBuiltMovesBuilt) {
    openProject("heat");
    make("parallel");
    const std::string database = workDir() + "/data";
    ASSERT_EQ(Read_Stage_Number(database), 7) << Log_Text(*app_);
    const std::string built = "Tue Dec 15 18:13:59 2026";
    Set_Project_Time(*app_, built);
    const Observed pragmas = make("pragma");
    EXPECT_EQ(pragmas.activities, (std::vector<std::string>{"SOURCE GENERATION", "READY"}));
    ASSERT_TRUE(app_->project.pragmaReady) << Log_Text(*app_);
    EXPECT_EQ(app_->project.time, built);

    constexpr rlim_t kLimit = 64;
    const struct {
        const char* item;
        int stageBefore;        // written before the make, 0 to leave it
        const char* limitedAt;  // the activity at which the daemon is limited, "" before the make
        const char* failure;
    } cases[] = {
        {"parallel", 0, "SOURCE GENERATION", "Failed to Generate Makefile."},
        {"info", 3, "", "Failed to Select Parallel Blocks."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        if (c.stageBefore != 0) {
            ASSERT_TRUE(Write_Stage_Number(database, c.stageBefore));
        }
        Save_Project(*app_);
        ASSERT_FALSE(app_->project.modified);
        const std::size_t shown = shown_.size();
        answerDialogs({Press::Ok});
        rlimit unlimited{};
        const rlimit limited{kLimit, RLIM_INFINITY};
        const auto limit = [&] {
            ASSERT_EQ(prlimit(daemon_->pid(), RLIMIT_FSIZE, &limited, &unlimited), 0) << std::strerror(errno);
        };
        const std::string limitedAt = c.limitedAt;
        if (limitedAt.empty()) limit();
        make(c.item, [&] {
            if (limitedAt.empty()) return;
            Widget status = widgetAt(app_->topLevel, "*status.status");
            EXPECT_TRUE(runUntil(app_->appContext, [&] { return Field_Text(status) == limitedAt; }, 300));
            limit();
        });
        ASSERT_EQ(prlimit(daemon_->pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
        ASSERT_EQ(shown_.size(), shown + 1) << Log_Text(*app_);
        EXPECT_EQ(shown_.back().text.rfind(std::string("E2716\n") + c.failure, 0), 0u) << shown_.back().text;
        EXPECT_EQ(Read_Stage_Number(database), 0);
        EXPECT_FALSE(fs::exists(workDir() + "/parallel/Makefile"));
        EXPECT_EQ(app_->project.time, "");
        EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*dateField")), "");
        EXPECT_FALSE(app_->project.modified);
    }
}

// The processor count the field shows is the count built. Typed and left
// without Return (by Tab, or by a click elsewhere) it is taken; a make takes
// what the field shows, and refuses a count the stages do not take before
// anything runs. The information build then schedules for the count shown,
// and the project file the build saves holds it.
TEST_F(PipelineTest, TheProcessorCountShownIsTheCountBuilt) {
    openProject("heat");
    Widget top = app_->topLevel;
    Widget field = widgetAt(top, "*projPanel*opNumField");
    Display* display = XtDisplay(top);
    XSetInputFocus(display, XtWindow(top), RevertToParent, CurrentTime);
    pump(app_->appContext);
    auto press = [&](const char* keysym) {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
        pump(app_->appContext);
    };
    auto type = [&](const std::string& count) {
        XmProcessTraversal(field, XmTRAVERSE_CURRENT);
        pump(app_->appContext);
        XmTextFieldSetString(field, const_cast<char*>(""));
        for (const char digit : count) press(std::string(1, digit).c_str());
        EXPECT_EQ(Field_Text(field), count);
    };

    // Typed, still in the field, and refused by the make: nothing runs.
    type("1");
    answerDialogs({Press::Ok});
    Observed seen = make("info");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("Number of processors must be greater than 1."), std::string::npos) << shown_[0].text;
    EXPECT_EQ(seen.activities, std::vector<std::string>{"READY"});
    EXPECT_FALSE(fs::exists(projectDir_ + "/ZARN"));
    EXPECT_EQ(Field_Text(field), "8");
    EXPECT_EQ(app_->project.settings.np, 8);

    // Left by a click on the file list.
    type("6");
    Widget list = widgetAt(top, "*viewFile*mwFile");
    Position x = 0;
    Position y = 0;
    XtTranslateCoords(list, 20, 40, &x, &y);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    pump(app_->appContext);
    EXPECT_EQ(app_->project.settings.np, 6);

    // Left by Tab, then built.
    type("4");
    press("Tab");
    EXPECT_EQ(app_->project.settings.np, 4);
    screenshot(top, "processors-left-by-tab");
    seen = make("info");
    ASSERT_EQ(shown_.size(), 1u) << shown_.back().text;
    ASSERT_EQ(seen.stageFile.back(), 5) << Log_Text(*app_);
    EXPECT_EQ(Field_Text(widgetAt(top, "*numField")), "4");
    EXPECT_EQ(Field_Text(field), "4");
    IniStore saved;
    EXPECT_EQ(saved.Get_Ini_Int(app_->project.file, "Options", "np", 0), 4);
}

// The pointer's first button pressed and released at the middle of
// `widget` by the X server's own events (through the toolkit's grabs and
// focus, as the user's click goes), without running the event loop.
void clickWithThePointer(Widget widget) {
    Display* display = XtDisplayOfObject(widget);
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(widget, XmNwidth, &width, XmNheight, &height, nullptr);
    Position x = 0;
    Position y = 0;
    XtTranslateCoords(widget, static_cast<Position>(width / 2), static_cast<Position>(height / 2), &x, &y);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

// On a project whose analysis is loaded, a count typed without Return and
// then a click on Make > Parallel program (or the start button) starts the
// make at once: the click is not lost to a dialog shown in the middle of
// it. The count changed takes the build through the stages it changes,
// without asking (the analyses before it stay), and the count is the one
// in the project file, the work area and the target, which the driver's
// build for the same count matches file for file.
TEST_F(PipelineTest, ATypedCountAndAClickOnMakeBuildThatCountAtOnce) {
    openProject("heat");
    Widget top = app_->topLevel;
    make("parallel");
    ASSERT_EQ(Read_Stage_Number(workDir() + "/data"), 7) << Log_Text(*app_);
    ASSERT_TRUE(Is_Program_Loaded(*app_));
    Widget field = widgetAt(top, "*projPanel*opNumField");
    Display* display = XtDisplay(top);
    XSetInputFocus(display, XtWindow(top), RevertToParent, CurrentTime);
    pump(app_->appContext);
    auto type = [&](const std::string& count) {
        XmProcessTraversal(field, XmTRAVERSE_CURRENT);
        pump(app_->appContext);
        XmTextFieldSetString(field, const_cast<char*>(""));
        for (const char digit : count) {
            const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(std::string(1, digit).c_str()));
            XTestFakeKeyEvent(display, code, True, 0);
            XTestFakeKeyEvent(display, code, False, 0);
            XSync(display, False);
            pump(app_->appContext);
        }
        ASSERT_EQ(Field_Text(field), count);
    };

    type("5");
    clickWithThePointer(widgetAt(top, "*menuBar.make"));
    Widget pulldown = widgetAt(top, "*makePullDown");
    ASSERT_TRUE(runUntil(app_->appContext, [&] { return XtIsManaged(pulldown) && XtIsRealized(pulldown); }, 10))
        << "the Make menu was not posted";
    pump(app_->appContext);
    screenshot(XtParent(pulldown), "count-typed-make-menu-posted");
    Widget status = widgetAt(top, "*status.status");
    const auto started = [&] {
        return runUntil(app_->appContext, [&] { return Field_Text(status) != "READY"; }, 10);
    };
    clickWithThePointer(widgetAt(top, "*makePullDown.parallel"));
    ASSERT_TRUE(started()) << "the click started nothing";
    Observed seen = waitForReady();
    EXPECT_TRUE(shown_.empty()) << shown_.front().text;
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"PARALLEL ANALYSIS", "LOAD BALANCING", "SOURCE GENERATION",
                                                          "MAKEFILE GENERATION", "READY"}))
        << Log_Text(*app_);
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 7);
    EXPECT_EQ(app_->project.settings.np, 5);
    EXPECT_EQ(Field_Text(field), "5");
    EXPECT_EQ(Field_Text(widgetAt(top, "*numField")), "5");
    EXPECT_EQ(IniStore().Get_Ini_Int(app_->project.file, "Options", "np", 0), 5);
    screenshot(top, "count-typed-make-clicked-built");

    // The driver's build for the same count and sources: the same files.
    const zarn::test::RunResult driver = runDriver(dir_->file("driver.db"), dir_->file("driver.par"));
    ASSERT_EQ(driver.status, 0) << driver.out << driver.err;
    auto ours = directoryContents(workDir() + "/parallel");
    auto theirs = directoryContents(dir_->file("driver.par"));
    for (const char* aside : {".zarn", "project.prj.PAR"}) {
        ours.erase(aside);
        theirs.erase(aside);
    }
    EXPECT_EQ(ours.size(), theirs.size());
    for (const auto& [name, text] : theirs) {
        ASSERT_TRUE(ours.contains(name)) << name;
        EXPECT_EQ(ours.at(name), text) << name;
    }

    // The start button (the information action) likewise.
    type("3");
    clickWithThePointer(app_->stages.work.startButton);
    ASSERT_TRUE(started()) << "the click started nothing";
    seen = waitForReady();
    EXPECT_TRUE(shown_.empty()) << shown_.front().text;
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"PARALLEL ANALYSIS", "LOAD BALANCING", "READY"}))
        << Log_Text(*app_);
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 5);
    EXPECT_EQ(Field_Text(widgetAt(top, "*numField")), "3");
    EXPECT_EQ(IniStore().Get_Ini_Int(app_->project.file, "Options", "np", 0), 3);

    // Left by a click elsewhere, a count above the maximal count is refused
    // once the click is over, and nothing changes.
    type("999999");
    clickWithThePointer(widgetAt(top, "*viewFile*mwFile"));
    answerDialogs({Press::Ok});
    EXPECT_TRUE(runUntil(app_->appContext, [&] { return !shown_.empty(); }, 10));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text.rfind("W3707\nInvalid number of processors 999999:", 0), 0u) << shown_[0].text;
    EXPECT_EQ(Field_Text(field), "3");
    EXPECT_EQ(app_->project.settings.np, 3);
}

TEST_F(PipelineTest, StageFileResumesAndATouchedSourceRestarts) {
    openProject("heat");
    // The information action ends with zarn.tan: its stage file goes from 3 to 5.
    Observed seen = make("info");
    EXPECT_EQ(seen.stageFile, (std::vector<int>{0, 1, 2, 3, 5})) << Log_Text(*app_);
    EXPECT_EQ(seen.activities.back(), "READY");
    EXPECT_TRUE(Is_Program_Loaded(*app_));

    // A stage file of 3, as a project opened after a stop after zarn.pan
    // would have it: the build goes on with zarn.tan.
    ASSERT_TRUE(Write_Stage_Number(workDir() + "/data", 3));
    app_->project.variants[0].readyLevel = 3;
    // A file of a database name, which only a fresh build clears: one of a
    // stage after the resume point (a file of a completed stage that the
    // record does not list would move the build back to its stage).
    const std::string marker = workDir() + "/data/$$maxGain_cflow$$.fls";
    fs::remove(marker);
    dir_->write("marker", "");
    fs::copy_file(dir_->file("marker"), marker);
    seen = make("info");
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"LOAD BALANCING", "READY"}));
    EXPECT_EQ(seen.stageFile, (std::vector<int>{3, 5}));
    EXPECT_TRUE(fs::exists(marker)) << "a resumed build keeps its database";

    // Complete already: the question; No only loads the model again.
    Unload_Database(*app_);
    answerDialogs({Press::Cancel});
    seen = make("info");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, Rebuild_Question(5, true, false));
    EXPECT_EQ(seen.activities, std::vector<std::string>{"READY"});
    EXPECT_TRUE(Is_Program_Loaded(*app_));

    // A source newer than the database: everything again, in a cleared database.
    const fs::path touched = projectDir_ + "/sweep.f";
    fs::last_write_time(touched, fs::last_write_time(workDir() + "/data/0.src") + std::chrono::seconds(5));
    seen = make("info");
    ASSERT_FALSE(seen.activities.empty());
    EXPECT_EQ(seen.activities.front(), "SYNTAX ANALYSIS");
    EXPECT_EQ(seen.stageFile.back(), 5);
    EXPECT_FALSE(fs::exists(marker) && fs::file_size(marker) == 0) << "a fresh build starts in an empty database";
}

TEST_F(PipelineTest, PragmaActionInADirectoryWithABlank) {
    openProject("my project");
    const Observed seen = make("pragma");
    EXPECT_EQ(seen.stageFile.back(), 7) << Log_Text(*app_);
    const std::string target = workDir() + "/pragmas";
    std::vector<std::string> copies;
    for (const char* name : kSources) copies.push_back(target + "/" + name + ".PRG");
    EXPECT_EQ(app_->project.variants[1].files, copies);
    for (const std::string& copy : copies) EXPECT_TRUE(fs::exists(copy)) << copy;
    EXPECT_TRUE(app_->project.pragmaReady);
    EXPECT_FALSE(fs::exists(workDir() + "/parallel/Makefile"));
}

// The pragma path as the summary and the help tell a user to take it, on a
// sparse product that stays sequential for want of its rows' length. The
// project, saved but never built, is opened as from the command line (and,
// once built, again after its database was removed): the open makes and
// writes nothing. Sources with pragmas writes the copy; With pragmas builds
// from it, still sequential; the count is put into the copy's pattern in
// the editor as the summary's advice has it; the next build is parallel,
// and the program that make builds prints under ./LOAD what the sequential
// program prints.
TEST_F(PipelineTest, ThePragmaPathAsTheAdviceTellsIt) {
    const std::string gfortran = zarn::test::findProgram("gfortran");
    ASSERT_FALSE(gfortran.empty()) << "gfortran is not installed";
    projectName_ = "rows";
    projectDir_ = dir_->file("rows");
    const std::string source = projectDir_ + "/rowcount.f";
    fs::create_directories(projectDir_);
    fs::copy_file(std::string(ZARN_SOURCE_DIR) + "/tan/tests/programs/rowcount/rowcount.f", source);
    // The default profile with a job start of a millisecond, which the
    // product's level pays for only with its count known; kept where the
    // profile names its runtime, so that LOAD and libZARN.a are copied.
    const std::string profile = dir_->file("profiles/fun.std/Generic/f77");
    fs::create_directories(fs::path(profile).parent_path());
    {
        std::ofstream out(profile);
        for (const std::string& line : zarn::test::linesOf(zarn::test::readText(zarn::test::profileWithoutJobStart()))) {
            out << line << "\n";
            if (line.starts_with("$NET")) out << "$JOB_START:10000000\n";
        }
    }
    openApp();
    app_->stages.processes.server = daemon_->server();
    const std::string project = projectDir_ + "/rows.xzp";
    Settings settings = app_->project.settings;
    settings.stdProf = profile;
    Write_Settings(app_->ini, project, settings);
    app_->ini.Set_Ini_Int(project, "Files", "number", 1);
    app_->ini.Set_Ini_String(project, "Files", "file0", source);
    ASSERT_TRUE(app_->ini.Write_Ini_File(project));

    ASSERT_TRUE(Open_Project(*app_, project));
    EXPECT_FALSE(fs::exists(projectDir_ + "/ZARN")) << "opening a project makes nothing";
    make("pragma");
    const std::string copy = workDir() + "/pragmas/rowcount.f.PRG";
    ASSERT_TRUE(fs::exists(copy)) << Log_Text(*app_);
    EXPECT_TRUE(carriesMark(workDir() + "/data", PipelineDirectory::database));

    // Opened again after its database went: nothing is made at the open,
    // and the copies are offered again once the build is done.
    Save_Project(*app_);
    ASSERT_TRUE(Close_Project(*app_));
    fs::remove_all(workDir() + "/data");
    ASSERT_TRUE(Open_Project(*app_, project));
    EXPECT_FALSE(fs::exists(workDir() + "/data"));
    make("pragma");
    ASSERT_TRUE(app_->project.pragmaReady) << Log_Text(*app_);

    // With pragmas, as a user chooses it; the copy as written stays sequential.
    activate(app_->projectDialogs.pragmaEntry);
    ASSERT_EQ(app_->project.current, 1);
    EXPECT_FALSE(fs::exists(workDir() + "/data.pragma")) << "switching the sources makes nothing";
    answerDialogs({Press::Ok});
    make("parallel");
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    EXPECT_NE(shown_[0].text.find("nothing in your project\nhas been parallelized"), std::string::npos) << shown_[0].text;
    EXPECT_TRUE(carriesMark(workDir() + "/data.pragma", PipelineDirectory::database));
    ASSERT_TRUE(Is_Program_Loaded(*app_));

    // The summary's advice for the row loop, its count put in for n.
    SummaryState summary;
    Collect_Summary(*app_->browse->model, summary);
    std::string advice;
    for (Ins* ins : summary.all)
        if (const std::string said = Summary_Explanation(*app_->browse->model, ins);
            said.find("C$ZARN DO REPEATED(n)") != std::string::npos)
            advice = said;
    ASSERT_NE(advice.find("C$ZARN DO REPEATED(n) " + std::string(kLoopPragmaPlace)), std::string::npos) << advice;
    ASSERT_NE(zarn::test::readText(copy).find("C ZARN DO REPEATED(?)"), std::string::npos);

    // The pattern after the loop's DO statement made that pragma in the
    // editor, with Replace All from the end of the text, and saved.
    ASSERT_TRUE(Edit_File(*app_, copy));
    pump(app_->appContext);
    EditorWindow* editor = Find_Editor(*app_, copy);
    ASSERT_NE(editor, nullptr);
    Show_Find_Replace_Dialog(*app_, *editor, true);
    pump(app_->appContext);
    setToggle(editor->find.queryToggle, false);
    XmTextFieldSetString(editor->find.findField, const_cast<char*>("C ZARN DO REPEATED(?)"));
    XmTextFieldSetString(editor->find.replaceField, const_cast<char*>("C$ZARN DO REPEATED(50)"));
    XmTextSetInsertionPosition(editor->text, XmTextGetLastPosition(editor->text));
    activate(editor->find.replaceAllButton);
    ASSERT_TRUE(Save_Editor(*app_, *editor));
    ASSERT_NE(zarn::test::readText(copy).find("\nC$ZARN DO REPEATED(50)\n"), std::string::npos);

    make("parallel");
    EXPECT_EQ(shown_.size(), 1u) << shown_.back().text;
    const std::string target = workDir() + "/parallel";
    ASSERT_TRUE(fs::exists(target + "/Makefile")) << Log_Text(*app_);
    EXPECT_EQ(Log_Text(*app_).find("Pragma DO is not in DO loop"), std::string::npos) << Log_Text(*app_);

    // The program built from it prints the sequential answers.
    const zarn::test::Environment env{{"HOME", dir_->path()}};
    const auto sequential = zarn::test::runProgram(gfortran, {"-std=legacy", "-O", "-o", "sequential", source},
                                                   projectDir_, env);
    ASSERT_EQ(sequential.status, 0) << sequential.err;
    const auto expected = zarn::test::runProgram(projectDir_ + "/sequential", {}, projectDir_, env);
    ASSERT_EQ(expected.status, 0);
    const auto built = zarn::test::runProgram(zarn::test::findProgram("make"), {}, target, env);
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const auto run = zarn::test::runProgram(target + "/LOAD", {"3"}, target, env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected.out);
}

// A user's PARDO over a Gauss-Seidel sweep builds a parallel program whose
// estimate promises a speed-up; the build's end says, where the user looks,
// which dependences the analysis found and the pragma overrides, with the
// warnings that went to the LOG, in words without a byte of the notes' own
// coding.
TEST_F(PipelineTest, TheBuildsEndNamesTheDependencesAUserPardoOverrides) {
    projectName_ = "gs";
    projectDir_ = dir_->file("gs");
    fs::create_directories(projectDir_);
    zarn::test::writeText(projectDir_ + "/gs.f", zarn::test::userPardoOverRecurrences());
    openApp();
    app_->stages.processes.server = daemon_->server();
    app_->project.file = projectDir_ + "/gs.xzp";
    app_->project.variants[0].files.push_back(projectDir_ + "/gs.f");
    answerDialogs({Press::Ok});
    make("parallel");
    ASSERT_TRUE(fs::exists(workDir() + "/parallel/Makefile")) << Log_Text(*app_);
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    EXPECT_EQ(shown_[0].title, "ZARN: Warning");
    const std::string& text = shown_[0].text;
    EXPECT_TRUE(zarn::test::hasNoControlBytes(text));
    EXPECT_NE(text.find("line 12 in file " + projectDir_ + "/gs.f: DO j = 2, n-1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Possibly recursive variable: 'c' (warning 3405)"), std::string::npos) << text;
    EXPECT_NE(text.find("Possible recursion in array 'u' (warning 3406)"), std::string::npos) << text;
    // The same warnings as the analysis put them in the LOG.
    EXPECT_NE(Log_Text(*app_).find("3406 : **Warning**"), std::string::npos) << Log_Text(*app_);
}

TEST_F(PipelineTest, StopEndsTheStageAndNothingFollows) {
    openProject("heat");
    // Continue leaves it running; Stop ends it at once.
    answerDialogs({Press::Cancel, Press::Ok});
    activate(widgetAt(app_->topLevel, "*makePullDown.info"));
    ASSERT_EQ(Count_Processes(*app_), 1);
    activate(widgetAt(app_->topLevel, "*iconFrame.label"));
    EXPECT_EQ(Count_Processes(*app_), 1);
    // A close by the window manager answers Continue.
    auto answerByButtons = app_->dialogHook;
    app_->dialogHook = [&](Widget dialog) { sendCloseRequest(XtParent(dialog)); };
    activate(widgetAt(app_->topLevel, "*iconFrame.label"));
    EXPECT_EQ(Count_Processes(*app_), 1);
    app_->dialogHook = answerByButtons;
    activate(widgetAt(app_->topLevel, "*iconFrame.label"));
    EXPECT_EQ(Count_Processes(*app_), 0);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].title, "ZARN: Stop processing?");
    EXPECT_EQ(shown_[0].text, "Do you really want to stop processing?");
    EXPECT_EQ(shown_[0].buttons, (std::vector<std::string>{"Stop", "Continue", "Help"}));
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*status.status")), "READY");
    // No completion callback after the stop: nothing more starts or writes,
    // and the stage file keeps the last stage completed.
    const int atStop = Read_Stage_Number(workDir() + "/data");
    EXPECT_EQ(app_->project.variants[0].readyLevel, atStop);
    runUntil(app_->appContext, [] { return false; }, 3);
    EXPECT_EQ(Count_Processes(*app_), 0);
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), atStop);
    EXPECT_EQ(app_->project.variants[0].readyLevel, atStop);
    EXPECT_EQ(Field_Text(widgetAt(app_->topLevel, "*status.status")), "READY");
}

// A stop question nobody answers goes away by itself when the build ends:
// there is nothing left to stop, and the build has ended as it would have.
TEST_F(PipelineTest, TheStopQuestionClosesWhenTheBuildEnds) {
    openProject("heat");
    activate(widgetAt(app_->topLevel, "*makePullDown.info"));
    ASSERT_EQ(Count_Processes(*app_), 1);
    Widget question = nullptr;
    app_->dialogHook = [&](Widget dialog) { question = dialog; };
    activate(widgetAt(app_->topLevel, "*iconFrame.label"));
    ASSERT_NE(question, nullptr);
    pump(app_->appContext);
    EXPECT_EQ(XtNameToWidget(app_->topLevel, "*stopdialog"), nullptr) << "the question is gone";
    EXPECT_EQ(Count_Processes(*app_), 0);
    waitForReady();
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 5) << Log_Text(*app_);
    EXPECT_TRUE(Is_Program_Loaded(*app_));
}

// A build that ends with a message while the stop question is up: the
// question goes before the message, instead of waiting behind it (and
// behind the LOG window) until the message is answered.
TEST_F(PipelineTest, TheStopQuestionGoesBeforeTheBuildsLastMessage) {
    openProject("heat");
    std::ofstream(projectDir_ + "/sweep.f", std::ios::app) << "      SUBROUTINE BROKEN(\n      END\n";
    activate(widgetAt(app_->topLevel, "*makePullDown.info"));
    ASSERT_EQ(Count_Processes(*app_), 1);
    Widget question = nullptr;
    std::string message;
    bool questionShownWithMessage = true;
    app_->dialogHook = [&](Widget dialog) {
        if (question == nullptr) {
            question = dialog;
            return;
        }
        XmString text = nullptr;
        XtVaGetValues(dialog, XmNmessageString, &text, nullptr);
        message = textOf(text);
        XmStringFree(text);
        questionShownWithMessage = XtNameToWidget(app_->topLevel, "*stopdialog") != nullptr &&
                                   XtIsManaged(XtNameToWidget(app_->topLevel, "*stopdialog"));
        activate(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    };
    activate(widgetAt(app_->topLevel, "*iconFrame.label"));
    ASSERT_NE(question, nullptr);
    waitForReady();
    EXPECT_NE(message.find("Failed to perform Syntax Analysis."), std::string::npos) << message;
    EXPECT_FALSE(questionShownWithMessage);
    EXPECT_EQ(XtNameToWidget(app_->topLevel, "*stopdialog"), nullptr);
}

// A user at the screen while the daemon is slow to answer: the daemon is
// stopped when the make begins and continued only once the window has
// dealt with what the user did meanwhile, or after 15 s. From a connection
// of its own the user uncovers the main window, clicks Stop, closes the
// window by the window manager and (through the test's own message, which
// comes after all that) chooses another make item.
class SlowDaemonUser {
public:
    struct Seen {
        std::atomic<bool> exposedWhileStopped{false};
        std::atomic<bool> handledWhileStopped{false};
        std::atomic<bool> handled{false};
    };

    SlowDaemonUser(pid_t daemon, Widget topLevel, Widget stopButton, Seen& seen)
        : daemon_(daemon), seen_(seen) {
        Position x = 0;
        Position y = 0;
        XtTranslateCoords(topLevel, 0, 0, &x, &y);
        Dimension buttonWidth = 0;
        Dimension buttonHeight = 0;
        XtVaGetValues(stopButton, XmNwidth, &buttonWidth, XmNheight, &buttonHeight, nullptr);
        Position stopX = 0;
        Position stopY = 0;
        XtTranslateCoords(stopButton, static_cast<Position>(buttonWidth / 2), static_cast<Position>(buttonHeight / 2),
                          &stopX, &stopY);
        const Window target = XtWindow(topLevel);
        Dimension width = 0;
        Dimension height = 0;
        XtVaGetValues(topLevel, XmNwidth, &width, XmNheight, &height, nullptr);
        kill(daemon_, SIGSTOP);
        thread_ = std::thread([=, this] {
            Display* display = XOpenDisplay(nullptr);
            if (display != nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                XSetWindowAttributes attributes{};
                attributes.override_redirect = True;
                attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
                const Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0,
                                                   CopyFromParent, InputOutput, CopyFromParent,
                                                   CWOverrideRedirect | CWBackPixel, &attributes);
                XMapRaised(display, cover);
                XSync(display, False);
                XUnmapWindow(display, cover);
                XDestroyWindow(display, cover);
                XTestFakeMotionEvent(display, -1, stopX, stopY, 0);
                XTestFakeButtonEvent(display, 1, True, 0);
                XTestFakeButtonEvent(display, 1, False, 0);
                sendClientMessage(display, target, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
                sendClientMessage(display, target, "ZARN_TEST_USER");
                XSync(display, False);
                for (int i = 0; i < 1500 && !seen_.handled; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                XCloseDisplay(display);
            }
            continueDaemon();
        });
    }
    ~SlowDaemonUser() {
        thread_.join();
        continueDaemon();
    }
    SlowDaemonUser(const SlowDaemonUser&) = delete;
    SlowDaemonUser& operator=(const SlowDaemonUser&) = delete;

    bool stopped() const { return stopped_; }

private:
    void continueDaemon() {
        stopped_ = false;
        kill(daemon_, SIGCONT);
    }

    pid_t daemon_;
    Seen& seen_;
    std::atomic<bool> stopped_{true};
    std::thread thread_;
};

// What the window does while the daemon is stopped: a redraw, and the
// user's message, on which the parallel make item is pressed.
struct SlowDaemonWatch {
    SlowDaemonUser* user = nullptr;
    SlowDaemonUser::Seen seen;
    Application* app = nullptr;
    Widget parallelItem = nullptr;
    bool infoOnlyAfterSecondMake = false;
};

void onExposeWhileSlow(Widget, XtPointer clientData, XEvent*, Boolean*) {
    auto* watch = static_cast<SlowDaemonWatch*>(clientData);
    if (watch->user != nullptr && watch->user->stopped()) watch->seen.exposedWhileStopped = true;
}

void onUserWhileSlow(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    auto* watch = static_cast<SlowDaemonWatch*>(clientData);
    if (event->type != ClientMessage ||
        event->xclient.message_type != XInternAtom(event->xclient.display, "ZARN_TEST_USER", True))
        return;
    if (watch->user != nullptr && watch->user->stopped()) watch->seen.handledWhileStopped = true;
    (void)screenshot(watch->app->topLevel, "daemon-wait");
    // Without the click's pump: the window is inside the daemon call.
    activateOnly(watch->parallelItem);
    watch->infoOnlyAfterSecondMake = watch->app->infoOnly;
    watch->seen.handled = true;
}

TEST_F(PipelineTest, TheWindowKeepsTurningWhileTheDaemonIsSlow) {
    openProject("heat");
    Widget status = widgetAt(app_->topLevel, "*status.status");
    SlowDaemonWatch watch;
    watch.app = app_.get();
    watch.parallelItem = widgetAt(app_->topLevel, "*makePullDown.parallel");
    XtAddEventHandler(status, ExposureMask, False, onExposeWhileSlow, &watch);
    XtAddEventHandler(app_->topLevel, NoEventMask, True, onUserWhileSlow, &watch);
    // The quit and the Stop asked meanwhile come once the call is back: the
    // save question (the build has changed the project by then) is
    // cancelled, which keeps the program; the stop question is answered
    // Continue, which keeps the build.
    answerDialogs({Press::Help, Press::Cancel});
    bool askedWhileStopped = false;
    auto answer = app_->dialogHook;
    app_->dialogHook = [&](Widget dialog) {
        askedWhileStopped = askedWhileStopped || (watch.user != nullptr && watch.user->stopped());
        answer(dialog);
    };
    Observed seen;
    {
        SlowDaemonUser user(daemon_->pid(), app_->topLevel, widgetAt(app_->topLevel, "*iconFrame.label"),
                            watch.seen);
        watch.user = &user;
        seen = make("info");
        watch.user = nullptr;
    }
    XtRemoveEventHandler(status, ExposureMask, False, onExposeWhileSlow, &watch);
    XtRemoveEventHandler(app_->topLevel, NoEventMask, True, onUserWhileSlow, &watch);
    EXPECT_TRUE(watch.seen.exposedWhileStopped) << "no redraw while the daemon call waited";
    EXPECT_TRUE(watch.seen.handledWhileStopped) << "no event handled while the daemon call waited";
    // The second make started nothing: the build stayed the information one.
    EXPECT_TRUE(watch.infoOnlyAfterSecondMake);
    EXPECT_FALSE(askedWhileStopped) << "a question was asked under the waiting call";
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].text, "Save current project?");
    EXPECT_EQ(shown_[1].title, "ZARN: Stop processing?");
    // The daemon's answers were used: the information build is complete.
    EXPECT_EQ(Read_Stage_Number(workDir() + "/data"), 5) << Log_Text(*app_);
    EXPECT_TRUE(Is_Program_Loaded(*app_));
    EXPECT_FALSE(fs::exists(workDir() + "/parallel/Makefile"));
    EXPECT_EQ(seen.activities.back(), "READY");
}

// A project without a file is saved through the dialog a build asks with;
// its build then fails. The project is saved and nothing of it changed
// since: opening another project (or quitting, which asks the same) asks
// nothing, and the project file holds the project.
TEST_F(PipelineTest, AProjectSavedForItsBuildIsNotAskedAgainWhenTheBuildFails) {
    openProject("heat");
    std::ofstream(projectDir_ + "/sweep.f", std::ios::app) << "      SUBROUTINE BROKEN(\n      END\n";
    // As a new project whose files were added: no file, modified.
    app_->project.file.clear();
    app_->project.modified = true;
    const std::string project = projectDir_ + "/heat.xzp";
    answerFileDialogs({project});
    answerDialogs({Press::Ok});
    const Observed seen = make("parallel");
    ASSERT_EQ(shown_.size(), 2u) << Log_Text(*app_);
    EXPECT_EQ(shown_[0].title, "ZARN: Save project");
    EXPECT_NE(shown_[1].text.find("Failed to perform Syntax Analysis."), std::string::npos) << shown_[1].text;
    EXPECT_EQ(seen.stageFile, std::vector<int>{0});
    EXPECT_FALSE(app_->project.modified);

    const std::string other = projectDir_ + "/other.xzp";
    app_->ini.Set_Ini_Int(other, "Files", "number", 1);
    app_->ini.Set_Ini_String(other, "Files", "file0", projectDir_ + "/heat.f");
    ASSERT_TRUE(app_->ini.Write_Ini_File(other));
    answerDialogs({});
    ASSERT_TRUE(Open_Project(*app_, other));
    EXPECT_EQ(shown_.size(), 2u) << shown_.back().text;
    ASSERT_TRUE(Open_Project(*app_, project));
    EXPECT_EQ(shown_.size(), 2u) << shown_.back().text;
    std::vector<std::string> sources;
    for (const char* name : kSources) sources.push_back(projectDir_ + "/" + name);
    EXPECT_EQ(app_->project.variants[0].files, sources);

    // A build that completes changes what the file records (its time, that
    // it is built): that is offered to be saved.
    fs::copy_file(std::string(ZARN_SOURCE_DIR) + "/examples/heat/sweep.f", projectDir_ + "/sweep.f",
                  fs::copy_options::overwrite_existing);
    make("parallel");
    ASSERT_EQ(Read_Stage_Number(workDir() + "/data"), 7) << Log_Text(*app_);
    EXPECT_TRUE(app_->project.modified);
}

TEST_F(PipelineTest, BrokenSourceFailsWithItsMessageInTheLog) {
    openProject("heat");
    std::ofstream(projectDir_ + "/sweep.f", std::ios::app) << "      SUBROUTINE BROKEN(\n      END\n";
    answerDialogs({Press::Ok});
    const Observed seen = make("parallel");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("Failed to perform Syntax Analysis."), std::string::npos) << shown_[0].text;
    EXPECT_EQ(seen.stageFile, std::vector<int>{0});
    EXPECT_EQ(dir_->read("heat/ZARN/heat/data/stage"), "0\n");
    EXPECT_NE(Log_Text(*app_).find("sweep.f"), std::string::npos) << Log_Text(*app_);
    EXPECT_FALSE(app_->project.variants[0].wasCompiled);
    // The dialog names the source and what is wrong with it, as the log does.
    EXPECT_NE(shown_[0].text.find("Failed to perform Syntax Analysis.\n"), std::string::npos) << shown_[0].text;
    EXPECT_NE(shown_[0].text.find("sweep.f"), std::string::npos) << shown_[0].text;

    // A source that is not there at all: named too.
    fs::remove(projectDir_ + "/sweep.f");
    answerDialogs({Press::Ok});
    make("parallel");
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[1].text.find(projectDir_ + "/sweep.f"), std::string::npos) << shown_[1].text;
}

// A stage that cannot write its database (a file-size limit on the daemon,
// which its stages inherit): the dialog quotes the system's reason that the
// stage printed on the line before its coded message, not only "Unable to
// write database file", and a path longer than a line is folded so that the
// dialog stays within the screen (which the harness checks of every dialog):
// after a slash, and within a directory name longer than a line, which has
// none.
void PipelineTest::expectTheStageSaysWhyItCannotWrite(const std::string& directory) {
    openProject(directory);
    constexpr rlim_t kLimit = 1024;
    rlimit unlimited{};
    const rlimit limited{kLimit, RLIM_INFINITY};
    ASSERT_EQ(prlimit(daemon_->pid(), RLIMIT_FSIZE, &limited, &unlimited), 0) << std::strerror(errno);
    answerDialogs({Press::Ok});
    const Observed seen = make("info");
    ASSERT_EQ(prlimit(daemon_->pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    EXPECT_EQ(seen.activities, (std::vector<std::string>{"SYNTAX ANALYSIS", "READY"}));
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    const std::string& text = shown_[0].text;
    EXPECT_EQ(text.rfind("E2716\nFailed to perform Syntax Analysis.\n", 0), 0u) << text;
    // The reason, right before the coded line it explains (the lines read
    // as one, a fold may break either).
    std::string read = text;
    std::replace(read.begin(), read.end(), '\n', ' ');
    const std::string reason = std::string(": ") + std::strerror(EFBIG) + " ";
    const std::size_t at = read.find(reason);
    ASSERT_NE(at, std::string::npos) << text << "\nlog:\n" << Log_Text(*app_);
    EXPECT_EQ(read.substr(at + reason.size() + 4, 12), " : **Fatal**") << text;
    EXPECT_NE(read.find("Unable to", at), std::string::npos) << text;
    for (const std::string& line : zarn::test::linesOf(text)) EXPECT_LE(line.size(), 80u) << text;
}

TEST_F(PipelineTest, AStageThatCannotWriteItsDatabaseSaysWhyInTheDialog) {
    expectTheStageSaysWhyItCannotWrite(std::string(70, 'p'));
}

TEST_F(PipelineTest, ADirectoryNameLongerThanALineKeepsTheReasonOnTheScreen) {
    expectTheStageSaysWhyItCannotWrite(std::string(212, 'p'));
}

// A make that cannot be built where the project is says so at once, before
// anything is made: in a project directory a group with another member may
// write in (2775), in a dialog that names what to change and fits the
// screen; and for a project whose name holds a line break, which no project
// list or Makefile can hold, before any stage (the driver's rule).
TEST_F(PipelineTest, AMakeThatCannotBeBuiltThereIsRefusedAtOnce) {
    const std::optional<gid_t> shared = zarn::test::sharedGroupOfUser();
    if (!shared) GTEST_SKIP() << "no group with another member can be given to a directory";
    openProject("shared");
    ASSERT_EQ(chown(projectDir_.c_str(), geteuid(), *shared), 0) << std::strerror(errno);
    ASSERT_EQ(chmod(projectDir_.c_str(), 02775), 0);
    answerDialogs({Press::Ok});
    Observed seen = make("parallel");
    ASSERT_EQ(shown_.size(), 1u) << Log_Text(*app_);
    const std::string& text = shown_[0].text;
    EXPECT_EQ(text, Fold_Sentence("Directory " + projectDir_ + "/ZARN is not used for ZARN 77 files: other accounts "
                                  "can rename it, or a directory on its way, in " + projectDir_ +
                                      ", which they can write in: take their write permission away (chmod go-w " +
                                      projectDir_ + "), set its sticky bit (chmod +t " + projectDir_ +
                                      ") or choose another directory",
                                  kDialogLineWidth));
    for (const std::string& line : zarn::test::linesOf(text)) EXPECT_LE(line.size(), kDialogLineWidth) << text;
    EXPECT_EQ(seen.activities, std::vector<std::string>{"READY"});
    EXPECT_FALSE(fs::exists(projectDir_ + "/ZARN")) << "made where another account may rename it";

    ASSERT_EQ(chmod(projectDir_.c_str(), 0755), 0);
    app_->project.file = projectDir_ + "/he\nat.xzp";
    answerDialogs({Press::Ok});
    seen = make("parallel");
    ASSERT_EQ(shown_.size(), 2u) << Log_Text(*app_);
    EXPECT_EQ(shown_[1].text, Fold_Sentence("Directory " + projectDir_ +
                                                "/ZARN/he\nat is not used for ZARN 77 files: its name holds a "
                                                "line break",
                                            kDialogLineWidth));
    EXPECT_EQ(seen.activities, std::vector<std::string>{"READY"});
    EXPECT_FALSE(fs::exists(projectDir_ + "/ZARN"));
}

}  // namespace
}  // namespace zarn::xgui::test

// As root, the tests become "nobody" before anything starts: the per-user
// daemon serves its own account only.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (geteuid() == 0) {
        const zarn::test::Account nobody = zarn::test::perUserAccount();
        const std::string shots = std::string(ZARN_BINARY_DIR) + "/xgui/screenshots";
        std::filesystem::create_directories(shots);
        if (chown(shots.c_str(), nobody.uid, nobody.gid) != 0) return 3;
        if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0) return 3;
        // The leak checker inspects the process at its end, which a changed
        // identity would forbid.
        prctl(PR_SET_DUMPABLE, 1);
    }
    return RUN_ALL_TESTS();
}
