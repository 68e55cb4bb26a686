// The argument vectors of the seven stages: the program, then the switches
// that the stage table's builders, shared with the GUI, make of the settings
// and of what the command line asked for.
#include "driver/stage_args.h"

#include "driver/directories.h"
#include "core/switches.h"

namespace zarn {
namespace {

// Gathers what a stage's switches need beyond the options record. The request is built the same
// way whichever stage is asked for; the stage's table row makes the switches from it.
StageRequest requestOf(const DriverState& state) {
    const DriverOptions& o = state.options;
    StageRequest request;
    request.installDir = state.installDir;
    request.projectList = projectListPath(state);
    request.plainFiles = plainFilesFor(o, o.databaseDir);
    request.analyseOnly = state.analyseOnly;
    request.full = o.full;
    request.info = o.info;
    if (o.pio) request.pragmaCopy = std::string("-pio") + (o.pioe ? "e" : "") + (o.piof ? "f" : "");
    // The schedule report goes in before the result report. An empty text is skipped, so it never
    // becomes an empty argument.
    for (const std::string* report : {&state.scheduleReport, &state.resultReport})
        if (!report->empty()) request.reports.push_back(*report);
    request.pvm = o.pvm;
    request.shmem = o.shmem;
    request.swap = o.swap;
    return request;
}

// The shared end of all the builders below: the program is put in front of the finished switches,
// since argv[0] must be the program.
StageArguments withProgram(const std::string& program, Stage stage, const DriverState& state) {
    Switches switches = stageRow(stage).switches(state.options, requestOf(state));
    switches.insert(switches.begin(), program);
    return switches;
}

}  // namespace

// installDir already ends in "/", so the row's program name is appended without a separator.
StageArguments stageArguments(const DriverState& state, Stage stage) {
    return withProgram(state.installDir + std::string(stageRow(stage).program), stage, state);
}

// Unlike stageArguments, this takes the program as given, without putting installDir before it.
StageArguments syntaxAnalysisArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, Stage::syntaxAnalysis, state);
}

StageArguments dataAnalysisArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, Stage::dataAnalysis, state);
}

StageArguments parallelAnalysisArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, Stage::parallelAnalysis, state);
}

StageArguments schedulingArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, Stage::scheduling, state);
}

StageArguments collectingInformationArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, Stage::collectingInformation, state);
}

StageArguments sourcesGenerationArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, Stage::sourcesGeneration, state);
}

// The stage is fixed here and not derived from the program, so another program path still gets the
// Makefile stage's switches.
StageArguments makefileGenerationArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, Stage::makefileGeneration, state);
}

}  // namespace zarn
