// Speed of the program model at the size of a large program: building a
// model of 100,000 statements in 200 modules, saving it and loading it back,
// with every statement in memory and with the swap file; and relating the
// modules of a call graph of many shared paths. Prints its figures; run it
// from a build without sanitizers:
//
//   build/flow/tools/flow_bench [statements per module, default 500]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "formats/syntax/joined_source.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace {

using namespace zarn;
using Clock = std::chrono::steady_clock;

// Times the program model on data it makes up itself and prints one line for each run. One kind of
// run builds a model in a temporary directory, saves it, deletes it, loads it back and walks its
// statements; the other builds only a call graph and relates its modules. Each run works in its
// own ModelRun, put in use by a RunScope before any model call, so options set for one run are set
// on that run's environment.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr std::int32_t modules = 200;

Prog* buildModel(const std::string& dir, std::int32_t perModule) {
    const std::int32_t lines = modules * perModule;
    ByteWriter ds;
    for (std::int32_t n = 1; n <= lines; ++n) encodeSourceLineRecord(ds, {0, n});
    std::FILE* out = std::fopen((dir + "/0.ds").c_str(), "wb");
    std::fwrite(ds.data().data(), 1, ds.size(), out);
    std::fclose(out);

    Prog* prog = Prog_new();
    File* file = File_new(0);
    Str_as_s(&file->name, "big.f");
    FileLst_app(prog->prj->files.get(), file);
    // Module numbers run from 2 to modules + 1. With 200 modules the highest is 201, which just
    // fits the 202 names numbered 0 to 201.
    prog->nvg = modules + 2;
    prog->nvg2 = prog->nvg;
    for (std::int32_t n = 0; n < prog->nvg; ++n) GnameArr_addAt(prog->gnames.get(), Gname_new(n, "name"), n);
    prog->firstLine = 1;
    prog->lastLine = lines;
    Prog_newStatTable(prog);
    for (std::int32_t m = 0; m < modules; ++m) {
        std::int32_t first = m * perModule + 1;
        Mod* mod = Mod_new_a(m + 2, first, first + perModule - 1);
        ModLst_app(prog->mods.get(), mod);
        Vec_set(&prog->isMod, static_cast<std::uint32_t>(mod->num));
        if (m > 0) Lst_app(ModLst_memInPos(prog->mods.get(), static_cast<std::uint32_t>(m))->calls.get(), mod);
        Lev* lev = Lev_new(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first + perModule - 1), 1);
        LevLst_app(mod->levs.get(), lev);
        for (std::int32_t line = first; line < first + perModule; ++line) {
            Ins* ins = Ins_new(static_cast<std::uint32_t>(line));
            InsLst_app(lev->inss.get(), ins);
            HeldStat s = HeldStat::made(prog, line, ins, mod);
            s->oriStart = line;
            s->times.reset(Times_new());
            s->times->numReps = 1;
            s->times->time = 10;
            s->des.reset(Des_new());
            Ditem* d = Ditem_new(1, DitemType_in);
            d->size = 8;
            Str_as_s(&d->str1, "x");
            DitemLst_app(s->des->items.get(), d);
            // Comes after the last edit, when the times and the data item are in place.
            s.changed();
        }
    }
    prog->mainMod = prog->lpf = ModLst_memInPos(prog->mods.get(), 1);
    return prog;
}

// Ends the process with status 1, so no figures are printed for a run whose save or load failed.
[[noreturn]] void failed(const char* step) {
    std::fprintf(stderr, "flow_bench: the %s failed\n", step);
    std::exit(1);
}

void modelRun(const char* label, std::int32_t perModule, bool swap) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zarn_flow_bench_XXXXXX";
    std::string dir = mkdtemp(pattern);
    ModelRun run;
    RunScope use(run);
    Env* env = run.env();
    Str_as_s(&env->tmpDir, dir.c_str());
    // Set before the model is built, so that build, save, load and walk all run with the same
    // setting.
    if (swap) Env_setSwt(EnvSwt_swap);

    auto start = Clock::now();
    Prog* prog = buildModel(dir, perModule);
    double built = since(start);
    start = Clock::now();
    if (!Prog_save(prog)) failed("save");
    // The second save runs with the draft switch on. The switch is cleared again before the load
    // below.
    Env_setSwt(EnvSwt_draft);
    if (!Prog_save(prog)) failed("draft save");
    Env_unsetSwt(EnvSwt_draft);
    // Two saves were timed, so half the time is the mean of one: 3 s for both prints as 1.5 s.
    double saved = since(start) / 2;
    // Must be read before Prog_del, since the table belongs to the model.
    std::size_t held = prog->memStats.size();
    Prog_del(prog);

    start = Clock::now();
    Prog* loaded = Prog_new();
    if (!Prog_load(loaded)) failed("load");
    double read = since(start);
    start = Clock::now();
    long statements = 0;
    StatI* si = StatI_new_prog(loaded);
    while (StatI_cont(si)) {
        HeldStat stat = HeldStat::next(si, loaded);
        ++statements;
    }
    StatI_del(si);
    double walked = since(start);
    Prog_del(loaded);
    // Has to come before remove_all deletes the directory. file_size throws when the file does not
    // exist.
    auto bytes = std::filesystem::file_size(dir + "/$$cflow$$.fls");
    std::printf("%-22s %7ld statements  build %6.3f s  save %6.3f s  load %6.3f s  walk %6.3f s  "
                "model file %5.1f MB  held after build %zu\n",
                label, statements, built, saved, read, walked, static_cast<double>(bytes) / 1e6, held);
    std::filesystem::remove_all(dir);
}

// Builds a root and then layers of two modules, where both modules of a layer call both of the
// next. Each layer doubles the paths but adds just two modules: 3 layers make 7 modules and 8
// paths. At 1000 layers, work done once per path could never finish.
void callGraphRun(int layers) {
    ModelRun run;
    RunScope use(run);
    Prog* prog = Prog_new();
    std::vector<Mod*> mods;
    for (int i = 0; i < 2 * layers + 1; ++i) {
        mods.push_back(Mod_new(i + 2));
        ModLst_app(prog->mods.get(), mods.back());
    }
    for (int k = 0; k < layers; ++k) {
        // Layer 0 is the root alone. For k = 1 the callers are mods[1] and mods[2], and both call
        // mods[3] and mods[4].
        std::vector<Mod*> callers = k == 0 ? std::vector<Mod*>{mods[0]} : std::vector<Mod*>{mods[2 * k - 1], mods[2 * k]};
        for (Mod* caller : callers)
            for (int j : {2 * k + 1, 2 * k + 2}) Lst_app(caller->calls.get(), mods[static_cast<std::size_t>(j)]);
    }
    // Started after the graph is built, so building it is not in the figure.
    auto start = Clock::now();
    Prog_markUsed(prog, mods[0]);
    Lst* path = Lst_newShallow();
    Prog_mkCallRel(prog, mods[0], path);
    Lst_delShallow(path);
    std::printf("call graph             %7d modules, 2^%d call paths: relations in %6.3f s\n", 2 * layers + 1, layers,
                since(start));
    Prog_del(prog);
}

}  // namespace

int main(int argc, char** argv) {
    dava_use = 0;
    AppErr_register();
    std::int32_t perModule = argc > 1 ? std::atoi(argv[1]) : 500;
    // atoi gives 0 for text that is not a number, so such text, 0 and negative values all fall
    // back to 500, which makes 200 * 500 = 100,000 statements.
    if (perModule < 1) perModule = 500;
    modelRun("all in memory", perModule, false);
    modelRun("swap, default budget", perModule, true);
    callGraphRun(1000);
    return 0;
}
