// LB, the schedule attributes that every node of the level-parallel-form
// tree (module, level, instruction) owns: times and gains in ticks, part
// counts, flags and the place where the node runs, plus the list of the
// node's parents, which is rebuilt after loading and never stored.
#pragma once

#include <cstdint>

#include "base/fs.h"
#include "flow/support/forms.h"
#include "flow/support/unit.h"

namespace zarn {

enum LBFlag : std::uint32_t {
    LBFlag_par = 0x1,                 // runs in parallel
    LBFlag_empty = 0x2,               // no description of a parallel construct
    LBFlag_inWrkPath = 0x4,
    LBFlag_inPragPath = 0x8,          // a user-typed instruction at or below it
    LBFlag_inInhibPath = 0x10,        // a DO loop with an inhibiting text at or below it
    LBFlag_unusedInstruction = 0x20,
    LBFlag_no_par = 0x40,             // must stay sequential
    LBFlag_varParts = 0x80,
    LBFlag_notSched = 0x100,          // frozen: not decided again
    LBFlag_notPar = 0x200,            // must not become parallel again
    LBFlag_isWrkUpper = 0x400,
    LBFlag_isWrkLower = 0x800,
    LBFlag_isEffUpper = 0x1000,
    LBFlag_isEffLower = 0x2000,
    LBFlag_savedNoPar = 0x4000,
    LBFlag_wrtPrag = 0x8000,
    // Set by the scheduler when it keeps a program sequential because a
    // level's gain rests on loop counts the program does not state: on the
    // level, and on the DO instruction of each such loop. The pragma copies
    // and the reports name those loops; every scheduling clears them first.
    LBFlag_restsOnUnstatedCount = 0x10000,
    LBFlag_countUnstated = 0x20000,
    // Set with them on the DO instruction of each loop whose count the
    // program does not state and whose time, with the count guessed, is a
    // tenth of the program's estimated time or more: those guesses carry
    // the estimate, and the reports and the copies ask for their counts too.
    LBFlag_countCarriesEstimate = 0x40000,
    // Where a DO loop's count comes from, on its DO instruction, set once
    // when the scheduler loads the program and kept with the model so that
    // the views advise a count only where one is wanted: the user's REPEATED
    // (a DO, PARDO or SEQDO pragma) gave it, or neither the user, nor the
    // bounds, nor the analysis gave it and the front end guessed it. A loop
    // with neither flag has a count its program states.
    LBFlag_countGiven = 0x80000,
    LBFlag_countGuessed = 0x100000,
    // The flags that every scheduling reset clears.
    LBFlag_resetMask = 0x3f0d,
};

enum LBPlace : std::int8_t {
    LBPlace_toMst = 0,
    LBPlace_toWrk = 1,
    LBPlace_mixed = 2,
    LBPlace_noBelong = 3,
};

struct LB : Obj {
    double seqTime = 0;
    std::int32_t execMode = 0;
    double gain = 0;
    std::uint32_t numParts = 1;
    double gainIfPar = 0;
    std::uint32_t numPartsIfPar = 1;
    std::uint32_t flags = LBFlag_empty;
    std::int8_t place = LBPlace_noBelong;
    ShallowLst parents;  // the nodes this node is reached from

    LB() : Obj(LBClass), parents(Lst_newShallow()) {}
};

[[nodiscard]] int LB_check(const Obj* record);
LB* LB_new();
void LB_del(LB* lb);  // the shared empty record is left alone
LB* LB_null();
LB* LB_setFlag(LB* lb, std::uint32_t bits);
LB* LB_unsetFlag(LB* lb, std::uint32_t bits);
std::uint32_t LB_isFlag(const LB* lb, std::uint32_t bits);
LB* LB_unsetPar(LB* lb);
[[nodiscard]] int LB_place(const LB* lb);
LB* LB_setPlace(LB* lb, int place);
// Stored form, 45 bytes: stamp, seqTime, execMode, gain, numParts,
// gainIfPar, numPartsIfPar, flags, then place in one byte.
[[nodiscard]] int LB_wrt(const LB* lb, FS* fs);
void LB_wrtForm(const LB* lb, FormWriter& w);
// A new record; null when a read failed or the stored stamp is not LB's
// (internal error 10).
LB* LB_rd(FS* fs);
[[nodiscard]] int LB_prn(const LB* lb);

}  // namespace zarn
