// Prog, the root of the program model: the global names Gname, the modules,
// the per-line statement table with its swap file, the project Prj with its
// source files File, and the two sides of the generated program (Mst, Wrk).
// The scheduler builds it from the analysis database and saves it into the
// model file $$cflow$$.fls; the code generator and the GUI load it back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/families.h"
#include "base/fs.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/stat/stat.h"
#include "flow/support/unit.h"

namespace zarn {

class ModelRun;

// --- Gname ----------------------------------------------------------------

enum GnameType : std::int32_t {
    gt_other = 0,
    gt_mod = 1,
    gt_blockData = 2,
    gt_com = 3,
    gt_frog = 4,  // member of a COMMON block with global members
};

struct Gname : Obj {
    std::int32_t num = 0;
    Str name;
    std::int32_t parent = 0;  // a block's own number; a member's block; else 0
    std::int32_t dtype = noDtype;
    std::int32_t len = 0;
    std::int32_t gtype = gt_other;
    std::int32_t size = 0;
    Vec frogs;                // a block's members
    Mod* mod = nullptr;       // a module name's Mod; not stored

    Gname() : Obj(GnameClass) {}
};

[[nodiscard]] int Gname_check(const Obj* record);
Gname* Gname_new(std::int32_t num, const char* name);
Gname* Gname_new_0();
void Gname_del(Gname* g);
[[nodiscard]] int Gname_eq(const Gname* a, const Gname* b);
[[nodiscard]] int Gname_less(const Gname* a, const Gname* b);
[[nodiscard]] int Gname_prn(const Gname* g);
[[nodiscard]] int Gname_wrt(const Gname* g, FS* fs);
Gname* Gname_rd(FS* fs);
SearchKey<Gname> Gname_key(std::int32_t num);

ZARN_ARRAY_FAMILY(Gname)
ZARN_LIST_FAMILY(Gname)

// --- File, Prj, Mst, Wrk ------------------------------------------------------

struct File : Obj {
    std::int32_t num = 0;  // the index 0.ds records use
    Str name;
    std::int32_t numLines = 0;

    File() : Obj(FileClass) {}
};

[[nodiscard]] int File_check(const Obj* record);
File* File_new(std::int32_t num);
File* File_new_0();
void File_del(File* f);
[[nodiscard]] int File_eq(const File* a, const File* b);
[[nodiscard]] int File_less(const File* a, const File* b);
[[nodiscard]] int File_prn(const File* f);
[[nodiscard]] int File_wrt(const File* f, FS* fs);
File* File_rd(FS* fs);
SearchKey<File> File_key(std::int32_t num);

ZARN_LIST_FAMILY(File)

struct Prj : Obj {
    Str name;
    Own<Lst, FileLst_del> files;

    Prj() : Obj(PrjClass) {}
};

[[nodiscard]] int Prj_check(const Obj* record);
Prj* Prj_new();
void Prj_del(Prj* prj);
[[nodiscard]] int Prj_prn(const Prj* prj);
[[nodiscard]] int Prj_wrt(const Prj* prj, FS* fs);
Prj* Prj_rd(FS* fs);

struct Mst : Obj {
    ShallowLst mods;

    Mst() : Obj(MstClass) {}
};

[[nodiscard]] int Mst_check(const Obj* record);
Mst* Mst_new();
void Mst_del(Mst* mst);
[[nodiscard]] int Mst_prn(const Mst* mst);

struct Wrk : Obj {
    ShallowLst mods;
    std::int32_t bufSize = 0;
    std::int32_t size = 0;

    Wrk() : Obj(WrkClass) {}
};

[[nodiscard]] int Wrk_check(const Obj* record);
Wrk* Wrk_new();
void Wrk_del(Wrk* wrk);
[[nodiscard]] int Wrk_prn(const Wrk* wrk);

// --- The statement table --------------------------------------------------

enum StupState : std::uint32_t {
    StupState_inited = 1,   // a statement starts on this line
    StupState_changed = 2,  // the Stat in memory differs from its swap-file copy
    StupState_inMem = 4,
    StupState_copied = 8,   // the generator has copied the statement's text
};

struct Stup {
    Stat* stat = nullptr;  // while in memory
    std::uint32_t flags = 0;
    std::uint32_t busy = 0;  // pin count
    std::int64_t pos = 0;    // offset of its latest copy in the swap file; 0 = never written
};

inline bool Stup_isSet(const Stup* stup, std::uint32_t flag) { return (stup->flags & flag) != 0; }

// --- Prog -----------------------------------------------------------------

void FS_closeOwned(FS* fs);

struct Prog : Obj {
    std::int32_t nvg = 0;   // global names read from the database
    std::int32_t nvg2 = 0;  // next free global number
    Own<Arr, GnameArr_del> gnames;
    Vec isMod;
    Vec isUnknownMod;
    Vec isUnusedMod;
    Vec isCom;
    Vec isInvCom;
    Vec isBlockData;
    Vec isFrog;
    Vec isUsedType;
    Own<Lst, ModLst_del> mods;
    Mod* mainMod = nullptr;
    Mod* lpf = nullptr;    // root of the LPF tree: the main program
    ShallowLst allLevs;    // for the GUI's level browser
    Own<Prj, Prj_del> prj;
    std::int32_t firstLine = 0;
    std::int32_t lastLine = 0;
    std::vector<Stup> stups;         // lastLine + 1 entries once the table exists
    Own<FS, FS_closeOwned> swap;
    std::deque<Stat*> memStats;      // the Stats in memory, in the order they came in
    std::int32_t hasPrag = 0;
    double seqTime = -8.988465674311579e307;
    double gain = 0;
    double maxGain = 0;
    Own<FS, FS_closeOwned> dsFile;
    Own<Wrk, Wrk_del> wrk;
    Own<Mst, Mst_del> mst;

    // Bookkeeping of this process, never stored.
    ModelRun* run = nullptr;  // the run the model belongs to: the one in use when it was made
    struct SwappedRefs {
        File* file = nullptr;
        Mod* mod = nullptr;
        Ins* ins = nullptr;
    };
    std::unordered_map<std::int32_t, SwappedRefs> swappedRefs;  // by line, while swapped out
    std::string swapPath;
    Mod* lastModOfLine = nullptr;
    long dsNext = -1;  // where the last read of 0.ds left it: the next line needs no seek

    Prog() : Obj(ProgClass) {}
    ~Prog();
};

[[nodiscard]] int Prog_check(const Obj* record);
Prog* Prog_new();
void Prog_del(Prog* prog);
[[nodiscard]] int Prog_prn(const Prog* prog);
[[nodiscard]] int Prog_prnCalls(const Prog* prog);

// The model file: written for the current Env (switch 24 picks the draft
// file) and read back, taking over the saving program's execution model,
// time unit, cost rows and type lengths.
[[nodiscard]] int Prog_wrt(Prog* prog, FS* fs);
[[nodiscard]] int Prog_rd(Prog* prog, FS* fs);
[[nodiscard]] int Prog_save(Prog* prog);
[[nodiscard]] int Prog_load(Prog* prog);
inline constexpr const char* modelFileName = "$$cflow$$.fls";
inline constexpr const char* draftModelFileName = "$$draft_cflow$$.fls";
inline constexpr const char* maxGainFileName = "$$maxGain_cflow$$.fls";
// The module a called-module number names in the program that Prog_rd is
// reading (null outside a read).
Mod* Prog_readingMod(std::int32_t num);

// Look-ups.
Mod* Prog_mod(const Prog* prog, std::int32_t num);
Mod* Prog_modByName(const Prog* prog, const char* name);
Gname* Prog_findGname(const Prog* prog, const char* name);
Gname* Prog_gname(const Prog* prog, std::int32_t num);
File* Prog_file(const Prog* prog, std::int32_t num);
std::int32_t Prog_comNum(const Prog* prog, std::int32_t num);
[[nodiscard]] int Prog_isCom(const Prog* prog, std::int32_t num);
[[nodiscard]] int Prog_isFrog(const Prog* prog, std::int32_t num);
[[nodiscard]] int Prog_isWrkLower(const Prog* prog);
std::int64_t Prog_evalMemory(const Prog* prog);

// Call graph: the modules reachable from `mod` get their bits in
// isUnusedMod; and pred, foll and joint of every module reachable from
// `mod`, with the modules of `path` taken as its callers.
void Prog_markUsed(Prog* prog, Mod* mod);
void Prog_mkCallRel(Prog* prog, Mod* mod, Lst* path);

// Statement table. A Stat is reached only through it: the access pins it
// and the holder releases it after use.
[[nodiscard]] int Prog_hasStat(const Prog* prog, std::int32_t line);
Stat* Prog_newStat(Prog* prog, std::int32_t line, Ins* ins, Mod* mod);
Stat* Prog_getStat(Prog* prog, std::int32_t line);
void Prog_releaseStat(Prog* prog, Stat* stat);
void Prog_chgStat(Prog* prog, Stat* stat);
Stat* Prog_insStat(Prog* prog, const Ins* ins);
// Allocates the table over lines 0..lastLine (firstLine and lastLine set first).
void Prog_newStatTable(Prog* prog);
std::string Prog_swapName(const Prog* prog);
void Prog_openSwap(Prog* prog);
void Prog_swapOut(Prog* prog);
std::uint32_t Prog_maxStatsInMem(const Prog* prog);
std::int32_t Prog_maxModLines(const Prog* prog);
// The memory budget the tables of the run in use are kept under
// (Env_memLimit's 3276800 bytes unless a test or benchmark sets another).
void Prog_setMemLimit(std::uint32_t bytes);

struct StatI;

// A statement pinned for one scope: every access to the table pins its
// Stat, and the holder releases it when it goes, so no return path can
// forget the release. Given a line without a statement it holds none.
// `made` makes the statement of a line (or holds the one there), `next`
// holds the iterator's next statement. A holder can be moved, never copied.
class HeldStat {
public:
    HeldStat(Prog* prog, std::int32_t line);
    HeldStat(Prog* prog, const Ins* ins);
    [[nodiscard]] static HeldStat made(Prog* prog, std::int32_t line, Ins* ins, Mod* mod);
    [[nodiscard]] static HeldStat next(StatI* si, Prog* prog);
    ~HeldStat();
    HeldStat(HeldStat&& other) noexcept;
    HeldStat& operator=(HeldStat&& other) noexcept;
    HeldStat(const HeldStat&) = delete;
    HeldStat& operator=(const HeldStat&) = delete;
    Stat* get() const { return stat_; }
    Stat* operator->() const { return stat_; }
    explicit operator bool() const { return stat_ != nullptr; }
    // Marks the statement changed, so that the swap file gets it back.
    void changed() const;

private:
    HeldStat(Prog* prog, Stat* pinned) : prog_(prog), stat_(pinned) {}
    Prog* prog_;
    Stat* stat_;
};

// Lines of 0.src to modules and user source lines.
Mod* Prog_findModOfLine(const Prog* prog, std::int32_t line);
Mod* Prog_modOfLine(Prog* prog, std::int32_t line);
void Prog_oriPos(Prog* prog, std::int32_t line, File** file, std::int32_t* oriLine);
File* Prog_oriFile(Prog* prog, std::int32_t line);
std::int32_t Prog_oriLine(Prog* prog, std::int32_t line);
File* Prog_fileOfLine(Prog* prog, std::int32_t line);

// The statement iterator over a line range.
struct StatI : Obj {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t cur = 0;  // exhausted when cur > end

    StatI() : Obj(StatIClass) {}
};

[[nodiscard]] int StatI_check(const Obj* record);
StatI* StatI_new(std::int32_t start, std::int32_t end, const Prog* prog);
StatI* StatI_new_prog(const Prog* prog);
StatI* StatI_new_mod(const Mod* mod, const Prog* prog);
void StatI_del(StatI* si);
[[nodiscard]] int StatI_cont(const StatI* si);
// The Stat at the current line, pinned; the caller releases it.
Stat* StatI_tnext(StatI* si, Prog* prog);
void StatI_next(StatI* si, const Prog* prog);
void StatI_restart(StatI* si, const Prog* prog);

}  // namespace zarn
