// The nodes of the level-parallel-form (LPF) tree: an instruction Ins (a
// statement, or a whole DO loop with the levels of its body) and a level Lev
// (instructions that may run side by side). With the module Mod they share
// the head Node: the class stamp and the schedule attributes LB, so the
// generic node operations reach both without knowing the kind.
#pragma once

#include <cstdint>
#include <functional>

#include "base/families.h"
#include "base/fs.h"
#include "flow/lpf/lb.h"
#include "flow/support/forms.h"
#include "flow/support/unit.h"

namespace zarn {

struct Ins;
struct Lev;
struct Mod;
struct Prog;

inline void InsLst_del(Lst* lst);
inline void LevLst_del(Lst* lst);

// The head of every LPF node.
struct Node : Obj {
    Own<LB, LB_del> lb;

protected:
    explicit Node(std::int32_t stamp) : Obj(stamp), lb(LB_new()) {}
};

enum InsType : int {
    InsType_seqDo = 0,
    InsType_parDo = 1,
    InsType_notDo = 2,  // a statement or a block
    InsType_placedSeqDo = 3,
    InsType_placedParDo = 4,
    InsType_undef = 5,
};

enum InsUType : int {
    InsUType_block = 0,
    InsUType_userSeqDo = 1,
    InsUType_userParDo = 2,
    InsUType_userPlacedSeqDo = 3,
    InsUType_userPlacedParDo = 4,
    InsUType_undef = 5,
};

enum InsWType : int {
    InsWType_block = 0,    // runs on a worker as one block
    InsWType_placedWrk = 1,
    InsWType_loopWrk = 2,  // split into parts that run on workers
    InsWType_undef = 3,    // not on workers
};

enum InsSplit : int {
    InsSplit_byZarn = 0,
    InsSplit_byUser = 1,
    InsSplit_ontoProc = 2,
};

struct Ins : Node {
    std::uint32_t start = 0;        // line of 0.src of the statement that starts it
    Own<Lst, LevLst_del> levs;      // the levels of a DO loop's body; null for a statement
    ShallowLst calls;               // the modules its statement calls, or null
    unsigned type : 3 = InsType_notDo;
    unsigned savedType : 3 = InsType_notDo;
    unsigned utype : 3 = InsUType_undef;
    unsigned wtype : 2 = InsWType_undef;
    unsigned split : 2 = InsSplit_byZarn;

    Ins() : Node(InsClass) {}
};

struct Lev : Node {
    std::uint32_t start = 0;  // smallest first line of its instructions
    std::uint32_t end = 0;    // largest last line of its instructions
    std::int32_t linArea = 0;
    Own<Lst, InsLst_del> inss;  // ordered by start
    std::int32_t bcastSize = 0;
    double bcastGain = 0;

    Lev() : Node(LevClass) {}
};

// Records.
[[nodiscard]] int Ins_check(const Obj* record);
Ins* Ins_new(std::uint32_t start);
Ins* Ins_new_0();
void Ins_del(Ins* ins);
Ins* Ins_null();
SearchKey<Ins> Ins_key(std::uint32_t line);
[[nodiscard]] int Lev_check(const Obj* record);
Lev* Lev_new(std::uint32_t start, std::uint32_t end, std::int32_t linArea);
Lev* Lev_new_0();
void Lev_del(Lev* lev);
Lev* Lev_null();
SearchKey<Lev> Lev_key(std::uint32_t start);

// The enumerations of an instruction; a value outside one is an internal error.
[[nodiscard]] int Ins_type(const Ins* ins);
void Ins_setType(Ins* ins, int type);
[[nodiscard]] int Ins_savedType(const Ins* ins);
void Ins_setSavedType(Ins* ins, int type);
[[nodiscard]] int Ins_utype(const Ins* ins);
void Ins_setUtype(Ins* ins, int utype);
[[nodiscard]] int Ins_wtype(const Ins* ins);
void Ins_setWtype(Ins* ins, int wtype);
[[nodiscard]] int Ins_split(const Ins* ins);
void Ins_setSplit(Ins* ins, int split);
// Report words of the schedule reports, ten characters each.
const char* InsType_reportWord(int type);
const char* InsUType_reportWord(int utype);

// Comparison modes: 0 by start line, 1 by the sequential time of the LB.
int Lev_setCmpByTime(int mode);
[[nodiscard]] int Lev_cmpByTime();
int Ins_setCmpByTime(int mode);
[[nodiscard]] int Ins_cmpByTime();

[[nodiscard]] int Ins_eq(const Ins* a, const Ins* b);
[[nodiscard]] int Ins_less(const Ins* a, const Ins* b);
[[nodiscard]] int Lev_eq(const Lev* a, const Lev* b);
[[nodiscard]] int Lev_less(const Lev* a, const Lev* b);
[[nodiscard]] int Lev_notLess(const Lev* a, const Lev* b);
[[nodiscard]] int Ins_prn(const Ins* ins);
[[nodiscard]] int Lev_prn(const Lev* lev);

ZARN_LIST_FAMILY(Ins)
ZARN_LIST_FAMILY(Lev)

// The module of the statement that starts the instruction.
Mod* Ins_mod(const Ins* ins, Prog* prog);

// Level queries.
[[nodiscard]] int Lev_isUserPar(const Lev* lev);
[[nodiscard]] int Lev_hasWrk(const Lev* lev);
[[nodiscard]] int Lev_isEmpty(const Lev* lev);
[[nodiscard]] int Lev_hasPar(const Lev* lev);
double Lev_numReps(const Lev* lev, Prog* prog);
[[nodiscard]] int Lev_isAllUser(const Lev* lev);

// Tests on any node record.
[[nodiscard]] int Node_isIns(const Obj* node);
[[nodiscard]] int Node_isLoop(const Obj* node);
[[nodiscard]] int Node_isWrk(const Obj* node);
[[nodiscard]] int Node_isBlockWrk(const Obj* node);
[[nodiscard]] int Node_isUser(const Obj* node);

// Generic node operations (Ins, Lev or Mod).
[[nodiscard]] int Node_check(const Obj* node);
LB* Node_lb(const Obj* node);
LB* Node_lbForWrite(Obj* node);
void Node_del(Obj* node);
[[nodiscard]] int Node_eq(const Obj* a, const Obj* b);
[[nodiscard]] int Node_less(const Obj* a, const Obj* b);
[[nodiscard]] int Node_prn(const Obj* node);
void Node_setSeq(Obj* node);
// The first node equal to `target` in the subtree of `root`, the root
// first, called modules not entered; null when there is none.
Obj* Node_find(const Obj* target, Obj* root);

// Visits `root` and its subtree in pre-order: a module's levels, a level's
// instructions, an instruction's levels, each in list order; called modules
// are not entered. Stops when f returns true, and says whether it did.
[[nodiscard]] bool Lpf_anyNode(Obj* root, const std::function<bool(Obj*)>& f);
// The same walk over every node.
void Lpf_eachNode(Obj* root, const std::function<void(Obj*)>& f);

// Stored forms. Ins: stamp, LB, start, a presence flag and the level list,
// a presence flag and the called-module numbers, the five enumerations.
// Lev: stamp, LB, start, end, linArea, the instruction list, bcastSize,
// bcastGain. The readers resolve called-module numbers among the modules
// of the program being read (Prog_rd).
[[nodiscard]] int Ins_wrt(const Ins* ins, FS* fs);
void Ins_wrtForm(const Ins* ins, FormWriter& w);
Ins* Ins_rd(FS* fs);
[[nodiscard]] int Lev_wrt(const Lev* lev, FS* fs);
void Lev_wrtForm(const Lev* lev, FormWriter& w);
Lev* Lev_rd(FS* fs);
// The list forms, for the owners of level lists.
void LevLst_wrtForm(const Lst* levs, FormWriter& w);
Lst* LevLst_rd(FS* fs);

}  // namespace zarn
