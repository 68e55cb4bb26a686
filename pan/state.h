// Everything zarn.pan knows while it runs: the settings, the program-wide
// tables of the global database, the per-module tables of the module being
// analysed, the walk state shared by the statement walker, the segment and
// DO-loop analyses, and the state of the construct being described and
// listed. One record, passed to every function of the stage.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pan/program/db_stream.h"
#include "formats/data/recurrence_file.h"
#include "formats/data/section_list.h"
#include "formats/data/times_record.h"
#include "formats/parallel/lpf_record.h"
#include "formats/syntax/array_bounds_record.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/pragma_body.h"
#include "pan/program/options.h"
#include "formats/syntax/name_ids.h"
#include "stage/source.h"

namespace zarn {

struct NFILE;

using Row = std::vector<std::uint8_t>;       // packed set over the module's names
using FlagVector = std::vector<std::uint8_t>;  // one byte per name index

inline constexpr std::int32_t notConstant = kNotConstant;

// What a bound of a SubscriptDescriptor is relative to (lowVar, upVar,
// loopRef): the offset alone, a declared bound of the dimension, or, above
// boundDeclaredStep, the value of a name index; -k is DO loop k's range. The
// low bound of a whole section (kSectionWhole in the data-usage files) is
// boundDeclaredLow, its up bound boundDeclaredUp; a step on a declared
// bound is boundDeclaredStep, whose bounds are the whole dimension taken in
// the step's direction.
enum SubscriptBoundKind : std::int32_t {
    boundConstant = kSectionConstant,
    boundDeclaredLow = kSectionWhole,
    boundDeclaredUp = 2,
    boundDeclaredStep = 3,
};
// Whether a bound kind is a name index.
inline bool boundIsName(std::int32_t kind) { return kind > boundDeclaredStep; }
// Whether a bound kind is one of the declared bounds.
inline bool boundIsDeclared(std::int32_t kind) { return kind >= boundDeclaredLow && kind <= boundDeclaredStep; }

// One dimension of an array section as the dependence test and the
// construct descriptions see it.
struct SubscriptDescriptor {
    std::int32_t lowVar = boundDeclaredLow;
    std::int32_t lowOff = 0;
    std::int32_t upVar = boundDeclaredUp;
    std::int32_t upOff = 0;
    std::int32_t loopRef = 0;
    std::int32_t stride = 1;
};
using Descriptors = std::vector<SubscriptDescriptor>;  // one per dimension

// The section descriptors of one region: slot 0 written (OUT), slot 1 read
// (IN), each a table from name index to its descriptors.
struct RegionSections {
    std::map<int, Descriptors> slot[2];
    // Arrays the loop writes through an induction variable whose elements
    // it cannot name (a step not known as a non-zero number, or two
    // offsets): no part's piece can be described, so none can be moved.
    std::set<int> unnamedInductionWrites;
};

// A DO loop as <n>.do holds it, with its control variable also as the
// module's name index, the form every table here is indexed by.
struct DoLoop {
    DoLoopRecord record;
    int variable = 0;  // name index of record.variable
};

// An array's dimensions as <n>.ard holds them.
using ArrayBounds = std::vector<ArrayDimension>;

// The per-module tables, made anew for every module.
struct ModuleTables {
    int module = 0;            // the module's global name index (also <n>)
    double execCount = 0;      // module_exec_count
    std::vector<TimesRecord> regions;      // <n>.dt0, then the analyses' values
    std::vector<TimesRecord> statTimes;    // <n>.tm, rewritten per statement
    std::size_t nextStatTime = 0;
    std::vector<std::int32_t> nameLength, nameType;
    FlagVector isArg, isArray, isSave;
    int nArrays = 0;
    std::vector<int> commonOf;             // block number per name, -1 none
    std::vector<int> commonGlobal;         // per block its global name index
    std::vector<FlagVector> commonMembers;
    std::vector<int> eqGroup, aliasGroup;  // per name, -1 none
    std::vector<FlagVector> eqMembers, aliasMembers;
    // Pairs (i < j) of dummies that every caller relating them passes one
    // and the same actual argument: one array where their declarations agree.
    std::set<std::pair<int, int>> sameActual;
    std::vector<std::vector<std::int8_t>> recKind;   // R + 1 regions x T names
    std::vector<std::map<int, std::string>> recText; // R + 1 regions
    std::vector<std::map<int, FlagVector>> recSet;   // R + 1 regions
    std::vector<DoLoop> doLoops;           // index 1 .. R - 1
    std::vector<int> arrayNdims;           // per name
    std::map<int, ArrayBounds> arrayBounds;
    // Assumed-size dummies whose last bound every call sets (%d.ASZ): their
    // declared bounds end where the callers' arrays end.
    std::set<int> sizedByCallers;
    // Per dummy, the bytes every call passes from its actual argument to
    // the end of that array (%d.ASZ), 0 where the calls do not tell.
    std::vector<std::int32_t> passedBytes;
    // Per name, the COMMON blocks (their global name indexes) whose storage
    // it may lie in: the module's own members, the globals of a block and of
    // its members, a name EQUIVALENCE puts on a member, a dummy a caller
    // binds to such storage.
    std::vector<std::vector<int>> storageBlocks;
    int maxDims = 0;
    std::vector<SectionRecord> loopUse, loopMod;  // <n>.dar lists of the loop read last
    std::vector<std::uint8_t> darBytes, arBytes;  // <n>.dar and <n>.ar, read as the walk goes
    std::size_t darPos = 0, arPos = 0;
    std::vector<Row> regionUseRows;        // <n>.dhi, per region
    Row localRow;
    std::vector<std::unique_ptr<RegionSections>> regionSets;  // R + 1 entries
    int regionPos = 0;
};

// A PARDO, SEQDO or DATA pragma's data sections: 0 OUT, 1 IN, 2 reductions,
// 3 inductions.
struct PragmaState {
    int given[4] = {0, 0, 0, 0};
    std::string texts[4];        // sections in the encoding of <n>.des
    FlagVector flagsA[4], flagsB[4];
    std::vector<std::int32_t> itemFlags;
    std::optional<std::string> pardoText;
    int kind = 0;
    // The names a PARDO loop writes, before the pragma's OUT list takes the
    // place of the loop's own: a name a REDUC range or an INDUC increment
    // reads must not be among them.
    FlagVector loopWrites;
};

// Output files of a module, written through a buffer.
struct DbOutput {
    NFILE* file = nullptr;
    ByteWriter buffer;
    void flushIfLarge();
    void flush();
};

struct PanState {
    PanOptions opt;
    SourceReader source;  // 0.src and its line maps

    // Program-wide tables.
    FlagVector isModule, isCommon, inMln, countKnown;
    // The DO loops being analysed around the current statement, outermost
    // first (their regions).
    std::vector<int> openRegions;
    // Per global, the COMMON block it is or is a member of (-1 none), and
    // the blank block's global (-1 when no line names it).
    std::vector<int> blockOfGlobal;
    int blankBlock = -1;
    std::vector<double> execCount;
    std::vector<std::int32_t> globalLength;
    Row globalRemoveMask;  // globals 2 .. G-1 of length below 1, over G bits
    double meanExtent = 0;
    int moduleCount = 0;
    std::vector<int> moduleGlobal;
    std::vector<std::vector<int>> callees;
    double programTime = 0.0001;
    NFILE* listing = nullptr;
    std::string listingPath;

    // Message position and progress.
    long curLine = 0;
    std::string curFile;
    std::int32_t curStatement = 0;
    std::string lastFile;
    int curModule = 0;
    std::int32_t locatedStatement = 0;  // the last statement located through 0.ds
    long locatedLine = 0;
    std::string locatedFile;

    // The module being analysed.
    ModuleTables m;
    PragmaState prag;
    TimesRecord statTime;
    DbStream ins, ni, io, dio;
    DbOutput lpf, des, cal, txt;

    // Walk state.
    InsRecord rec;
    bool pendingRecord = false;
    // The terminal labels of the DO loops whose bodies are being walked,
    // outermost first (0 for a loop without one), and how many of them the
    // record just read ends that have not been left yet. The walks leave a
    // loop by the rule the analysis and the generator pair loops by
    // (Ins_loopsClosed), so the loop's end line in <n>.lpf is the one the
    // generator splits at.
    std::vector<std::int32_t> openDoLabels;
    int loopsToClose = 0;
    int lpfDepth = 0;
    // Records of <n>.lpf in creation order; a construct's values are filled
    // when it is complete.
    std::vector<LpfRecord> lpfNodes;
    std::int32_t blockStart = 0, blockOpen = 0;
    std::int32_t pendingPardo = 0, pendingSeqdo = 0, pardoScope = 0;
    bool modulePar = true, segmentPar = true;
    FlagVector* forefront = nullptr;  // the enclosing loop's row
    FlagVector moduleForefront;

    // The construct being described and listed.
    int curConstructType = 0;
    int curRegion = 0;
    Row* curIn = nullptr;
    Row* curOut = nullptr;
    bool userConstruct = false;
    FlagVector desWritten[4];
    bool overlapUndecided = true, overlapWarned = false;

    // Listing and pragma texts.
    std::int64_t bytesAll = 0, bytesOut = 0, bytesOutIter = 0;
    double flowOverhead = 0, dynamicOverhead = 0;
    FlagVector listWritten[4];
    bool listOverlapUndecided = true, listOverlapFailed = false;
    int wrapCol = 0, wrapIndent = 0;
    bool wrapStarted = false;
    std::string pragText, pragNote;
    std::int32_t pragKey[2] = {0, 0};

    // Name numbering of the module (G, T).
    int G() const;
    int T() const;
    int P() const { return (T() + 7) / 8; }
    int lastName() const { return T() - 1; }
    int R() const { return static_cast<int>(m.regions.size()); }
};

}  // namespace zarn
