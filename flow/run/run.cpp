// The run object and the pointer to the run this thread works in.
#include "flow/run/run.h"

#include <cstdlib>

#include "flow/prog/prog.h"

namespace zarn {

namespace {

// Which run the calls of this thread work in: a choice, not state of its own;
// everything a run builds lives in the run.
thread_local ModelRun* inUse = nullptr;

}  // namespace

ModelRun::ModelRun() : ModelRun(Env_new()) {}

ModelRun::ModelRun(Env* env) : lengths(Dtype_initialLengths()), env_(env) {}

ModelRun::~ModelRun() {
    while (!parts_.empty()) parts_.pop_back();
    if (inUse == this) inUse = nullptr;
}

ModelRun* Run_inUse() { return inUse; }

ModelRun& Run_current(const char* unit) {
    if (!inUse) {
        Flow_internal(unit, "run != NULL");
        // Only a test turns the exit of an internal error off; nothing can
        // go on without a run.
        std::abort();
    }
    return *inUse;
}

ModelRun& Run_of(const Prog* prog) { return prog && prog->run ? *prog->run : Run_current(unitProg); }

RunScope::RunScope(ModelRun& run) : previous_(inUse) { inUse = &run; }

RunScope::~RunScope() { inUse = previous_; }

}  // namespace zarn
