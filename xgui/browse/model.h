// The program model that xzarn loads into its own process after a run, and
// the layer every view reads it through. No X here: the loading, the figures
// of the work area and the accessors are tested without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/prog/prog.h"
#include "flow/run/run.h"

namespace zarn {
struct Env;
struct Prog;
struct Mod;
struct Lev;
struct Ins;
struct Stat;
struct File;
struct Obj;
}  // namespace zarn

namespace zarn::xgui {

// What a load reports on the information bar: the kind of the progress
// token (0 line, 1 module, 2 action, 4 file, 5 pass) and its text.
using ProgressSink = std::function<void(int kind, const std::string& text)>;

// One loaded program with the options it was loaded under. While it lives
// the model library reports its failures instead of ending xzarn: a damaged
// record met by a view is a message on stderr and a neutral value, never
// the end of a session with unsaved work.
class Model {
public:
    Model() = default;
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The model library's run of this model, in use while the model lives
    // (xzarn holds one model at a time): its options, type lengths and the
    // state of the library's calls.
    std::unique_ptr<ModelRun> run;
    std::optional<RunScope> inUse;
    Env* env = nullptr;    // the run's
    Prog* prog = nullptr;  // owned
    // The modules in the order of the program's list: the main module first.
    std::vector<Mod*> modules;

    // The statement DynIns_stat keeps pinned until the next call or the
    // model goes; released before the program it belongs to.
    std::optional<HeldStat> pinned;

    // Progress of the load; the last module, file and line shown.
    ProgressSink progress;
    std::string lastModule;
    std::string lastFile;
    long lastLine = 0;

private:
    friend std::unique_ptr<Model> Open_Database(int, char**, ProgressSink);
    int savedExitMode_ = 1;
    int savedNotExit_ = 0;
    bool exitModeSaved_ = false;
};

// --- Loading ----------------------------------------------------------------

// The words of a load command, cut at blanks (runs of blanks make no empty
// word), followed by one empty word that the count includes. Nothing when a
// word after the first is longer than 95 characters or the command holds
// more than 98 words.
[[nodiscard]] bool Split_Command(const std::string& text, std::vector<std::string>& words);

// Registers the message sets, parses the options with the GUI's parser and
// loads the model of the database directory they name. Null on any failure
// (an empty command, a bad option, an unreadable or damaged model file, too
// little memory), after the model library's message on stderr.
[[nodiscard]] std::unique_ptr<Model> Open_Database(int argc, char** argv, ProgressSink progress);

// The GUI's option parser: the generator's switches, except that a missing
// ZARN, -about, -MessageList and -? fail the parse instead of ending xzarn,
// and -ide plays no part (the GUI shows its own progress).
[[nodiscard]] bool Gui_Parse_Options(Model& model, int argc, char** argv);
// The GUI's model loader: an unopenable model file is warning 35, the model
// is checked whole before it is shown, and the main module heads the list.
[[nodiscard]] bool Gui_Load_Model(Model& model);
// The GUI's progress message by the model library's code.
void Gui_Progress(Model& model, int code, const std::string& text = {}, long number = 0, int flag = 0);

// --- Figures of the work area -----------------------------------------------

// The speed-up seq / (seq - gain); 1 when seq - gain is 0 (nothing to gain,
// or a loop reckoned free), as the maximal speed-up has it.
double Speedup(double seq, double gain);
// part in percent of whole; 0 when whole is 0.
double Percent(double part, double whole);
// A share in percent as every field, column and menu shows it: "12.34%",
// two decimals; one that rounds to zero reads "0.00%", never "-0.00%" (a
// gain a rounding error below zero). `width` pads it on the left, as "%6.2f%%"
// would.
std::string Percent_Text(double percent, int width = 0);
// A speed-up and the time it saves in percent as every window shows them,
// "7.00 (85.71%)": one form for the same figure wherever it appears.
std::string Speedup_Text(double speedup, double percent);
// The same of a time seq of which gain is saved.
std::string Speedup_Text_Of(double seq, double gain);
// ticks in seconds; 0 when the time unit is not positive.
double Seconds(const Model& model, double ticks);

struct ProgramFigures {
    std::string seq, par, prize, prizeMax, processors, method;
};
ProgramFigures Program_Figures(const Model& model);
// A time as every field and column shows it: three digits in seconds,
// milli-, micro- or nanoseconds ("8.6 nanoseconds", not "8.6e-09 seconds"),
// whole seconds from a thousand on, never an exponent.
std::string Time_Text(double seconds);
// A number printed with decimals ("%.2f"), its trailing zeros and a bare
// point dropped: "2.50" reads "2.5", "3.00" reads "3".
std::string Decimal_Text(std::string number);
// "DYNAMIC(SPMD)", "FLOW" or "UNDETERMINED" for an execution-model code.
const char* Model_Text(int code);

// --- The access layer -------------------------------------------------------
// Each accessor checks its record's class and gives a neutral value (0, an
// empty text, none) for a record of another class or none.

std::string DynMod_name(const Model& model, const Mod* mod);
int DynMod_firstLine(const Mod* mod);
int DynMod_lastLine(const Mod* mod);
double DynMod_seqTime(const Mod* mod);
double DynMod_gain(const Mod* mod);
bool DynMod_hasWrk(const Model& model, Mod* mod);
bool DynMod_hasUser(const Mod* mod);
bool DynMod_inPragPath(const Mod* mod);
bool DynMod_inInhibPath(const Mod* mod);
std::vector<Mod*> DynMod_calls(const Mod* mod);
std::vector<Lev*> DynMod_levs(const Mod* mod);

int DynLev_start(const Lev* lev);
int DynLev_end(const Lev* lev);
std::vector<Ins*> DynLev_inss(const Lev* lev);
double DynLev_seqTime(const Lev* lev);
double DynLev_gain(const Lev* lev);
bool DynLev_isUserPar(const Lev* lev);
bool DynLev_hasWrk(const Lev* lev);
bool DynLev_inPragPath(const Lev* lev);
bool DynLev_inInhibPath(const Lev* lev);

int DynIns_start(const Ins* ins);
int DynIns_end(Model& model, const Ins* ins);
Stat* DynIns_stat(Model& model, const Ins* ins);
std::vector<Lev*> DynIns_levs(const Ins* ins);
std::vector<Mod*> DynIns_calls(const Ins* ins);
int DynIns_savedType(const Ins* ins);
int DynIns_utype(const Ins* ins);
int DynIns_place(const Ins* ins);
double DynIns_seqTime(const Ins* ins);
double DynIns_gain(const Ins* ins);
double DynIns_gainIfPar(const Ins* ins);
bool DynIns_isPar(const Ins* ins);
bool DynIns_inPragPath(const Ins* ins);
bool DynIns_inInhibPath(const Ins* ins);
// The inhibiting text of the instruction's DO loop with every "NOTE:" and
// the white space after it removed, and without the codes of the messages
// the analysis printed for its findings; empty without a loop.
std::string DynIns_inhibitors(Model& model, const Ins* ins);
// The same text line by line, each with the code of the message the
// analysis printed for it (under the user's PARDO), or none.
struct InsFinding {
    std::string text;
    std::string code;
};
std::vector<InsFinding> DynIns_findings(Model& model, const Ins* ins);

// The worker type and the split kind of an instruction (InsWType, InsSplit);
// -1 for a record that is no instruction.
int DynIns_wtype(const Ins* ins);
int DynIns_split(const Ins* ins);

// --- The statement that starts an instruction --------------------------------

// The executions of the statement in one run, from its time profile; none
// when it has no profile or there is no statement.
std::optional<double> DynStat_numReps(Model& model, const Ins* ins);

// The iterations of one execution of the statement's DO loop, as the
// estimate counts them (the user's REPEATED when one gives them); none
// without a loop or its profile.
std::optional<long> DynStat_iterations(Model& model, const Ins* ins);

// The module the statement belongs to; none without a statement.
Mod* DynStat_mod(Model& model, const Ins* ins);

// A descriptor item as the views keep it: a copy, since the statement it
// came from may leave the model's statement cache once it is released.
struct IoItem {
    std::uint32_t name = 0;  // below the global count a global number, else the count plus a local number
    int type = 0;            // DitemType
    long size = 0;
    long esize = 0;
    bool forLastOnly = false;
    std::string str1, str2, str3;  // the marked-up transfer texts
};
// The items of the statement's own descriptor: what it takes and gives as
// a block.
std::vector<IoItem> DynStat_desItems(Model& model, const Ins* ins);
// What a transfer of the statement moves: for a DO loop the items of its
// loop's descriptor, otherwise those of the statement's own.
std::vector<IoItem> DynStat_transfer(Model& model, const Ins* ins);

// Names: the program's global-name count, a global's text, and the text of
// local number k of a module; empty when there is none.
std::uint32_t DynProg_nvg(const Model& model);
std::string DynGname_name(const Model& model, std::uint32_t num);
std::string DynLname_name(const Mod* mod, std::uint32_t k);

// Any LPF node (module, level, instruction).
unsigned Node_Parts(const Obj* node);
double Node_Relative_Gain(const Obj* node);         // gain in percent of its seqTime
double Node_Relative_Gain_If_Par(const Obj* node);  // the same if it were parallel
double Node_Gain_If_Par(const Obj* node);
unsigned Node_Parts_If_Par(const Obj* node);
// Whether the node's schedule attributes carry the flag (an LBFlag value).
bool Node_Is_Flag(const Obj* node, unsigned flag);

// Lines of the joined source to the user's files.
int DynPrj_oriLine(Model& model, int line);
std::string DynPrj_fileName(Model& model, int line);  // empty when no file holds it

int DynProg_numProcs(const Model& model);
double DynProg_seqTime(const Model& model);
double DynProg_gain(const Model& model);
double DynProg_maxSpeedup(const Model& model);
double DynProg_maxGainPercent(const Model& model);
int DynProg_model(const Model& model);
// Whether the model comes from a draft run, every DO loop taken as parallel.
bool DynProg_isDraft(const Model& model);
double Dyn_ticksPerSecond(const Model& model);

// Removes every "NOTE:" and the white space after it.
std::string Strip_Notes(const std::string& text);

}  // namespace zarn::xgui
