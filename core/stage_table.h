// The pipeline's stages in their order, one table for the driver and the
// GUI: the program, the code by which the daemon starts it, the number the
// stage file records once it has completed, its switch builder, the driver's
// banner and the GUI's texts. Both front doors walk this table, so a
// database stopped after any stage by one is resumed by the other.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/switches.h"

namespace zarn {

enum class Stage {
    syntaxAnalysis,
    dataAnalysis,
    parallelAnalysis,
    scheduling,
    collectingInformation,
    sourcesGeneration,
    makefileGeneration,
};

struct StageRow {
    Stage stage;
    std::string_view program;  // below the installation directory
    // The command code by which zarnd starts the program (its protocol's
    // CommandCode); 0 for a stage the GUI never runs.
    int daemonCode;
    // What the stage file says once this stage has completed: the row's
    // position + 1. The driver never records zarn.inf (its run goes on to
    // the generator); the GUI records the information row when its
    // information action, which ends with the scheduler, is complete.
    int stageFileNumber;
    Switches (*switches)(const Settings&, const StageRequest&);
    std::string_view bannerTitle;  // the driver's, padded to 26 characters
    std::string_view failure;      // the GUI's "Failed to %s."
    std::string_view description;  // the GUI's "ZARN %s Not Found."
};

inline constexpr std::string_view kStageBannerPrefix = "** STAGE ";

inline constexpr std::array<StageRow, 7> kStageTable = {{
    {Stage::syntaxAnalysis, "zarn.san", 2, 1, syntaxAnalysisSwitches, " ** SYNTAX ANALYSIS:       ",
     "perform Syntax Analysis", "Syntax Analyzer (zarn.san)"},
    {Stage::dataAnalysis, "zarn.dan", 3, 2, dataAnalysisSwitches, " ** DATA ANALYSIS:         ",
     "perform Data Flow Analysis", "Sets Creation/Estimator (zarn.dan)"},
    {Stage::parallelAnalysis, "zarn.pan", 4, 3, parallelAnalysisSwitches, " ** PARALLEL ANALYSIS:     ",
     "perform Parallel Analysis", "Parallel Analyzer (zarn.pan)"},
    {Stage::scheduling, "zarn.tan", 5, 4, schedulingSwitches, " ** SCHEDULING:            ",
     "Select Parallel Blocks", "Time Analyzer (zarn.tan)"},
    {Stage::collectingInformation, "zarn.inf", 0, 5, collectingInformationSwitches, " ** COLLECTING INFORMATION:",
     "Collect Information", "Information Collector (zarn.inf)"},
    {Stage::sourcesGeneration, "zarn.gen", 8, 6, sourcesGenerationSwitches, " ** SOURCES GENERATION:    ",
     "Generate Source", "Source Generator (zarn.gen)"},
    {Stage::makefileGeneration, "zarn.mak", 13, 7, makefileGenerationSwitches, " ** MAKEFILE GENERATION:   ",
     "Generate Makefile", "Make Generator (zarn.mak)"},
}};

constexpr const StageRow& stageRow(Stage stage) { return kStageTable[static_cast<std::size_t>(stage)]; }

// The stage file's number of a database whose build is complete: nothing
// follows it. The driver starts such a database afresh; the GUI asks.
inline constexpr int kCompletedBuild = 7;

// Which stages write a database file: the stage file's number of the first
// (the one a resume runs again when the file cannot be trusted: the later
// ones may read it) and of each later stage that writes it again. A fact of
// each stage's program, kept with the stages, not of the order in which a
// build's files appear: a resumed build, or the GUI's information action
// (which records the scheduler's files under its own number), would
// otherwise date a file to a stage that never wrote it. A stage that writes
// a file again takes what it wrote itself as well as what the writer left
// (zarn.dan writes 0.ver anew, and reads back the names list it completed),
// so it may run again on its own output. A name the table does not know is
// the first stage's and written again by every later one, so that nothing
// a stage may have changed is trusted.
struct DatabaseFileWriters {
    bool known = false;
    int writer = 1;
    unsigned rewrittenBy = 0;  // bit n: the stage numbered n writes it again
    // The stages that write it again write it anew, never reading it.
    bool rewrittenWhole = false;

    [[nodiscard]] bool rewrittenAt(int stage) const {
        return stage > 0 && stage < 32 && (rewrittenBy & (1u << stage)) != 0;
    }
    // The first stage after `completed` that writes it again; 0 when none does.
    [[nodiscard]] int firstRewriterAfter(int completed) const;
    // The last stage up to `completed` that writes it (its writer at least).
    [[nodiscard]] int lastWriterUpTo(int completed) const;
};
DatabaseFileWriters databaseFileWriters(std::string_view name);

// The number in the stage file of `databaseDir` ("<n>\n", replaced whole by
// recordCompletedStages): 0 when there is none, it cannot be read, or it
// holds no number from 0 to kCompletedBuild.
int readCompletedStages(const std::string& databaseDir);

// Does the database in `databaseDir` keep its files in the file layer's
// containers (virtual files)?
bool databaseUsesContainers(const std::string& databaseDir);

// Whether a stage working in `databaseDir` is given -f (plain files). A
// stage of a build already begun there uses the form the database holds,
// whatever the settings say now (a project saved with another useDava, a
// driver resuming the GUI's database): containers, or plain files when its
// joined source 0.src is one. An empty or missing database (a fresh build's
// syntax analysis) takes the settings' useDava.
bool plainFilesFor(const Settings& settings, const std::string& databaseDir);

}  // namespace zarn
