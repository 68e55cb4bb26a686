// The working state of zarn.dan, passed by reference to every routine of the
// stage: the options, the global tables that live for the whole run, the
// tables of the module being analysed and, in pass 2, its per-level tables
// and the statement walk. One record instead of scattered globals, so that
// tests can build a module's state by hand and call one routine on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dan/program/known_values.h"
#include "dan/program/procedures.h"
#include "formats/data/known_counts_file.h"
#include "formats/data/times_record.h"
#include "formats/data/usage_summary.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/ins_record.h"
#include "zivid/endian.h"
#include "formats/syntax/local_names.h"
#include "formats/syntax/name_ids.h"
#include "stage/source.h"

namespace zarn {
struct NFILE;
}

namespace zarn::dan {

// One byte per name index of the module (or per global), 0 or 1.
using Row = std::vector<std::uint8_t>;

// NameIds, kNotConstant and kNoName are the syntax database's
// (formats/syntax/name_ids.h); the control pseudo-name is kControlName.
inline constexpr std::int64_t kBytesUnset = -2;    // passedBytes: no call seen yet
inline constexpr std::int64_t kBytesUnknown = -1;  // passedBytes: unknown, or calls differ
inline constexpr int beyondAnyLine = 32004;  // line of an unknown label: beyond every statement

// Settings of one run, filled by the option scan.
struct Options {
    bool progress = false;      // -ide
    bool virtualFiles = true;   // -f turns them off
    int subscriptMode = 0;      // -subrg 1, -nosubrg 0
    bool roundoff = false;      // -round
    int minOneTrip = 1;         // -dbnd makes it 0
    bool argsOnly = false;      // -call
    bool info = false;          // -info (and -full)
    bool text = false;          // -text (and -full)
    bool full = false;          // -full
    int optLevel = 1;           // -op<n>
    bool autosave = false;      // -autosave
    std::string profilePath;    // -FS<name>
    std::string databaseDir;    // -m<path>, with a trailing "/" when not empty
    std::string sourceArg;      // last argument not beginning with "-"
    enum class Request { run, banner, usage, about } request = Request::run;
};

// Where the statement being processed stands, for messages and progress.
struct SourcePosition {
    long line = 0;       // cur_line: line in the user's source file
    std::string file;    // curFile: that file's name ("" before the first statement)
    long srcLine = 0;    // curSrcLine: line in 0.src
};

// Calls of every unit, in 0.mln order (Part on the global readers).
struct CallGraph {
    std::vector<int> modNumbers;                 // module number of list i
    std::vector<int> calleeCounts;               // entries in use in list i (pass 1 marks -1)
    std::vector<std::vector<int>> calleeLists;   // callee entries; 0 where not a module of the project
    int numMods() const { return static_cast<int>(modNumbers.size()); }
};

struct ModuleTime {
    double time = 0;
    double balance = 0;
    // A body of straight-line statements (no DO loop, no call, no
    // input/output): the compiler puts it in place of a call from its own
    // source file, so such a call costs the body alone.
    bool straightLine = false;
    std::int32_t file = -1;  // its source file's position in 0.fn
};

// A call that passes a dummy of the calling module on: the bytes to the
// end of the actual are those the caller's own callers pass for its dummy
// at `position`, less the `offset` bytes of the element passed.
struct PassedOn {
    int caller = 0;
    int position = 0;
    std::int64_t offset = 0;
};

// Tables indexed by global name number; they live for the whole run.
struct ProgramTables {
    int G = 0;
    std::vector<std::string> globNames;  // lines of 0.gn
    std::vector<std::string> sourceFiles;  // 0.fn: source file names by number
    Row isMod;                           // units that are not BLOCK DATA, external procedures
    Row isCom;                           // COMMON block names
    std::vector<std::int32_t> globTypes; // 0.tgn
    Row blockHasMap;                     // blocks with a mapped member in some module
    // Counters per module number, set by the alias pass.
    std::vector<std::int32_t> numLabelled, numLoops, numIfSlots, numStmts;
    Row callsItself;  // modules with a call of their own name (0.mln never lists it)
    // Per module: dummy arguments declared longer than what their callers
    // pass (found in pass 1; their transfers are not to be trusted).
    std::vector<std::vector<int>> shortDummies;
    // Names of the modules, for the "never used" check; made at its first use.
    std::optional<std::unordered_set<std::string>> moduleNames;
    CallGraph graph;
    // Per module number: G + locals + 1 lengths; empty until allocated.
    std::vector<std::vector<std::int32_t>> nameLengths;
    // Per module number and argument position: the bytes every call passes
    // from its actual argument to the end of that array (pass 1), or
    // kBytesUnknown; written as %d.ASZ for the parallelism analysis.
    std::vector<std::vector<std::int64_t>> passedBytes;
    // Per module number and argument position: the calls that pass on a
    // dummy of their own, whose bytes are what that dummy's callers pass
    // (its declared bounds may be a note); resolved once pass 1 is done.
    std::vector<std::vector<std::vector<PassedOn>>> passedOn;
    // Per module number and argument position: the byte, counting from 1,
    // at which the actual argument that starts latest in its array starts
    // there (1: a whole array or its first element), or kBytesUnknown;
    // written as %d.AST for the generator, whose workers hold a dummy from
    // its first element on. Per module number, whether it is passed as an
    // argument: called through a dummy procedure, where no call shows.
    std::vector<std::vector<std::int64_t>> passedStarts;
    Row passedAsArgument;
    std::vector<std::int32_t> globNameLengths;  // 0.LEN
    std::vector<ModuleTime> modTimes;           // region 0 time of every analysed module
    std::vector<std::vector<std::uint8_t>> arrSets;  // pass 2: packed isArr of every loaded module
    double extentLogSum = 0;
    int extentCount = 0;
    double meanExtent = 1.0;
    int maxSrcLine = 0;
    // From pass 1: what the statements' texts tell (values known when the
    // program is compiled, calls passing one actual twice); pass 2: the loops
    // whose count they gave (written to 0.KNC at the end of the run).
    std::optional<KnownValues> known;
    std::vector<KnownCount> knownCounts;
    // Pass 2: the modules that keep time and the COMMON blocks (with their
    // members) where they keep it (dan/program/clocks.h); empty, nothing.
    Row keepsTime, clockState;
    // Pass 1: the routines each dummy may stand for, resolved before pass
    // 2; pass 2: the modules whose summaries are written.
    ProcedureBindings procedures;
    std::optional<std::unordered_map<std::string, int>> moduleByName;  // made at its first use
    Row analysed;
};

// One COMMON block of the module.
struct CommonBlock {
    int id = 0;     // global index of the block's name
    Row members;    // over the module's names: its member locals
};

struct DimBounds {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
};

struct BoundTexts {
    std::string lower;
    std::string upper;
};

// A text read as "base + offset": base 0 for a constant, the name index of
// an INTEGER local, or kNoName when the text has no such form.
struct LinearForm {
    std::int32_t base = kNoName;
    std::int32_t offset = 0;
};

struct LoopBounds {
    std::int32_t var = 0;
    std::int32_t label = 0;
    LinearForm lowForm, upForm, stepForm;
    // The name the bounds X(s) and X(s+1)-1 read a row of, kNoName for
    // other bounds.
    std::int32_t rowPointer = kNoName;
};

// One DO loop of the module (index = its level): its %d.DO record as the
// file holds it, with the control variable also as a name index and the
// bounds as linear forms.
struct DoLoop {
    DoLoopRecord record;
    int var = 0;          // loopVar: name index of record.variable
    LoopBounds linear;    // loopLinear
};

// The names, attributes and storage of the loaded module.
struct ModuleTables {
    int number = 0;   // module number (global index of the unit)
    int G = 0;        // global names
    int L = 0;        // local names (with "_control" in pass 2)
    int N = 0;        // G + L
    bool hasControl = false;  // pass 2: the last local is "_control"
    int rowBytes() const { return (N + 7) / 8; }
    int locRowBytes() const { return (L + 7) / 8; }
    bool isLocal(int n) const { return n >= G && n < N; }
    // The last name index that is one of the module's own names.
    int lastOwnName() const { return hasControl ? N - 2 : N - 1; }

    std::vector<std::string> locNames;     // %d.LN lines (a PARAMETER keeps its "%")
    std::vector<std::int32_t> nameTypes;   // per name index
    Row isArg, isArr, isSave, isExtern, isIntr;
    Row isLoc;  // plain locals: no argument, procedure, unit name or NAMELIST group
    int numArgs = 0;

    std::vector<CommonBlock> commons;      // numCommons = commons.size()
    std::vector<std::int32_t> commonOf;    // per name: block of a member or of its global name; -1
    std::vector<std::int32_t> globLength;  // per global
    std::vector<std::int32_t> memberGlobal;  // per name: global of an invariant member's local
    std::vector<std::int32_t> memberLocal;   // per name: local standing for a member global

    std::vector<Row> equivGroups;
    std::vector<std::int32_t> equivGroupOf;
    std::vector<Row> aliasGroups;
    std::vector<std::int32_t> aliasGroupOf;

    std::vector<std::int32_t> numDims;              // per name: dimensions of an array local
    std::vector<std::vector<DimBounds>> dimBounds;  // per name and dimension
    std::vector<std::vector<BoundTexts>> boundTexts;
    Row isDimVar;                                    // names used in dimension bounds
    int maxDims = 0;
    int maxSections = 0;                             // local arrays: capacity of a section list

    std::vector<DoLoop> loops;  // pass 2: levels 0 .. nloops + 1; entries 1 .. nloops are the loops

    Row fprUse, fprMod;  // 2N bytes each

    // Pass 2: names whose storage size the analysis cannot vouch for (an
    // array dimensioned L:L, a dummy longer than its actuals, an array whose
    // bound variable the module changes); DO loops that touch one stay
    // sequential.
    Row unreliable;

    // The module's statement records and the bodies of their names records
    // (%d.INS and %d.NI), in file order.
    std::vector<InsRecord> statements;
    std::vector<std::vector<std::uint8_t>> statementBodies;
};

// The 28-byte time record of a statement or region.
using Times = TimesRecord;

// What jumps do to an open level.
struct LoopInfo {
    std::uint8_t exitFlag = 0;
    std::uint8_t jumpFlag = 0;
    std::int32_t startLine = 0;
    std::int32_t endLine = 0;
    std::int32_t reachLine = 0;
    std::size_t firstRowByte = 0;  // where the body's statement rows begin in WalkState::statementRows
    double exitTime = 0;           // branches that leave the loop: charged once per execution, not per iteration
    std::vector<int> onceLevels;   // the levels inside those branches, whose repetitions that execution bounds
    std::vector<std::pair<std::size_t, std::size_t>> onceRecords;  // those branches' statement times records (byte ranges)
};

struct LabelEntry {
    std::int32_t label = 0;
    std::int32_t line = 0;
};

// One array of one level in one direction: per dimension a descriptor and
// a range (0 constant, 1 unknown, a name index, -k the range of loop k).
struct ArraySection {
    std::int32_t array = 0;
    std::vector<std::int32_t> desc, low, up;
};

// A level's USE or MOD sections; absent (not allocated, or swapped out)
// when `present` is false.
struct SectionList {
    bool present = false;
    std::vector<ArraySection> sections;
};

// How one local is updated at one level.
struct RecCell {
    std::uint8_t kind = 0;
    std::int32_t line = 0;
    std::optional<std::string> text;  // kinds 64 and more
    Row deps;                         // kinds 64 and more; empty = none
};

class SwapHooks;  // dan/levels/levels.h

// Per-level tables of pass 2. Level 0 is the module, 1 .. nloops the DO
// loops in statement order, S = nloops + 1 the statement being analysed.
// An empty row means "not allocated" (or swapped out): a real row has N bytes.
struct LevelTables {
    int nloops = 0;
    int S() const { return nloops + 1; }

    std::vector<Row> useRows, modRows;
    std::vector<Row> levelUseSave, levelModSave;
    std::vector<SectionList> useSections, modSections;
    std::vector<Times> levelTimes;
    std::vector<LoopInfo> loopInfo;
    std::vector<std::vector<RecCell>> recCells;  // L + 1 cells (L for loop levels); empty = none
    std::vector<RecCell> stmtCells;

    // Open-loop stack, depth 0 the module.
    std::vector<std::int32_t> stackLevel, stackLabel, stackVar, stackBlock;
    int loopDepth = 0;
    int levelCount = 0;
    int curLevel = 0;

    std::vector<LabelEntry> labelTable;
    std::unordered_map<std::int32_t, std::int32_t> labelLines;  // label -> line of its first entry in the table
    Row modified;

    // Moves level tables to the swap file and back; without it nothing is
    // ever swapped out.
    SwapHooks* swap = nullptr;
};

// What one callee left for its callers, read and decoded at the module's
// first call to it and kept until the module ends: a module calls the same
// few callees many times, and each summary spans every global name.
struct CalleeSummary {
    std::optional<std::vector<std::uint8_t>> fpr;                 // %d.FPR; absent: no summary
    bool globalsRead = false;
    UsedGlobals globals;                                          // %d.PGB
    bool recurrencesRead = false;
    std::vector<std::pair<int, std::uint8_t>> recurrenceGlobals;   // %d.REC level-0 global kinds that are not 0
};

// State of the pass-2 statement walk of one module.
struct WalkState {
    InsRecord ins;                      // the current statement record
    std::vector<std::int32_t> tokens;   // stmtTokens: words of its names record
    int blockDepth = 0;
    std::vector<Row> defRows;           // names surely assigned, per block depth
    std::vector<double> minTime, sumTime;
    int ifDepth = 0;
    std::vector<int> ifState, ifBranches;
    std::vector<int> branchFirstLevel;  // per IF depth: the first level its current branch may open
    std::vector<std::size_t> branchFirstRecord;  // per IF depth: where its current branch's times records begin
    double branchFactor = 1.0;
    std::vector<double> levelReps;      // per level
    std::vector<int> levelBlock;        // per level
    bool afterJump = false;
    bool unconditional = false;
    bool pendingTimeFlag = false;
    bool readsClock = false;            // the statement calls a clock routine or a module that keeps time
    bool straightLine = true;           // no DO loop, call or input/output so far in the module
    double pendingTime = 0;
    Row exposed;
    Times stmtTimes;
    double stmtTime = 0;                // the running time of the statement being analysed
    std::vector<char> constructs;       // open DO loops ('D') and block IFs ('I'), innermost last

    // What the walk writes for every analysed statement, kept until the
    // module ends: the packed USE and MOD rows of %d.IO, the time records of
    // %d.TM0 and the section lists of %d.AR.
    ByteWriter statementRows, timeRecords, sectionRecords;

    std::map<int, CalleeSummary> callees;  // by callee name index
};

// File positions of the blocks of one level in the swap file IO.SWP, -1
// while the data is in memory, with the length of each block.
struct SwapPlace {
    long position = -1;
    std::size_t length = 0;
};
struct SwapEntry {
    SwapPlace sections, cells, use, mod;
};

// The swap file of the module being analysed and the memory pressure.
struct SwapState {
    NFILE* file = nullptr;
    std::vector<SwapEntry> table;  // per level 0 .. nloops
    int memLevel = 0;              // 0 .. 3 from the last probe
    int baseMode = 17;             // 1 instructions, 17 module calls
    int lastShown = 0;             // progress mode last shown, 0 at every module start
};

// The whole state of a run.
struct Dan {
    Options opt;
    SourceReader source;  // 0.src and its line maps
    int passNo = 0;
    int curModule = 0;
    SourcePosition pos;
    std::string lastProgressFile;  // file last reported by a FIL token
    std::function<long()> memoryProbe;  // free memory; the stage library's probe unless a test sets one
    long lastMemoryTick = 0;
    ProgramTables prog;
    ModuleTables mod;
    LevelTables lev;
    WalkState walk;
    SwapState swap;
};

}  // namespace zarn::dan
