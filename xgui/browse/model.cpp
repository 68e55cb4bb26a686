// Loading the saved program model into xzarn: the command split into words,
// the GUI's variants of the option parser, the loader and the progress
// messages, and the figures the work area shows for a loaded program.
#include "xgui/browse/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "base/berror.h"
#include "flow/options/env.h"
#include "flow/options/env_options.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "zivid/formatted.h"
#include "zivid/nfile.h"

namespace zarn::xgui {
namespace {

// Limits for Split_Command. The length limit does not apply to the first word, the name of the
// command.
constexpr std::size_t kMaxWordLength = 95;
constexpr std::size_t kMaxWords = 98;

// Adds a slash only where one is needed. With an empty tmpDir the bare name is returned, which is
// relative to the current directory.
std::string databasePath(const Env* env, const char* name) {
    std::string path = Str_s(&env->tmpDir);
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// Every node of the tree below a module is a record of its class with its
// schedule attributes: a damaged stamp is found here, once, instead of by a
// view later.
bool nodesWhole(Obj* root) {
    const bool broken = Lpf_anyNode(root, [](Obj* node) {
        const bool known = node->isA == ModClass || node->isA == LevClass || node->isA == InsClass;
        const Node* n = static_cast<Node*>(node);
        // The order of the tests matters: lb is read only once the class is known to be one that
        // has it, and its own class only when lb is not null.
        return !known || !n->lb || n->lb->isA != LBClass;
    });
    return !broken;
}

}  // namespace

// The program is deleted first, while errors are still set to return. The environment is only
// forgotten, because it belongs to run, which is destroyed as a member after this body.
Model::~Model() {
    // The pragma store is never loaded, so there is nothing of it to save.
    pinned.reset();
    if (prog != nullptr) Prog_del(prog);
    prog = nullptr;
    env = nullptr;
    CloseNfile(0);
    // A model not set up by Open_Database has saved no modes and so must not restore any.
    if (exitModeSaved_) {
        Err_setExit(savedExitMode_);
        Err_notExit = savedNotExit_;
    }
}

// Splits at spaces only; quotes and tabs have no special meaning. On success an empty word closes
// the list, so "a  b" gives "a", "b" and "". On failure the words found so far stay in the vector.
bool Split_Command(const std::string& text, std::vector<std::string>& words) {
    words.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        // Runs of spaces and spaces at either end give empty stretches, which are skipped.
        if (end > at) {
            if (words.size() == kMaxWords) return false;
            if (!words.empty() && end - at > kMaxWordLength) return false;
            words.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    words.emplace_back();
    return true;
}

// Returns null on failure and also when an option only asks for information. On each of these
// returns the half-built model is destroyed, which restores the error modes changed here.
std::unique_ptr<Model> Open_Database(int argc, char** argv, ProgressSink progress) {
    AppErr_register();
    auto model = std::make_unique<Model>();
    model->progress = std::move(progress);
    // Messages return while a model is held; the destructor gives the old
    // mode back.
    model->savedExitMode_ = Err_setExit(0);
    model->savedNotExit_ = Err_notExit;
    // Set once both old values are stored and before the first early return, so the destructor can
    // undo the change on each way out.
    model->exitModeSaved_ = true;
    Err_notExit = 1;
    if (argc <= 1) return nullptr;
    try {
        model->run = std::make_unique<ModelRun>();
        model->inUse.emplace(*model->run);
        model->env = model->run->env();
        model->prog = Prog_new();
        if (model->env == nullptr || model->prog == nullptr) return nullptr;
        // The order is fixed: the options are written into the environment and the program made
        // above, and the loader then takes the directory and the draft switch from them.
        if (!Gui_Parse_Options(*model, argc, argv)) return nullptr;
        if (!Gui_Load_Model(*model)) return nullptr;
    } catch (const std::bad_alloc&) {
        // Only running out of memory is handled here. Any other exception passes on to the caller,
        // with the model destroyed on the way.
        Err_prn(ErrOutOfMemory);
        return nullptr;
    }
    return model;
}

bool Gui_Parse_Options(Model& model, int argc, char** argv) {
    const char* zarn = std::getenv("ZARN");
    if (zarn == nullptr) {
        Err_ignore = 0;
        Err_prn(AppErr_zarnNotSet);
        return false;
    }
    // These words are looked for before any option is applied, so they win wherever they stand.
    // The false they return makes Open_Database stop without loading.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "-about") {
            Env_about();
            return false;
        }
        if (word == "-MessageList") return false;
        if (word == "-?") {
            Env_showUsage();
            return false;
        }
    }
    Env* env = model.env;
    Str_as_s(&env->zarnDir, zarn);
    dava_use = 1;
    // -ide would switch the stage's progress tokens on in this process.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) != "-ide") Env_firstPassWord(env, argv[i]);
    // Starts only after the first pass has seen all the words, so it can build on settings given
    // later in the command. Unlike the first pass it also gets the program.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) != "-ide") Env_secondPassWord(env, model.prog, argv[i]);
    Env_finishOptions(env);
    return true;
}

// Checks that the file can be opened, loads it, verifies the nodes, moves the main module to the
// front and only then fills model.modules.
bool Gui_Load_Model(Model& model) {
    Gui_Progress(model, MesProgress_readingDatabase);
    const char* name = Env_isSwt(EnvSwt_draft) ? draftModelFileName : modelFileName;
    {
        const int ignoring = Err_ignore;
        // The trial opening is kept silent so that a missing file gives just the one message
        // below. The old setting is put back at once, before anything else can fail.
        Err_ignore = 1;
        FS* fs = FS_open(databasePath(model.env, name).c_str(), "r");
        Err_ignore = ignoring;
        const bool opened = FS_isOpen(fs);
        FS_close(&fs);
        if (!opened) {
            Err_prn(AppErr_databaseOpen);
            return false;
        }
    }
    Prog* prog = model.prog;
    if (!Prog_load(prog)) return false;
    bool whole = true;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) { whole = whole && nodesWhole(mod); });
    if (!whole) {
        Err_prn(AppErr_illegalDatabase, "");
        return false;
    }
    // The main module heads the list, so every walk over it starts there.
    std::uint32_t position = 0;
    // Positions count from 1, so 0 means that the main module was not found.
    std::uint32_t at = 0;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        ++at;
        if (mod == prog->mainMod && position == 0) position = at;
    });
    // Nothing moves when the main module is absent or already first. In A, B, M it is at 3, and
    // the list becomes M, A, B. This waits until the walk above is over, so the list does not
    // change under it.
    if (position > 1) {
        Lst* mods = prog->mods.get();
        Obj* main = Lst_getFrom(mods, position);
        Lst_insIn(mods, main, 1);
    }
    // Copied after the move, so the vector has the same order as the program's list.
    model.modules.clear();
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) { model.modules.push_back(mod); });
    return true;
}

// Passes a message to the sink as a kind and a text: 0 for a line, 1 for a module, 2 for an
// action, 4 for a file and 5 for a pass. Without a sink nothing happens, and the last values are
// not updated either.
void Gui_Progress(Model& model, int code, const std::string& text, long number, int flag) {
    if (!model.progress) return;
    static constexpr const char* actions[] = {
        "Analyzing data",       "Scheduling",       "Reading source program", "Writing %s.LPF file",
        "Writing %s.SCH file",  "Writing *.SPS files", "Writing MASTER",      "Writing WORKER",
        "Done",                 "Reading database", "Analysing MASTER",       "Analysing WORKER",
        "Writing MASTER support", "Writing WORKER support", "Writing support", "Writing pragmas"};
    switch (code) {
        case MesProgress_module:
            // A module reported several times in a row is passed on once. Files are treated the
            // same way below.
            if (text == model.lastModule) return;
            model.lastModule = text;
            model.progress(1, text);
            return;
        case MesProgress_file:
            if (text == model.lastFile) return;
            model.lastFile = text;
            model.progress(4, text);
            return;
        case MesProgress_line: {
            if (number == 0 || number == model.lastLine) return;
            // Flag 1 shows every new line and flag 0 only multiples of 7, 12 or 50, so 14, 24 and
            // 50 are shown but 15 is not. Any other flag shows none.
            const bool shown = flag == 1 || (flag == 0 && (number % 7 == 0 || number % 12 == 0 || number % 50 == 0));
            if (!shown) return;
            model.lastLine = number;
            model.progress(0, std::to_string(number));
            return;
        }
        case MesProgress_pass:
            model.progress(5, std::to_string(number + 5));
            return;
        default:
            break;
    }
    // Guards the index into actions, whose entries must stay in the order of the codes from the
    // first to the last one tested here.
    if (code < MesProgress_analyzingData || code > MesProgress_writingPragmas) {
        internalError("code of a progress message");
        return;
    }
    std::string action = actions[code - MesProgress_analyzingData];
    // The name is put in by replacement and not by a format call, so a percent sign in it does no
    // harm. For a project "demo" the text becomes "Writing demo.LPF file".
    if (const auto at = action.find("%s"); at != std::string::npos) {
        const std::string project = model.prog != nullptr ? Str_s(&model.prog->prj->name) : "";
        action.replace(at, 2, project);
    }
    model.progress(2, action);
}

// --- Figures ------------------------------------------------------------------

double Speedup(double seq, double gain) { return seq - gain == 0 ? 1.0 : seq / (seq - gain); }
// A whole of zero gives 0 and not a division by zero. A part of 25 in 200 gives 12.5.
double Percent(double part, double whole) { return whole == 0 ? 0.0 : part / whole * 100; }
// The width includes the percent sign and pads on the left: 12.5 with width 8 gives two spaces and
// "12.50%". A longer text is not cut. A small negative value such as -0.001 loses its sign.
std::string Percent_Text(double percent, int width) {
    std::string number = formatted("%.2f", percent);
    if (number == "-0.00") number = "0.00";
    number += "%";
    if (static_cast<int>(number.size()) < width) number.insert(0, static_cast<std::size_t>(width) - number.size(), ' ');
    return number;
}
std::string Speedup_Text(double speedup, double percent) {
    return formatted("%.2f (", speedup) + Percent_Text(percent) + ")";
}
// The gain is the time saved, so 200 with a gain of 150 leaves 50: a speedup of 4 and 75 percent.
std::string Speedup_Text_Of(double seq, double gain) { return Speedup_Text(Speedup(seq, gain), Percent(gain, seq)); }
// A tick rate that is zero or negative gives 0, which Time_Text shows as "0 seconds".
double Seconds(const Model& model, double ticks) {
    const double unit = Dyn_ticksPerSecond(model);
    return unit > 0 ? ticks / unit : 0.0;
}

std::string Time_Text(double seconds) {
    // Three significant digits in the unit a person reads them in, never an
    // exponent. The unit is chosen after rounding, so that 0.9996 seconds
    // reads "1 second", not "1e+03 milliseconds"; below a nanosecond the
    // digits go on after the point ("0.1 nanoseconds"). Whole seconds from a
    // thousand on.
    struct Unit {
        double size;
        const char* name;
    };
    static constexpr Unit units[] = {{1.0, "second"}, {1e-3, "millisecond"}, {1e-6, "microsecond"},
                                     {1e-9, "nanosecond"}};
    if (!std::isfinite(seconds) || seconds == 0) return "0 seconds";
    // From 999.5 on, three digits would round to 1e+03, so whole seconds are printed instead:
    // 1234.6 reads "1235 seconds".
    if (std::fabs(seconds) >= 999.5) return formatted("%.0f seconds", seconds);
    const double rounded = std::strtod(formatted("%.3g", std::fabs(seconds)).c_str(), nullptr);
    // Kept when no unit fits, that is for values below one nanosecond.
    const Unit* unit = &units[3];
    for (const Unit& u : units)
        if (rounded >= u.size) {
            unit = &u;
            break;
        }
    const double value = rounded / unit->size;
    // Gives three significant digits: 0.0123 seconds is 12.3 milliseconds with one decimal. For
    // 0.05 nanoseconds the logarithm rounds down to -2, which makes 4 decimals, and "0.0500" is
    // then cut to "0.05".
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : value >= 1 ? 2
                                                       : std::min(6, 2 - static_cast<int>(std::floor(std::log10(value))));
    const std::string number = Decimal_Text(formatted("%.*f", decimals, value));
    return (seconds < 0 ? "-" : "") + number + " " + unit->name + (number == "1" ? "" : "s");
}

// Removes zeros only behind a decimal point: "2.50" becomes "2.5" and "3.00" becomes "3", while
// "100" stays as it is.
std::string Decimal_Text(std::string number) {
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') number.pop_back();
    }
    return number;
}

ProgramFigures Program_Figures(const Model& model) {
    const double seq = DynProg_seqTime(model);
    const double gain = DynProg_gain(model);
    ProgramFigures f;
    f.seq = Time_Text(Seconds(model, seq));
    // The parallel time is not read from the model but is what remains of the sequential time
    // after the gain.
    f.par = Time_Text(Seconds(model, seq - gain));
    f.prize = Speedup_Text_Of(seq, gain);
    f.prizeMax = Speedup_Text(DynProg_maxSpeedup(model), DynProg_maxGainPercent(model));
    f.processors = formatted("%d", DynProg_numProcs(model));
    f.method = Model_Text(DynProg_model(model));
    return f;
}

// Codes 1 and 3 share a text, as do 2 and 4. Any other code, zero included, reads as undetermined,
// so the result is never null.
const char* Model_Text(int code) {
    switch (code) {
        case 1:
        case 3:
            return "DYNAMIC(SPMD)";
        case 2:
        case 4:
            return "FLOW";
        default:
            return "UNDETERMINED";
    }
}

}  // namespace zarn::xgui
