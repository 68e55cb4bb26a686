// The application error set of the programs that hold the program model:
// codes 23 and up, beside the foundation library's standard set 0..20. The
// scheduler's run prints them with module digit 5, the generator's and the
// GUI's model reader's with 6.
#pragma once

#include "base/berror.h"

namespace zarn {

enum AppErrCode : int {
    AppErrCode__first = 22,
    AppErr_crossingPragmas = 23,
    AppErr_intrinsicRedeclared = 24,
    AppErr_notEfficient = 25,
    AppErr_notParallelized = 26,
    AppErr_draftNotGenerable = 27,
    AppErr_starInOverlap = 28,
    AppErr_funStdFormat = 29,
    AppErr_zarnNotSet = 30,
    AppErr_tooFewProcessors = 31,
    AppErr_tooManyProcessors = 32,
    AppErr_noMainModule = 33,
    AppErr_illegalDatabase = 34,
    AppErr_databaseOpen = 35,
    AppErr_undeclaredPragmaName = 36,
    AppErr_ioUnknownSizeDynamic = 37,
    AppErr_ioUnknownSizeUseFlow = 38,
    AppErr_zeroUserParts = 39,
    AppErr_transferTooLarge = 40,
    AppErr_unknownDummySize = 41,
    AppErr_calledFromIo = 42,
    AppErr_procedureDummyOnWorker = 43,
    AppErr_routineNamedLikeGenerated = 44,
    AppErr_stepOnWorker = 45,
    AppErr_assumedLengthArray = 46,
    AppErr_unboundedDummyReach = 47,
    AppErr_assignOnWorker = 48,
    AppErr_nonIntegerSplitLoop = 49,
    AppErrCode__last = 50,
};

// The row of a code of the set, with the module digit of the run in use
// (ModelRun::messageModule; code 35 always has 0); any other code is an
// internal error.
ErrInfo AppErr_info(int code);
// Registers the standard set (when no set holds code 0) and this set with
// the exit hook; registering again changes nothing.
void AppErr_register(ErrExitHook exitHook = nullptr);

}  // namespace zarn
