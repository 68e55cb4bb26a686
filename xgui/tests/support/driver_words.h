// The stage command lines of the GUI set beside the driver's for the same
// settings file: the words both send a stage, compared word for word.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/ini.h"
#include "driver/options.h"
#include "driver/stage_args.h"
#include "testing/temp_dir.h"
#include "xgui/core/switches.h"

namespace zarn::xgui::test {

using Words = std::vector<std::string>;

// The words the GUI and the driver agree on for a stage: both lists without
// the words only one of them sends (the driver's project list and reports,
// the GUI's progress display and pragma copies), in sorted order; the
// driver's -Pp in its float form is read as a number.
inline Words comparable(Words words, const Words& dropPrefixes) {
    Words kept;
    for (std::string& word : words) {
        if (std::any_of(dropPrefixes.begin(), dropPrefixes.end(),
                        [&](const std::string& p) { return word.rfind(p, 0) == 0; }))
            continue;
        if (word.rfind("-Pp", 0) == 0) word = "-Pp" + std::to_string(static_cast<int>(std::stod(word.substr(3))));
        kept.push_back(word);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// Writes `settings` as a project file, lets the driver read it and build
// every stage's arguments, and expects the GUI's builders to send the same
// words. `what` names the case in a failure.
inline void expectSameWordsAsTheDriver(const Settings& settings, const std::string& installDir,
                                       const std::string& what) {
    using DriverBuilder = StageArguments (*)(const DriverState&, const std::string&);
    using GuiBuilder = void (*)(const SwitchContext&, Switches&);
    struct Stage {
        const char* name;
        DriverBuilder driver;
        GuiBuilder gui;
        Words driverOnly;  // words only the driver sends this stage
        Words guiOnly;
    };
    const Stage stages[] = {
        {"zarn.dan", dataAnalysisArguments, Dan_Switches, {"&", "-full"}, {"-ide"}},
        {"zarn.pan", parallelAnalysisArguments, Pan_Switches, {"&", "-full", "-info", "-dbnd", "-op"},
         {"-ide", "-pioef"}},
        {"zarn.tan", schedulingArguments, Tan_Switches, {"&", "-lse", "-lre"}, {"-ide"}},
        {"zarn.gen", sourcesGenerationArguments, Gen_Switches, {}, {"-ide"}},
        {"zarn.mak", makefileGenerationArguments, Mak_Switches, {}, {}},
    };
    zarn::test::TempDir dir;
    IniStore ini;
    const std::string file = dir.file("project.xzp");
    Write_Settings(ini, file, settings);
    ASSERT_TRUE(ini.Write_Ini_File(file));

    DriverState state;
    state.installDir = installDir;
    readOptionsSection(state, file);
    // The driver takes its directories from its command line.
    state.options.databaseDir = settings.databaseDir;
    state.options.targetDir = settings.targetDir;

    SwitchContext context{settings, installDir};
    Switches syntax;
    San_Switches(context, syntax);
    EXPECT_EQ(comparable(syntax, {"-ide"}), comparable(syntaxAnalysisArguments(state, "zarn.san"), {"zarn.san", "&"}))
        << what << ", zarn.san";
    for (const Stage& stage : stages) {
        Switches gui;
        stage.gui(context, gui);
        Words driverOnly = stage.driverOnly;
        driverOnly.push_back(stage.name);
        EXPECT_EQ(comparable(gui, stage.guiOnly), comparable(stage.driver(state, stage.name), driverOnly))
            << what << ", " << stage.name;
    }
}

}  // namespace zarn::xgui::test
