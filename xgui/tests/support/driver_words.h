// The stage command lines of the GUI set beside the driver's for the same
// settings file: the words both send a stage, compared word for word.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/directories.h"
#include "driver/ini.h"
#include "driver/options.h"
#include "driver/stage_args.h"
#include "testing/temp_dir.h"
#include "xgui/core/switches.h"

namespace zarn::xgui::test {

using Words = std::vector<std::string>;

// A stage's words without those only one program sends it (the driver's
// .PAR request and the scheduler's project list, the GUI's pragma
// preparation in the parallel analysis): what is left must be the same
// words in the same order.
inline Words without(Words words, const Words& dropPrefixes) {
    Words kept;
    for (std::string& word : words) {
        if (std::any_of(dropPrefixes.begin(), dropPrefixes.end(),
                        [&](const std::string& p) { return word.rfind(p, 0) == 0; }))
            continue;
        kept.push_back(word);
    }
    return kept;
}

// Writes `settings` as a project file, lets the driver read it and build
// every stage's arguments, and expects the GUI's builders to send the same
// words in the same order. `what` names the case in a failure.
inline void expectSameWordsAsTheDriver(const Settings& settings, const std::string& installDir,
                                       const std::string& what) {
    using DriverBuilder = StageArguments (*)(const DriverState&, const std::string&);
    using GuiBuilder = void (*)(const SwitchContext&, Switches&);
    struct Stage {
        const char* name;
        DriverBuilder driver;
        GuiBuilder gui;
        bool projectList;  // the GUI gives this stage the project list
        Words driverOnly;  // words only the driver sends this stage
        Words guiOnly;
    };
    const Stage stages[] = {
        {"zarn.dan", dataAnalysisArguments, Dan_Switches, true, {}, {}},
        {"zarn.pan", parallelAnalysisArguments, Pan_Switches, true, {"-info"}, {"-pioef"}},
        {"zarn.tan", schedulingArguments, Tan_Switches, false, {"&"}, {}},
        {"zarn.gen", sourcesGenerationArguments, Gen_Switches, false, {}, {}},
        {"zarn.mak", makefileGenerationArguments, Mak_Switches, false, {}, {}},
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
    context.ide = false;
    auto driverWords = [&](DriverBuilder builder, const char* program) {
        Words words = builder(state, program);
        words.erase(words.begin());
        return words;
    };
    Switches syntax;
    context.projectList = projectListPath(state);
    San_Switches(context, syntax);
    EXPECT_EQ(syntax, driverWords(syntaxAnalysisArguments, "zarn.san")) << what << ", zarn.san";
    for (const Stage& stage : stages) {
        context.projectList = stage.projectList ? projectListPath(state) : "";
        Switches gui;
        stage.gui(context, gui);
        EXPECT_EQ(without(gui, stage.guiOnly), without(driverWords(stage.driver, stage.name), stage.driverOnly))
            << what << ", " << stage.name;
    }
}

}  // namespace zarn::xgui::test
