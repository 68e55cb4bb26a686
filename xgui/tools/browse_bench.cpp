// Speed of the browsers on large programs, and of the stages that make their
// model. For each size it writes a Fortran 77 program of that many modules
// (a main program and subroutines in 50 files), runs the driver `zarn -an`
// of the installation on it as a user would (every stage up to the
// scheduler's model and the generator's analysis), loads the saved model in
// this process as xzarn loads it, and times what the panes do with it:
// sorting by every column (from the list's order and from that order
// reversed), filtering by each filter kind, making the rows, and the
// summary's walk. The figures are processor times (the least of a few runs
// for the work in this process), which a busy machine disturbs far less
// than the wall clock; the stages' wall clock is printed beside theirs. The
// time per module at the end shows growth faster than linear as a figure
// that grows with the size. Run it from a build without sanitizers
// (xgui/tools/browse_bench.sh builds one):
//
//   browse_bench [-i installation directory] [modules ...]   (default 500 1000 2000)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "xgui/browse/filters.h"
#include "xgui/browse/model.h"
#include "xgui/browse/rows.h"
#include "xgui/browse/summary.h"
#include "xgui/core/switches.h"

extern char** environ;

namespace {

using namespace zarn;
using namespace zarn::xgui;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count() * 1000; }

// The processor time of this process in ms: unlike the wall clock it does
// not count the time others' processes hold the machine.
double cpuNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The least processor time of `runs` runs of f, in ms: the figure least
// disturbed by a busy machine.
double best(int runs, const std::function<void()>& f) {
    double least = 0;
    for (int run = 0; run < runs; ++run) {
        const double start = cpuNow();
        f();
        const double took = cpuNow() - start;
        if (run == 0 || took < least) least = took;
    }
    return least;
}
constexpr int kRuns = 5;

constexpr int kFiles = 50;
// Subroutines called one after the other in a chain of this length, the
// main program calling the head of each chain.
constexpr int kChain = 10;

// --- The program ---------------------------------------------------------------

// Every subroutine: a loop worth splitting (heavy inner work per element of
// a COMMON array), a recurrence that stays sequential, a sum and the call
// of the next subroutine of its chain.
void writeSubroutine(std::ofstream& out, int s, int subroutines) {
    char name[16];
    std::snprintf(name, sizeof name, "S%04d", s);
    out << "      SUBROUTINE " << name << "(T)\n"
        << "      INCLUDE 'state.inc'\n"
        << "      INTEGER I, K\n"
        << "      DOUBLE PRECISION T, S\n"
        << "      DO 10 I = 2, N - 1\n"
        << "         S = P(I)\n"
        << "         DO 5 K = 1, " << 400 + (s % 7) * 100 << "\n"
        << "            S = SQRT(S * S + 1.0D0) * 0.5D0\n"
        << "    5    CONTINUE\n"
        << "         Q(I) = S + P(I - 1)\n"
        << "   10 CONTINUE\n"
        << "      DO 20 I = 2, N\n"
        << "         Q(I) = Q(I - 1) * 0.5D0 + Q(I)\n"
        << "   20 CONTINUE\n"
        << "      T = T + Q(N)\n";
    if (s % kChain != 0 && s < subroutines) {
        std::snprintf(name, sizeof name, "S%04d", s + 1);
        out << "      CALL " << name << "(T)\n";
    }
    out << "      END\n";
}

// The sources of a program of `modules` modules in dir; their names.
std::vector<std::string> writeProgram(const fs::path& dir, int modules) {
    std::ofstream(dir / "state.inc") << "      INTEGER N\n"
                                        "      PARAMETER (N = 4000)\n"
                                        "      DOUBLE PRECISION P(N), Q(N)\n"
                                        "      COMMON /STATE/ P, Q\n";
    const int subroutines = modules - 1;
    std::vector<std::string> names = {"main.f"};
    {
        std::ofstream main(dir / "main.f");
        main << "      PROGRAM BIG\n"
                "      INCLUDE 'state.inc'\n"
                "      DOUBLE PRECISION T\n"
                "      INTEGER I\n"
                "      DO 10 I = 1, N\n"
                "         P(I) = I * 0.5D0\n"
                "         Q(I) = 0.0D0\n"
                "   10 CONTINUE\n"
                "      T = 0.0D0\n";
        char call[32];
        for (int s = 1; s <= subroutines; s += kChain) {
            std::snprintf(call, sizeof call, "      CALL S%04d(T)\n", s);
            main << call;
        }
        main << "      WRITE (6, *) T\n"
                "      END\n";
    }
    const int perFile = (subroutines + kFiles - 1) / kFiles;
    for (int first = 1; first <= subroutines; first += perFile) {
        char name[32];
        std::snprintf(name, sizeof name, "part%02d.f", (first - 1) / perFile + 1);
        names.emplace_back(name);
        std::ofstream out(dir / name);
        for (int s = first; s < first + perFile && s <= subroutines; ++s) writeSubroutine(out, s, subroutines);
    }
    return names;
}

// --- The stages ------------------------------------------------------------------

struct StageTime {
    std::string name;
    double ms = 0;     // wall clock
    double cpuMs = 0;  // processor time of the stage program
};

// The processor time (own, and of the children it has waited for) of a
// running process, in ms, from /proc/<pid>/stat.
struct ProcessTimes {
    double own = 0, children = 0;
};
ProcessTimes processTimes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProcessTimes times;
    const auto close = text.rfind(')');
    if (close == std::string::npos) return times;
    // After the name: state (field 3) ... utime 14, stime 15, cutime 16, cstime 17.
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size() && fields.size() < 15) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 15) return times;
    const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    times.own = (std::stod(fields[11]) + std::stod(fields[12])) * tick;
    times.children = (std::stod(fields[13]) + std::stod(fields[14])) * tick;
    return times;
}

// Runs the driver in dir and times each of its stages from the banner the
// driver prints as it starts one, which it does after it has waited for the
// stage before: the processor time of its waited children then holds every
// stage so far. Empty on failure, after the driver's output.
std::vector<StageTime> runDriver(const std::string& install, const fs::path& dir,
                                 const std::vector<std::string>& sources) {
    std::vector<std::string> words = {install + "/zarn", "-an", "-savetmp", "-mdb"};
    words.insert(words.end(), sources.begin(), sources.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return {};
    }
    std::vector<StageTime> stages;
    std::string output;
    std::string line;
    Clock::time_point stageStart;
    double stagesCpu = 0;  // of the stages before the current one
    double driverCpu = 0;  // the driver's own, when the current one started
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(got));
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            // "** STAGE 3 ** PARALLEL ANALYSIS:"
            if (line.starts_with("** STAGE ")) {
                const auto now = Clock::now();
                const ProcessTimes times = processTimes(child);
                if (!stages.empty()) {
                    stages.back().ms = std::chrono::duration<double>(now - stageStart).count() * 1000;
                    stages.back().cpuMs = times.children - stagesCpu;
                }
                stagesCpu = times.children;
                driverCpu = times.own;
                std::string name = line.substr(line.find("**", 3) + 3);
                while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
                stages.push_back({name, 0});
                stageStart = now;
            }
            line.clear();
        }
    }
    close(pipeEnds[0]);
    // The driver has ended: its whole usage with its children's is there
    // now, less what was counted before the last stage started.
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!stages.empty()) {
        stages.back().ms = since(stageStart);
        auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + t.tv_usec / 1000.0; };
        stages.back().cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime) - stagesCpu - driverCpu;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the driver failed:\n%s\n", output.c_str());
        return {};
    }
    return stages;
}

// --- The panes -------------------------------------------------------------------

// The times of one pane's work over its items.
template <class T>
struct PaneWork {
    PaneKind kind;
    std::function<void(std::vector<T*>&, int)> sort;
    std::function<std::vector<std::string>(T*)> row;
};

// Every column sorted from the list's order and again from that order
// reversed; the slowest sort; then the rows of every item.
template <class T>
double timePane(const char* title, const std::vector<T*>& items, const PaneWork<T>& work) {
    double slowest = 0;
    std::printf("  %s, %zu rows:\n", title, items.size());
    for (int column = 0; column < Column_Count(work.kind); ++column) {
        const int mode = Column_Sort_Mode(work.kind, column);
        std::vector<T*> sorted;
        const double forward = best(kRuns, [&] {
            sorted = items;
            work.sort(sorted, mode);
        });
        std::reverse(sorted.begin(), sorted.end());
        const std::vector<T*> reversed = sorted;
        const double backward = best(kRuns, [&] {
            sorted = reversed;
            work.sort(sorted, mode);
        });
        slowest = std::max({slowest, forward, backward});
        std::printf("    column %d (mode %d) sorted %8.2f ms, from the reverse order %8.2f ms\n", column, mode, forward,
                    backward);
    }
    std::size_t cells = 0;
    const double rows = best(kRuns, [&] {
        cells = 0;
        for (T* item : items) cells += work.row(item).size();
    });
    std::printf("    rows of %zu cells made %8.2f ms\n", cells, rows);
    return slowest;
}

template <class T, class Filter>
double timeFilter(const char* label, const std::vector<T*>& items, const Filter& filter,
                  const std::function<bool(T*, const Filter&)>& hides) {
    std::size_t shown = 0;
    const double ms = best(kRuns, [&] {
        shown = 0;
        for (T* item : items) shown += hides(item, filter) ? 0 : 1;
    });
    std::printf("    filtered by %-10s %6zu of %6zu shown %8.2f ms\n", label, shown, items.size(), ms);
    return ms;
}

struct SizeFigures {
    int modules = 0;
    std::size_t lines = 0;
    std::vector<StageTime> stages;
    double load = 0, sort = 0, filter = 0, summary = 0;
};

std::size_t countLines(const fs::path& dir, const std::vector<std::string>& sources) {
    std::size_t lines = 0;
    for (const std::string& name : sources) {
        std::ifstream in(dir / name);
        lines += static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    }
    return lines;
}

bool measure(const std::string& install, int modules, SizeFigures& figures) {
    std::string pattern = (fs::temp_directory_path() / "zarn_browse_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    const fs::path dir = pattern;
    struct Remove {
        fs::path dir;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } remove{dir};

    figures.modules = modules;
    const std::vector<std::string> sources = writeProgram(dir, modules);
    figures.lines = countLines(dir, sources);
    std::printf("== %d modules, %zu lines in %zu files\n", modules, figures.lines, sources.size());
    std::fflush(stdout);
    figures.stages = runDriver(install, dir, sources);
    if (figures.stages.empty()) return false;
    for (const StageTime& stage : figures.stages)
        std::printf("  %-24s %10.0f ms, processor %10.0f ms\n", stage.name.c_str(), stage.ms, stage.cpuMs);

    // The load command as xzarn makes it under its default settings.
    Settings settings;
    settings.databaseDir = (dir / "db").string() + "/";
    SwitchContext context{settings, install + "/"};
    context.ide = false;
    Switches words = {"database"};
    Gen_Switches(context, words);
    words.push_back("&" + (dir / "db/project.prj").string());
    words.emplace_back();  // the empty word a split command ends with
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // Loaded and freed a few times, the least time kept; the last load stays.
    std::unique_ptr<Model> model;
    double freed = 0;
    double loadWall = 0;
    for (int run = 0; run < 3; ++run) {
        double start = cpuNow();
        model.reset();
        const double freeing = cpuNow() - start;
        if (run == 1 || (run > 1 && freeing < freed)) freed = freeing;
        start = cpuNow();
        const auto wallStart = Clock::now();
        model = Open_Database(static_cast<int>(argv.size()), argv.data(), nullptr);
        const double loading = cpuNow() - start;
        if (run == 0 || since(wallStart) < loadWall) loadWall = since(wallStart);
        if (!model) {
            std::fprintf(stderr, "the model did not load\n");
            return false;
        }
        if (run == 0 || loading < figures.load) figures.load = loading;
    }
    Model& m = *model;
    std::printf("  model loaded %10.1f ms (wall clock %.1f ms), freed %10.1f ms (%zu modules)\n", figures.load, loadWall,
                freed, m.modules.size());

    const PaneWork<Mod> modulePane{PaneKind::Module,
                                   [&](std::vector<Mod*>& items, int mode) { Sort_Modules(m, items, mode); },
                                   [&](Mod* mod) { return Format_Module_Row(m, mod); }};
    const PaneWork<Lev> levelPane{PaneKind::Level,
                                  [&](std::vector<Lev*>& items, int mode) { Sort_Levels(m, items, mode); },
                                  [&](Lev* lev) { return Format_Level_Row(m, lev); }};
    const PaneWork<Ins> statementPane{PaneKind::Statement,
                                      [&](std::vector<Ins*>& items, int mode) { Sort_Statements(m, items, mode); },
                                      [&](Ins* ins) { return Format_Statement_Row(m, ins); }};

    // The module pane holds every module; the called-module pane the main
    // program's calls; a level and a statement pane the levels and the
    // top-level statements of every module at once, the most any pane can hold.
    std::vector<Lev*> levels;
    for (Mod* mod : m.modules)
        for (Lev* lev : DynMod_levs(mod)) levels.push_back(lev);
    std::vector<Ins*> statements;
    for (Lev* lev : levels)
        for (Ins* ins : DynLev_inss(lev)) statements.push_back(ins);
    const std::vector<Mod*> called = m.modules.empty() ? std::vector<Mod*>{} : DynMod_calls(m.modules.front());

    double sorting = 0;
    sorting = std::max(sorting, timePane("module pane (every module)", m.modules, modulePane));
    sorting = std::max(sorting, timePane("called-module pane (the main program's calls)", called, modulePane));
    sorting = std::max(sorting, timePane("level pane (every module's levels)", levels, levelPane));
    sorting = std::max(sorting, timePane("statement pane (every module's statements)", statements, statementPane));
    figures.sort = sorting;

    ModuleFilter byEfficiency;
    byEfficiency.efficiency.high = byEfficiency.efficiency.extra = true;
    ModuleFilter byType;
    byType.type = 3;
    ModuleFilter byTime;
    byTime.time = {true, 5, 0};
    std::printf("  filters:\n");
    const std::function<bool(Mod*, const ModuleFilter&)> hidesModule = [&](Mod* mod, const ModuleFilter& f) {
        return Filter_Module(m, mod, f);
    };
    const std::function<bool(Lev*, const LevelFilter&)> hidesLevel = [&](Lev* lev, const LevelFilter& f) {
        return Filter_Level(m, lev, f);
    };
    const std::function<bool(Ins*, const StatementFilter&)> hidesStatement = [&](Ins* ins, const StatementFilter& f) {
        return Filter_Statement(m, ins, f);
    };
    double filtering = 0;
    for (const auto& [label, filter] :
         {std::pair{"efficiency", &byEfficiency}, std::pair{"type", &byType}, std::pair{"time", &byTime}})
        filtering = std::max(filtering, timeFilter(label, m.modules, *filter, hidesModule));
    LevelFilter levelByTime;
    levelByTime.time = {true, 5, 0};
    filtering = std::max(filtering, timeFilter("level time", levels, levelByTime, hidesLevel));
    StatementFilter byKind;
    byKind.seqDO = true;
    StatementFilter statementByEfficiency;
    statementByEfficiency.efficiency.low = true;
    filtering = std::max(filtering, timeFilter("kind", statements, byKind, hidesStatement));
    filtering = std::max(filtering, timeFilter("efficiency", statements, statementByEfficiency, hidesStatement));
    figures.filter = filtering;

    SummaryState summary;
    figures.summary = best(kRuns, [&] { Collect_Summary(m, summary); });
    std::printf("  summary of %zu statements collected and sorted %8.2f ms\n", summary.all.size(), figures.summary);
    for (int mode = 0; mode < 4; ++mode) {
        summary.sortMode = mode;
        summary.filter.seqDO = mode % 2 == 1;
        const double ms = best(kRuns, [&] { Resort_Summary(m, summary); });
        figures.summary = std::max(figures.summary, ms);
        std::printf("  summary sorted (mode %d) and filtered, %zu shown %8.2f ms\n", mode, summary.shown.size(), ms);
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string install = ZARN_TREE_DIR;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-i") == 0 && i + 1 < argc) {
            install = argv[++i];
            continue;
        }
        const int modules = std::atoi(argv[i]);
        if (modules < 2) {
            std::fprintf(stderr, "usage: %s [-i installation directory] [modules (2 or more) ...]\n", argv[0]);
            return 2;
        }
        sizes.push_back(modules);
    }
    if (sizes.empty()) sizes = {500, 1000, 2000};
    install = fs::absolute(install).string();
    if (access((install + "/zarn").c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no %s/zarn; build the installation first\n", install.c_str());
        return 2;
    }
    // The driver, its stages and the loader all find the installation here.
    ::setenv("ZARN", install.c_str(), 1);

    std::vector<SizeFigures> all;
    for (int modules : sizes) {
        SizeFigures figures;
        if (!measure(install, modules, figures)) return 1;
        all.push_back(std::move(figures));
    }
    // Per module, so that a step growing faster than the program shows as a
    // figure that grows down the column.
    std::printf("\n== processor time per module (ms)\n%8s %8s", "modules", "lines");
    for (const StageTime& stage : all.front().stages) std::printf(" %10.10s", stage.name.c_str());
    std::printf(" %10s %10s %10s %10s\n", "load", "max sort", "max filter", "summary");
    for (const SizeFigures& f : all) {
        const double n = f.modules;
        std::printf("%8d %8zu", f.modules, f.lines);
        for (const StageTime& stage : f.stages) std::printf(" %10.3f", stage.cpuMs / n);
        std::printf(" %10.4f %10.4f %10.4f %10.4f\n", f.load / n, f.sort / n, f.filter / n, f.summary / n);
    }
    return 0;
}
