// One table of settings files through both front doors: the files in the
// start directory, $HOME, the program's directory and $ZARN (and a
// project), which file each program reads, and the words every stage is
// then started with by the driver and by the GUI.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/directories.h"
#include "driver/driver.h"
#include "driver/messages.h"
#include "core/resolution.h"
#include "driver/stage_args.h"
#include "testing/temp_dir.h"
#include "xgui/core/startup.h"
#include "xgui/core/switches.h"

namespace zarn::xgui {
namespace {

namespace fs = std::filesystem;
using zarn::test::TempDir;
using Words = std::vector<std::string>;
using Edit = std::function<void(Settings&)>;

// The tools.cfg of the profile both programs choose by default.
constexpr const char* kToolsCfg = "[Options]\nfc=mpif77\nld=mpif77\nldf=-lmpi\n";

// These values repeat kToolsCfg by hand, so the two must change together. Rows apply this first
// and then set what a settings file overrides.
void profileTools(Settings& s) {
    s.fc = "mpif77";
    s.ld = "mpif77";
    s.ldf = "-lmpi";
}

struct File {
    std::string path;  // below the test's root
    std::string text;  // "->name": a link to the root's file `name`
};

// Filled by position, so the order of the fields matters. An empty `refused` also means that the
// GUI must report no note at all.
struct Row {
    const char* name;
    std::vector<File> files;
    std::string project;  // the Options of a project p.xzp, or "" for none
    // The defaults file each program takes, below the root.
    std::string driverReads;
    // May name a file the row never creates: with no defaults file anywhere, both programs still
    // report inst/default.xzarn as their path.
    std::string guiReads;
    std::string refused;  // a file both pass over and name, below the root
    // The settings the stages then get, over each program's built-ins.
    Edit both;
    // Both extra edits may be left out, but `both` may not: expected() calls it unchecked, and an
    // empty std::function throws when called.
    Edit driverOnly = nullptr;
    Edit guiOnly = nullptr;
};

const Row kRows[] = {
    {"~/default.xzarn only: the driver's, not the GUI's",
     {{"home/default.xzarn", "[Options]\nnp=3\nfc=gfortran\nlibPath=/tmp/theirs.a\n"}},
     "",
     "home/default.xzarn",
     "inst/default.xzarn",
     "",
     profileTools,
     [](Settings& s) {
         // The file's libPath has no edit here, so the built-in value is expected to stand. ld
         // stays mpif77, as the file names only fc.
         s.np = 3;
         s.fc = "gfortran";
     }},
    {"./default.xzarn never chooses the tools or the runtime library",
     {{"start/default.xzarn",
       "[Options]\nnp=4\nnCont=40\nfc=/tmp/their-f77\nld=/tmp/their-ld\nldf=-ltheirs\nlibPath=/tmp/theirs.a\n"},
      {"home/default.xzarn", "[Options]\nfc=gfortran\n"},
      {"inst/default.xzarn", "[Options]\nfc=g77\nld=g77\n"}},
     "",
     "start/default.xzarn",
     "start/default.xzarn",
     "",
     [](Settings& s) {
         // np and nCont come from the start directory's file, but fc stays mpif77: neither that
         // file's /tmp/their-f77 nor the gfortran and g77 of the two files passed by may appear.
         profileTools(s);
         s.np = 4;
         s.nCont = 40;
     }},
    {"the installation's file only: its tools over the profile's",
     {{"inst/default.xzarn", "[Options]\nnp=5\nfc=gfortran\nlibPath=/tmp/theirs.a\n"}},
     "",
     "inst/default.xzarn",
     "inst/default.xzarn",
     "",
     [](Settings& s) {
         // The profile's tools go in first, or they would overwrite gfortran. ld and ldf keep the
         // profile's values.
         profileTools(s);
         s.np = 5;
         s.fc = "gfortran";
     }},
    {"no defaults file at all", {}, "", "inst/default.xzarn", "inst/default.xzarn", "", profileTools},
    {"a link in the start directory is passed over",
     {{"secret.ini", "[Options]\nnp=9\nfc=/tmp/their-f77\n"},
      {"start/default.xzarn", "->secret.ini"},
      {"inst/default.xzarn", "[Options]\nnp=6\n"}},
     "",
     "inst/default.xzarn",
     "inst/default.xzarn",
     "start/default.xzarn",
     [](Settings& s) {
         // np is 6 from the installation's file; a 9 would show that the link had been followed.
         profileTools(s);
         s.np = 6;
     }},
    {"the program's directory is the GUI's, $HOME the driver's",
     {{"program/default.xzarn", "[Options]\nnp=7\n"}, {"home/default.xzarn", "[Options]\nnp=3\n"}},
     "",
     "home/default.xzarn",
     "program/default.xzarn",
     "",
     profileTools,
     [](Settings& s) { s.np = 3; },
     [](Settings& s) { s.np = 7; }},
    {"a project's keys over the defaults, its missing keys from them",
     {{"inst/default.xzarn", "[Options]\nnp=5\nff=-O\n"}},
     "[Options]\nnpm=32\nfc=g77\nlibPath=/tmp/theirs.a\n",
     "inst/default.xzarn",
     "inst/default.xzarn",
     "",
     [](Settings& s) {
         // np and ff come from the defaults file, npm and fc from the project. ld remains mpif77
         // beside the project's g77, and the project's libPath is not expected to count.
         profileTools(s);
         s.np = 5;
         s.ff = "-O";
         s.npm = 32;
         s.fc = "g77";
     }},
};

// One directory tree serves the whole table, since the rows run inside a single test. place() lays
// out a row, driverLines() and guiLines() turn settings into words in the order of kStageTable,
// and expectSameLines() compares them stage by stage.
class SettingsResolutionTest : public testing::Test {
protected:
    void SetUp() override {
        registerDriverMessages();
        // All four directories must exist even when a row leaves them empty, because the test's
        // directory_iterator throws on a missing one.
        for (const char* dir : {"start", "home", "program", "inst/config/Generic/f77"})
            fs::create_directories(root.file(dir));
        root.write("inst/config/Generic/f77/tools.cfg", kToolsCfg);
        root.write("prog.f", "      END\n");
    }

    void place(const Row& row) const {
        for (const File& file : row.files) {
            // The name after the two characters of the arrow is taken from the root, not from the
            // link's own directory: "->secret.ini" points at secret.ini in the root.
            if (file.text.starts_with("->"))
                fs::create_symlink(root.file(file.text.substr(2)), root.file(file.path));
            else
                root.write(file.path, file.text);
        }
        // The project's text must end in a newline, or the [Files] header would run on from its
        // last key.
        if (!row.project.empty())
            root.write("p.xzp", row.project + "[Files]\nnumber=1\nfile0=" + root.file("prog.f") + "\n");
    }

    // Every stage's words from the driver given `state`, with the settings
    // `settings` in place of its own when given.
    static std::vector<Words> driverLines(DriverState state, const Settings* settings = nullptr) {
        // Only the Settings part is replaced; the rest of the state stays as the driver read it,
        // so differing words can come only from the settings. `state` is a copy, and the caller's
        // is left alone.
        if (settings != nullptr) static_cast<Settings&>(state.options) = *settings;
        std::vector<Words> lines;
        for (const StageRow& stage : kStageTable) lines.push_back(stageArguments(state, stage.stage));
        return lines;
    }

    std::vector<Words> guiLines(const Settings& settings, const std::string& projectList) const {
        SwitchContext context{settings, root.file("inst/")};
        context.ide = false;
        context.projectList = projectList;
        std::vector<Words> lines;
        for (const StageRow& stage : kStageTable) {
            // A fresh list for each stage, so that no words carry over from the one before.
            Switches words;
            Stage_Switches(context, stage.stage, words);
            lines.push_back(words);
        }
        return lines;
    }

    static void expectSameLines(const std::vector<Words>& got, const std::vector<Words>& expected,
                                const char* program) {
        // Guards the indexing of kStageTable below. A failure here leaves only this helper, and
        // the test goes on.
        ASSERT_EQ(got.size(), kStageTable.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], expected[i]) << program << ", " << kStageTable[i].program;
    }

    // Later edits win: in the first row the driver's fc is mpif77 after `both` and gfortran after
    // `only`, while the GUI, with no edit of its own, keeps mpif77.
    static Settings expected(FrontDoor door, const Row& row, const Edit& only) {
        Settings settings = builtInSettings(door);
        row.both(settings);
        if (only) only(settings);
        return settings;
    }

    TempDir root;
};

TEST_F(SettingsResolutionTest, OneTableThroughBothFrontDoors) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // A defaults file left by the previous row could be chosen in this one, and a link could
        // not be created over it. Removing a link leaves its target.
        for (const char* dir : {"start", "home", "program", "inst"})
            for (const auto& entry : fs::directory_iterator(root.file(dir)))
                if (entry.path().filename() == "default.xzarn") fs::remove(entry.path());
        fs::remove(root.file("p.xzp"));
        place(row);
        // Must outlive `argv`, which keeps a pointer into this string.
        const std::string argument = row.project.empty() ? root.file("prog.f") : root.file("p.xzp");

        // The driver: its whole reading of a run's settings.
        const DriverEnvironment environment{root.file("start/"), root.file("home"), root.file("inst")};
        const char* const argv[] = {"zarn", argument.c_str()};
        testing::internal::CaptureStderr();
        const DriverState driver = readRunSettings(root.file("inst"), environment, 2, argv);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(driver.defaultsPath, root.file(row.driverReads));
        if (!row.refused.empty()) {
            EXPECT_NE(said.find("Defaults file " + root.file(row.refused) + " is not used"), std::string::npos)
                << said;
        }
        const Settings driverExpected = expected(FrontDoor::driver, row, row.driverOnly);
        expectSameLines(driverLines(driver), driverLines(driver, &driverExpected), "zarn");

        // The GUI: its defaults at start, then the project it opens.
        IniStore ini;
        ini.Trust_Installation(root.file("inst/"));
        // No file named xzarn is created there; the path only tells the search which directory is
        // the program's.
        const ResolvedDefaults gui =
            resolveGuiDefaults(ini, root.file("start/"), root.file("program/xzarn"), root.file("inst").c_str());
        EXPECT_EQ(gui.path, root.file(row.guiReads));
        EXPECT_EQ(gui.notes.empty(), row.refused.empty());
        if (!row.refused.empty()) {
            // Stops the test before notes[0] is read from an empty list.
            ASSERT_EQ(gui.notes.size(), 1u);
            EXPECT_EQ(gui.notes[0].path, root.file(row.refused));
        }
        // Without a project the defaults themselves are what is compared.
        Settings project = gui.settings;
        if (!row.project.empty()) readProjectSettings(ini, root.file("p.xzp"), gui.settings, project);
        // The driver's path goes into both GUI lists, so it cannot make them differ.
        const std::string projectList = projectListPath(driver);
        const Settings guiExpected = expected(FrontDoor::gui, row, row.guiOnly);
        expectSameLines(guiLines(project, projectList), guiLines(guiExpected, projectList), "xzarn");
    }
}

}  // namespace
}  // namespace zarn::xgui
