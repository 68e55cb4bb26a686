// The argument vector each stage program is started with. These lists are the
// contract between the driver and the stages: every value is one argument, so
// an empty setting or one with blanks reaches the stage whole.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"

namespace zarn {

using StageArguments = std::vector<std::string>;

// Each builder returns argv: the program path followed by its arguments.
StageArguments syntaxAnalysisArguments(const DriverState& state, const std::string& program);
StageArguments dataAnalysisArguments(const DriverState& state, const std::string& program);
StageArguments parallelAnalysisArguments(const DriverState& state, const std::string& program);
StageArguments schedulingArguments(const DriverState& state, const std::string& program);
StageArguments collectingInformationArguments(const DriverState& state, const std::string& program);
StageArguments sourcesGenerationArguments(const DriverState& state, const std::string& program);
StageArguments makefileGenerationArguments(const DriverState& state, const std::string& program);

}  // namespace zarn
