// Statement records: one Stat per statement or pragma line of the joined
// source 0.src, with its lines, module and instruction, kind and labels, its
// broadcast data and optional parts: the transfer descriptor Des, the time
// profile Times, the DO-loop record Dol and the extras Gst with two pragma
// texts Prag. The statement table owns them and may swap them to a file in
// the stored forms below; the model file stores them the same way.
#pragma once

#include <cstdint>
#include <string>

#include "base/families.h"
#include "base/fs.h"
#include "flow/stat/des.h"
#include "flow/support/forms.h"
#include "flow/support/unit.h"
#include "formats/syntax/ins_record.h"

namespace zarn {

struct File;
struct Ins;
struct Lname;
struct Mod;
struct Prog;

// --- Times ----------------------------------------------------------------

struct Times : Obj {
    double numReps = 0;          // executions in one run of the program
    std::uint32_t numIters = 0;  // iterations of one execution of a loop
    double balance = 0;
    double time = 0;             // of one execution, or of one iteration of a loop

    Times() : Obj(TimesClass) {}
};

[[nodiscard]] int Times_check(const Obj* record);
Times* Times_new();
void Times_del(Times* t);
[[nodiscard]] int Times_prn(const Times* t);
// Stored form, 32 bytes: int32 stamp, numReps, numIters, balance, time.
[[nodiscard]] int Times_wrt(const Times* t, FS* fs);
void Times_wrtForm(const Times* t, FormWriter& w);
// A new record from the stored form; the stamp is not compared.
Times* Times_rd(FS* fs);
// One 28-byte record of the time files (.tm, .dtm and their predecessors),
// which lack the stamp, read into `t`; 0 when the read failed.
[[nodiscard]] int Times_rdData(Times* t, FS* fs);
[[nodiscard]] long Times_storage(const Times* t);

// --- Prag -----------------------------------------------------------------

struct Prag : Obj {
    Str text;
    Str comm;

    Prag() : Obj(PragClass) {}
};

[[nodiscard]] int Prag_check(const Obj* record);
Prag* Prag_new();
void Prag_del(Prag* p);
[[nodiscard]] int Prag_prn(const Prag* p);
[[nodiscard]] int Prag_wrt(const Prag* p, FS* fs);
void Prag_wrtForm(const Prag* p, FormWriter& w);
Prag* Prag_rd(FS* fs);
[[nodiscard]] long Prag_storage(const Prag* p);

// --- Dol ------------------------------------------------------------------

struct Dol : Obj {
    std::int32_t end = 0;    // last line of the loop
    std::int32_t cycle = 0;  // number of the loop in its module, from 1
    std::int32_t index = 0;  // local number of the DO variable
    std::int32_t label = 0;
    std::int32_t low = 0;
    std::int32_t up = 0;
    std::int32_t step = 0;
    Str slow;
    Str sup;
    Str sstep;
    Str sparts;  // number-of-parts text of a user pragma: digits, "*" or an expression
    Own<Des, Des_del> des;
    Own<Times, Times_del> times;
    Str inhibs;  // the text that inhibits parallel execution

    Dol() : Obj(DolClass) {}
};

[[nodiscard]] int Dol_check(const Obj* record);
Dol* Dol_new();
void Dol_del(Dol* dol);
[[nodiscard]] int Dol_prn(const Dol* dol);
[[nodiscard]] int Dol_wrt(const Dol* dol, FS* fs);
void Dol_wrtForm(const Dol* dol, FormWriter& w);
Dol* Dol_rd(FS* fs);
[[nodiscard]] long Dol_storage(const Dol* dol);
double Dol_time(const Dol* dol);

// --- Gst ------------------------------------------------------------------

struct Gst : Obj {
    std::int32_t code = 0;   // kind of the line record in 0.mod
    std::int32_t code2 = 0;  // the class Stat_rdText finds
    std::int32_t pos = 0;    // position of the first line in the joined source
    Own<Prag, Prag_del> prag;
    Own<Prag, Prag_del> pragl;
    std::int32_t prevPragLine = 0;
    std::int32_t postPragLine = 0;
    std::uint8_t omitted = 0;
    Own<Vec, Vec_del> usedNames;  // or null

    Gst() : Obj(GstClass) {}
};

[[nodiscard]] int Gst_check(const Obj* record);
Gst* Gst_new();
void Gst_del(Gst* gst);
[[nodiscard]] int Gst_prn(const Gst* gst);
[[nodiscard]] int Gst_wrt(const Gst* gst, FS* fs);
void Gst_wrtForm(const Gst* gst, FormWriter& w);
Gst* Gst_rd(FS* fs);
[[nodiscard]] long Gst_storage(const Gst* gst);

// Classes of specification statements and pragma lines (Gst::code2).
enum GstClass2 : std::int32_t {
    Gst2_equivalence = 100,
    Gst2_parameter = 101,
    Gst2_implicitNone = 102,
    Gst2_implicit = 103,
    Gst2_external = 104,
    Gst2_do = 105,
    Gst2_pardo = 106,
    Gst2_seqdo = 107,
    Gst2_parbegin = 108,
    Gst2_parendOrData = 109,
};

// --- Stat -----------------------------------------------------------------

struct Stat : Obj {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t oriStart = 0;  // line in the user's source file
    File* file = nullptr;
    Mod* mod = nullptr;
    Ins* ins = nullptr;         // the LPF instruction that starts here, or null
    std::int32_t type = -1;     // kind of its .ins record (StatementType)
    std::int32_t lab1 = 0;
    std::int32_t lab2 = 0;
    Vec bcast;
    std::int32_t bcastSize = 0;
    double bcastGain = 0;
    Own<Des, Des_del> des;
    Own<Times, Times_del> times;
    Own<Dol, Dol_del> dol;
    Own<Gst, Gst_del> gst;
    std::int32_t storage = 0;   // length of its form as last written to the swap file
    Own<Vec, Vec_del> calledMods;

    Stat() : Obj(StatClass) {}
};

// The references of a stored Stat: the number of its File and of its Mod
// and the start line of its instruction, -1 for none. They are indexes, so
// a stored form never holds an address; the reader of the form resolves them.
struct StatRefs {
    std::int32_t file = -1;
    std::int32_t mod = -1;
    std::int32_t ins = -1;
};
StatRefs Stat_refsOf(const Stat* stat);

[[nodiscard]] int Stat_check(const Obj* record);
Stat* Stat_new(std::int32_t start, std::int32_t end);
Stat* Stat_new_0();
void Stat_del(Stat* stat);
[[nodiscard]] int Stat_eq(const Stat* a, const Stat* b);
[[nodiscard]] int Stat_less(const Stat* a, const Stat* b);
[[nodiscard]] int Stat_prn(const Stat* stat);
// Stored form: ten int32 (stamp, start, end, oriStart, the three references,
// type, lab1, lab2), bcast, bcastSize, bcastGain, then des, times, dol and
// gst each behind an int32 presence flag, storage, and calledMods behind one.
[[nodiscard]] int Stat_wrt(const Stat* stat, FS* fs);
void Stat_wrtForm(const Stat* stat, FormWriter& w);
std::uint64_t Stat_formSize(const Stat* stat);
// Reads a stored Stat into `stat`, replacing its parts; the references are
// left in `refs` (may be null) for the caller to resolve. 0 on failure.
[[nodiscard]] int Stat_rd(Stat* stat, FS* fs, StatRefs* refs);
[[nodiscard]] long Stat_storage(const Stat* stat);
// The running average of the storage of the Stats the run in use wrote to
// its swap file; given null, it only reads it (the storage of an empty Stat
// at first).
std::uint32_t Stat_avgStorage(const Stat* stat);

// The parts, or one shared empty part when the statement has none. The
// empty parts are constants every statement without the part shares, so
// they are for reading only.
const Des* Stat_des(const Stat* stat);
const Times* Stat_times(const Stat* stat);
const Dol* Stat_dol(const Stat* stat);
const Gst* Stat_gst(const Stat* stat);

double Stat_time(const Stat* stat);
std::uint32_t Stat_numParts(const Stat* stat);
// The loop's parts as the program writes them: its text, else the count.
std::string Stat_partsText(const Stat* stat);
[[nodiscard]] int Stat_isVarParts(const Stat* stat);
Lname* Stat_loopIndex(const Stat* stat);
std::uint32_t Stat_numCalls(const Stat* stat);
// Classifies a specification statement, statement function or pragma line
// from its text in the joined source (the statement needs its Gst, with the
// position of its first line); the stream position is left unchanged.
void Stat_rdText(Stat* stat, FS* src);

ZARN_LIST_FAMILY(Stat)

}  // namespace zarn
