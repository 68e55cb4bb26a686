// The argument vectors of the seven stages: the program, then the switches
// that the builders shared with the GUI make of the settings and of what the
// command line asked for.
#include "driver/stage_args.h"

#include "driver/directories.h"
#include "driver/settings/switches.h"

namespace zarn {
namespace {

StageRequest requestOf(const DriverState& state) {
    const DriverOptions& o = state.options;
    StageRequest request;
    request.installDir = state.installDir;
    request.projectList = projectListPath(state);
    request.plainFiles = !o.useDava;
    request.analyseOnly = state.analyseOnly;
    request.full = o.full;
    request.info = o.info;
    if (o.pio) request.pragmaCopy = std::string("-pio") + (o.pioe ? "e" : "") + (o.piof ? "f" : "");
    for (const std::string* report : {&state.scheduleReport, &state.resultReport})
        if (!report->empty()) request.reports.push_back(*report);
    request.pvm = o.pvm;
    request.shmem = o.shmem;
    request.swap = o.swap;
    return request;
}

StageArguments withProgram(const std::string& program, Switches switches) {
    switches.insert(switches.begin(), program);
    return switches;
}

}  // namespace

StageArguments syntaxAnalysisArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, syntaxAnalysisSwitches(state.options, requestOf(state)));
}

StageArguments dataAnalysisArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, dataAnalysisSwitches(state.options, requestOf(state)));
}

StageArguments parallelAnalysisArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, parallelAnalysisSwitches(state.options, requestOf(state)));
}

StageArguments schedulingArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, schedulingSwitches(state.options, requestOf(state)));
}

StageArguments collectingInformationArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, collectingInformationSwitches(state.options, requestOf(state)));
}

StageArguments sourcesGenerationArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, sourcesGenerationSwitches(state.options, requestOf(state)));
}

StageArguments makefileGenerationArguments(const DriverState& state, const std::string& program) {
    return withProgram(program, makefileGenerationSwitches(state.options, requestOf(state)));
}

}  // namespace zarn
