// Speed of the browsers on a large program: a model of 2,000 modules (ten
// statements each, in 50 source files) saved, loaded as xzarn loads it, then
// every pane's work timed: sorting the modules by each of the four columns'
// modes, filtering them with each filter kind, making every row's texts, and
// collecting, sorting and filtering the summary's 20,000 statements. Prints
// its figures; run it from a build without sanitizers:
//
//   build/xgui/tools/browse_bench [modules, default 2000]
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
#include "xgui/browse/filters.h"
#include "xgui/browse/model.h"
#include "xgui/browse/rows.h"
#include "xgui/browse/summary.h"
#include "zivid/endian.h"

namespace {

using namespace zarn;
using namespace zarn::xgui;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count() * 1000; }

constexpr std::int32_t kPerModule = 10;
constexpr std::int32_t kFiles = 50;

// A repeatable spread of times and gains.
double spread(std::int32_t n, double scale) { return scale * static_cast<double>((n * 7919) % 1000 + 1); }

void saveModel(const std::string& dir, std::int32_t modules) {
    ModelRun run;
    RunScope use(run);
    Env* env = run.env();
    Str_as_s(&env->tmpDir, dir.c_str());
    env->TICKS_PER_SECOND = 1e6;
    const std::int32_t lines = modules * kPerModule;
    ByteWriter ds;
    for (std::int32_t n = 1; n <= lines; ++n) encodeSourceLineRecord(ds, {(n / kPerModule) % kFiles, n});
    std::FILE* out = std::fopen((dir + "/0.ds").c_str(), "wb");
    std::fwrite(ds.data().data(), 1, ds.size(), out);
    std::fclose(out);

    Prog* prog = Prog_new();
    for (std::int32_t f = 0; f < kFiles; ++f) {
        File* file = File_new(f);
        Str_as_s(&file->name, ("source" + std::to_string((f * 37) % kFiles) + ".f").c_str());
        FileLst_app(prog->prj->files.get(), file);
    }
    prog->nvg = modules + 2;
    prog->nvg2 = prog->nvg;
    for (std::int32_t n = 0; n < prog->nvg; ++n)
        GnameArr_addAt(prog->gnames.get(), Gname_new(n, ("m" + std::to_string((n * 131) % 9973)).c_str()), n);
    prog->firstLine = 1;
    prog->lastLine = lines;
    Prog_newStatTable(prog);
    for (std::int32_t m = 0; m < modules; ++m) {
        const std::int32_t first = m * kPerModule + 1;
        Mod* mod = Mod_new_a(m + 2, first, first + kPerModule - 1);
        mod->lb->seqTime = spread(m, 100);
        mod->lb->gain = spread(m + 3, 40) < mod->lb->seqTime ? spread(m + 3, 40) : 0;
        ModLst_app(prog->mods.get(), mod);
        Vec_set(&prog->isMod, static_cast<std::uint32_t>(mod->num));
        if (m > 0) Lst_app(ModLst_memInPos(prog->mods.get(), 1)->calls.get(), mod);
        Lev* lev = Lev_new(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first + kPerModule - 1), 1);
        LevLst_app(mod->levs.get(), lev);
        for (std::int32_t line = first; line < first + kPerModule; ++line) {
            Ins* ins = Ins_new(static_cast<std::uint32_t>(line));
            ins->lb->seqTime = spread(line, 10);
            ins->lb->gain = spread(line + 1, 5);
            ins->lb->numParts = static_cast<std::uint32_t>(line % 8 + 1);
            Ins_setSavedType(ins, line % 3);
            InsLst_app(lev->inss.get(), ins);
            Stat* s = Prog_newStat(prog, line, ins, mod);
            s->oriStart = line;
            Prog_chgStat(prog, s);
            Prog_releaseStat(prog, s);
        }
    }
    prog->mainMod = prog->lpf = ModLst_memInPos(prog->mods.get(), 1);
    prog->seqTime = spread(0, 100) * modules;
    prog->gain = prog->seqTime / 2;
    Prog_save(prog);
    const double maxGain = prog->gain;
    Prog_del(prog);
    std::FILE* gain = std::fopen((dir + "/$$maxGain_cflow$$.fls").c_str(), "wb");
    std::fwrite(&maxGain, sizeof maxGain, 1, gain);  // the file's one double; the benchmark runs little-endian
    std::fclose(gain);
}

}  // namespace

int main(int argc, char** argv) {
    const std::int32_t modules = argc > 1 ? std::atoi(argv[1]) : 2000;
    char pattern[] = "/tmp/zarn_browse_bench_XXXXXX";
    const std::string dir = mkdtemp(pattern);
    ::setenv("ZARN", dir.c_str(), 0);
    saveModel(dir, modules);

    std::string command = "database -m" + dir + " -np8 -f &" + dir + "/project.prj";
    std::vector<std::string> words;
    if (!Split_Command(command, words)) return 1;
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    auto start = Clock::now();
    auto model = Open_Database(static_cast<int>(args.size()), args.data(), nullptr);
    if (!model) {
        std::fprintf(stderr, "the model did not load\n");
        return 1;
    }
    std::printf("%d modules, %d statements: load %.1f ms\n", modules, modules * kPerModule, since(start));

    static constexpr const char* modeNames[] = {"name", "file", "time", "gain"};
    for (int mode = 0; mode < 4; ++mode) {
        std::vector<Mod*> items = model->modules;
        start = Clock::now();
        Sort_Modules(*model, items, mode);
        const double sorted = since(start);
        start = Clock::now();
        std::size_t cells = 0;
        for (Mod* mod : items) cells += Format_Module_Row(*model, mod).size();
        std::printf("  modules by %-4s  sort %7.2f ms   rows of %zu cells %7.2f ms\n", modeNames[mode], sorted, cells,
                    since(start));
    }
    ModuleFilter byClass;
    byClass.efficiency.high = byClass.efficiency.extra = true;
    ModuleFilter byType;
    byType.type = 3;
    ModuleFilter byTime;
    byTime.time = {true, 5, 0};
    for (const auto& [label, filter] : {std::pair{"efficiency", &byClass}, std::pair{"type", &byType},
                                        std::pair{"time", &byTime}}) {
        start = Clock::now();
        std::size_t shown = 0;
        for (Mod* mod : model->modules) shown += Filter_Module(*model, mod, *filter) ? 0 : 1;
        std::printf("  modules filtered by %-10s %5zu shown  %7.2f ms\n", label, shown, since(start));
    }
    SummaryState summary;
    start = Clock::now();
    Collect_Summary(*model, summary);
    std::printf("  summary of %zu statements collected and sorted %7.2f ms\n", summary.all.size(), since(start));
    for (int mode = 0; mode < 4; ++mode) {
        summary.sortMode = mode;
        summary.filter.seqDO = mode % 2 == 1;
        start = Clock::now();
        Resort_Summary(*model, summary);
        std::printf("  summary sorted (mode %d) and filtered, %zu shown %7.2f ms\n", mode, summary.shown.size(),
                    since(start));
    }
    model.reset();
    std::filesystem::remove_all(dir);
    return 0;
}
