// ModelRun, the state one run of a model-holding program builds: its options
// record (Env), the type lengths it computes with, and the working state of
// each library that serves it (the output writer, the progress and report
// banners, the generator's and the scheduler's caches). The run owns it all
// and frees it with itself, so one process can load, use and free any number
// of models, one after the other or side by side.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "flow/module/mod.h"
#include "flow/options/env.h"

namespace zarn {

// A piece of working state that a library keeps on the run: created empty
// on its first use in the run, destroyed with the run.
struct RunPart {
    RunPart() = default;
    RunPart(const RunPart&) = delete;
    RunPart& operator=(const RunPart&) = delete;
    virtual ~RunPart() = default;
};

class ModelRun {
public:
    // A run with a fresh options record of the defaults.
    ModelRun();
    // A run that takes over `env` (a program with its own defaults).
    explicit ModelRun(Env* env);
    ~ModelRun();
    ModelRun(const ModelRun&) = delete;
    ModelRun& operator=(const ModelRun&) = delete;

    Env* env() const { return env_.get(); }

    // Byte length of one element of each type. The type-length options change
    // entries 2 to 7; the model file saves the table and a load takes it over.
    std::array<std::int32_t, dtypeTableLength> lengths;

    // How the level and instruction lists compare their records: 0 by
    // start line, 1 by sequential time (Lev_setCmpByTime, Ins_setCmpByTime).
    int levCompareMode = 0;
    int insCompareMode = 0;

    // Who the run is: the program's name (the last part of its path) for
    // the about, usage and banner texts, and the module digit its
    // application messages carry (5 the scheduler, 6 the generator and the
    // GUI's loader).
    std::string programName;
    static constexpr int defaultMessageModule = 6;
    int messageModule = defaultMessageModule;

    // The library state of type T in this run (T derives from RunPart).
    template <class T>
    T& part() {
        for (const Slot& slot : parts_)
            if (slot.type == &typeid(T) || *slot.type == typeid(T)) return static_cast<T&>(*slot.part);
        parts_.push_back(Slot{&typeid(T), std::make_unique<T>()});
        return static_cast<T&>(*parts_.back().part);
    }

private:
    struct Slot {
        const std::type_info* type;
        std::unique_ptr<RunPart> part;
    };
    Own<Env, Env_del> env_;
    // Destroyed last to first: a part made later may lean on an earlier one.
    std::vector<Slot> parts_;
};

// The run that this thread's calls work in. The deep calls that reach no
// Prog (the switch tests, the output writer) find their run here; code that
// holds a Prog reaches the same run through it.
ModelRun* Run_inUse();
// Run_inUse, or internal error 10 naming `unit` when no run is in use.
ModelRun& Run_current(const char* unit);
// The run a Prog belongs to (the one in use when it was made).
ModelRun& Run_of(const Prog* prog);

// Puts a run in use for its lifetime and gives back the one before it, so
// a program (or the GUI) can turn to another loaded model and back.
class RunScope {
public:
    explicit RunScope(ModelRun& run);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    ModelRun* previous_;
};

}  // namespace zarn
