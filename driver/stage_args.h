// The argument vector each stage program is started with. These lists are the
// contract between the driver and the stages: every value is one argument, so
// an empty setting or one with blanks reaches the stage whole.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"
#include "core/stage_table.h"

namespace zarn {

using StageArguments = std::vector<std::string>;

// The argv of `stage`: the program below the installation directory, then
// its row's switches (core/stage_table.h) given what the command line
// asked for.
StageArguments stageArguments(const DriverState& state, Stage stage);

// Each returns argv: `program` followed by the arguments of that stage.
StageArguments syntaxAnalysisArguments(const DriverState& state, const std::string& program);
StageArguments dataAnalysisArguments(const DriverState& state, const std::string& program);
StageArguments parallelAnalysisArguments(const DriverState& state, const std::string& program);
StageArguments schedulingArguments(const DriverState& state, const std::string& program);
StageArguments collectingInformationArguments(const DriverState& state, const std::string& program);
StageArguments sourcesGenerationArguments(const DriverState& state, const std::string& program);
StageArguments makefileGenerationArguments(const DriverState& state, const std::string& program);

}  // namespace zarn
