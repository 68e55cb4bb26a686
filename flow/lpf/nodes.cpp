// Instructions, levels and the generic node operations: records, the five
// enumerations of an instruction, equality and ordering, level queries,
// printers and stored forms.
#include "flow/lpf/nodes.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/stat.h"

namespace zarn {

namespace {

// The comparison modes of the run in use; by start line with none in use.
int levCompareMode() {
    const ModelRun* run = Run_inUse();
    return run ? run->levCompareMode : 0;
}
// Instructions have a mode of their own, so switching the order of levels leaves the order of
// instructions as it was.
int insCompareMode() {
    const ModelRun* run = Run_inUse();
    return run ? run->insCompareMode : 0;
}

// The enumeration value is the index into these tables, so their entries must stay in the order of
// the enums in nodes.h. A new enum value needs a word at the same place here and in the report
// tables.
const char* const insTypeWords[] = {"seqDo", "parDo", "notDo", "placedSeqDo", "placedParDo", "undefType"};
const char* const insUTypeWords[] = {"userBlock",       "userSeqDo",       "userParDo",
                                     "userPlacedSeqDo", "userPlacedParDo", "undefUserType"};
const char* const insWTypeWords[] = {"blockWrk", "placedWrk", "loopWrk", "undefWrkType"};
const char* const insSplitWords[] = {"splittedByZarn", "splittedByUser", "splittedOntoProc"};
// Padded with blanks to equal width so that report columns line up. The value notDo, 2, is shown
// here as "block".
const char* const insTypeReport[] = {"seqDo     ", "parDo     ", "block     ", "plcSeqDo  ", "plcParDo  ", "undef     "};
const char* const insUTypeReport[] = {"userBlock ", "userSeqDo ", "userParDo ", "usPlcSeqDo", "usPlcParDo", "undef     "};

}  // namespace

// --- Records ------------------------------------------------------------

int Ins_check(const Obj* record) { return Flow_checkStamp(record, InsClass, unitIns); }
int Lev_check(const Obj* record) { return Flow_checkStamp(record, LevClass, unitLev); }

// A new instruction is a plain statement: type notDo, no user type, not on workers, and no level
// list. The LB comes from the Node constructor. The result is null when newRecord gives none.
Ins* Ins_new(std::uint32_t start) {
    Ins* ins = newRecord<Ins>();
    if (ins) ins->start = start;
    return ins;
}

Ins* Ins_new_0() { return Ins_new(0); }

// One shared record, built on the first call and kept for the whole program. Ins_del knows it by
// its address and leaves it alone.
Ins* Ins_null() {
    static Ins* const shared = new Ins();
    return shared;
}

// Only start is filled in, so the key finds an instruction by line while the mode is by start
// line. In mode 1 Ins_eq and Ins_less compare seqTime and do not look at start.
SearchKey<Ins> Ins_key(std::uint32_t line) {
    return SearchKey<Ins>([&](Ins& key) { key.start = line; });
}

// Null and the shared record are passed over quietly. Anything else must carry the Ins stamp
// before it is deleted as an Ins.
void Ins_del(Ins* ins) {
    if (!ins || ins == Ins_null()) return;
    if (Ins_check(ins)) delete ins;
}

// A level gets its instruction list at once, while an instruction gets its level list only on
// demand. Code that adds members, such as readLinearArea, relies on inss being there.
Lev* Lev_new(std::uint32_t start, std::uint32_t end, std::int32_t linArea) {
    Lev* lev = newRecord<Lev>();
    if (!lev) return nullptr;
    lev->start = start;
    lev->end = end;
    lev->linArea = linArea;
    lev->inss.reset(InsLst_new());
    return lev;
}

Lev* Lev_new_0() { return Lev_new(0, 0, 0); }

Lev* Lev_null() {
    static Lev* const shared = Lev_new_0();
    return shared;
}

// As with Ins_key, this key suits the order by start line only, because nothing but start is set.
SearchKey<Lev> Lev_key(std::uint32_t start) {
    return SearchKey<Lev>([&](Lev& key) { key.start = start; });
}

void Lev_del(Lev* lev) {
    if (!lev || lev == Lev_null()) return;
    if (Lev_check(lev)) delete lev;
}

// --- Enumerations ---------------------------------------------------------

int Ins_type(const Ins* ins) {
    if (!Ins_check(ins)) return InsType_undef;
    // The field is three bits wide and can hold 6 and 7, which name no type. Ins_rd may bring in
    // such a value, as it masks without a range test, so the getter tests again.
    if (ins->type > InsType_undef) Flow_internal(unitIns, "InsType_seqDo <= (char)ins->type && (char)ins->type <= InsType_undef");
    return static_cast<int>(ins->type);
}

void Ins_setType(Ins* ins, int type) {
    if (!Ins_check(ins)) return;
    // The test is made on the full int, before the cast. Storing 8 in the three-bit field would
    // keep 0 and silently turn the instruction into a seqDo.
    if (type < InsType_seqDo || type > InsType_undef) {
        Flow_internal(unitIns, "InsType_seqDo <= (char)it && (char)it <= InsType_undef");
        return;
    }
    ins->type = static_cast<unsigned>(type);
}

// A second copy of the type beside ins->type. Stree_setInsType writes both, while Ins_setType
// alone leaves this one unchanged.
int Ins_savedType(const Ins* ins) {
    if (!Ins_check(ins)) return InsType_undef;
    if (ins->savedType > InsType_undef)
        Flow_internal(unitIns, "InsType_seqDo <= (char)ins->savedType && (char)ins->savedType <= InsType_undef");
    return static_cast<int>(ins->savedType);
}

void Ins_setSavedType(Ins* ins, int type) {
    if (!Ins_check(ins)) return;
    if (type < InsType_seqDo || type > InsType_undef) {
        Flow_internal(unitIns, "InsType_seqDo <= (char)it && (char)it <= InsType_undef");
        return;
    }
    ins->savedType = static_cast<unsigned>(type);
}

// A record that fails the check reads as undef, the same answer as an instruction without a user
// type.
int Ins_utype(const Ins* ins) {
    if (!Ins_check(ins)) return InsUType_undef;
    if (ins->utype > InsUType_undef)
        Flow_internal(unitIns, "InsUType_block <= (char)ins->utype && (char)ins->utype <= InsUType_undef");
    return static_cast<int>(ins->utype);
}

void Ins_setUtype(Ins* ins, int utype) {
    if (!Ins_check(ins)) return;
    if (utype < InsUType_block || utype > InsUType_undef) {
        Flow_internal(unitIns, "InsUType_block <= (char)iu && (char)iu <= InsUType_undef");
        return;
    }
    ins->utype = static_cast<unsigned>(utype);
}

// No range test is needed here: the field has two bits, and each of its values 0 to 3 is a member
// of the enum.
int Ins_wtype(const Ins* ins) { return Ins_check(ins) ? static_cast<int>(ins->wtype) : InsWType_undef; }

void Ins_setWtype(Ins* ins, int wtype) {
    if (!Ins_check(ins)) return;
    // The setter still has to test, since 4 would be cut to 0 and read back as InsWType_block.
    if (wtype < InsWType_block || wtype > InsWType_undef) {
        Flow_internal(unitIns, "InsWType_block <= (char)iw && (char)iw <= InsWType_undef");
        return;
    }
    ins->wtype = static_cast<unsigned>(wtype);
}

int Ins_split(const Ins* ins) {
    if (!Ins_check(ins)) return InsSplit_byZarn;
    // Two bits can hold 3, one more than the largest member, so this getter tests where Ins_wtype
    // does not.
    if (ins->split > InsSplit_ontoProc)
        Flow_internal(unitIns, "InsSplit_byZarn <= (char)ins->split && (char)ins->split <= InsSplit_ontoProc");
    return static_cast<int>(ins->split);
}

void Ins_setSplit(Ins* ins, int split) {
    if (!Ins_check(ins)) return;
    if (split < InsSplit_byZarn || split > InsSplit_ontoProc) {
        Flow_internal(unitIns, "InsSplit_byZarn <= (char)is && (char)is <= InsSplit_ontoProc");
        return;
    }
    ins->split = static_cast<unsigned>(split);
}

const char* InsType_reportWord(int type) {
    // The value indexes the table directly, so one outside the enum must be turned away first. The
    // caller then gets an empty word, not null.
    if (type < InsType_seqDo || type > InsType_undef) {
        Flow_internal(unitIns, "Fals");
        return "";
    }
    return insTypeReport[type];
}

const char* InsUType_reportWord(int utype) {
    if (utype < InsUType_block || utype > InsUType_undef) {
        Flow_internal(unitIns, "Fals");
        return "";
    }
    return insUTypeReport[utype];
}

// --- Comparison -----------------------------------------------------------

int Lev_setCmpByTime(int mode) { return std::exchange(Run_current(unitLev).levCompareMode, mode); }

// Works with no run in use and then answers 0, the order by start line.
int Lev_cmpByTime() { return levCompareMode(); }

// The old mode is returned so that a caller can put it back. A list ordered under one mode need
// not be in order under the other, so ordered inserts and searches must run in the mode the list
// was built in.
int Ins_setCmpByTime(int mode) { return std::exchange(Run_current(unitIns).insCompareMode, mode); }

int Ins_cmpByTime() { return insCompareMode(); }

int Ins_eq(const Ins* a, const Ins* b) {
    // Nulls are settled before Ins_check: two nulls are equal, and a null never equals a record.
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    if (!Ins_check(a) || !Ins_check(b)) return 0;
    // Mode 1 compares times, and every other value falls back to the start line. In mode 1 both
    // instructions need an LB, as it is read without a test.
    return insCompareMode() == 1 ? a->lb->seqTime == b->lb->seqTime : a->start == b->start;
}

// A strict order: with equal keys neither is less than the other. A record that fails the check
// gives 0 as well, so 0 does not prove that a is at or after b.
int Ins_less(const Ins* a, const Ins* b) {
    if (!Ins_check(a) || !Ins_check(b)) return 0;
    return insCompareMode() == 1 ? a->lb->seqTime < b->lb->seqTime : a->start < b->start;
}

int Lev_eq(const Lev* a, const Lev* b) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    if (!Lev_check(a) || !Lev_check(b)) return 0;
    // Under mode 0 the end line plays no part, so levels 10 to 20 and 10 to 35 count as equal.
    return levCompareMode() == 1 ? a->lb->seqTime == b->lb->seqTime : a->start == b->start;
}

int Lev_less(const Lev* a, const Lev* b) {
    if (!Lev_check(a) || !Lev_check(b)) return 0;
    return levCompareMode() == 1 ? a->lb->seqTime < b->lb->seqTime : a->start < b->start;
}

int Lev_notLess(const Lev* a, const Lev* b) {
    // The check is repeated here because Lev_less answers 0 for a bad record, and the negation
    // would turn that into a yes.
    if (!Lev_check(a) || !Lev_check(b)) return 0;
    return !Lev_less(a, b);
}

// --- Printers -------------------------------------------------------------

int Ins_prn(const Ins* ins) {
    if (!Ins_check(ins)) return 0;
    // These three values index the word tables below, so they are tested first. The two-bit wtype
    // cannot leave its four-word table.
    if (ins->type > InsType_undef || ins->utype > InsUType_undef || ins->split > InsSplit_ontoProc) {
        Flow_internal(unitIns, "Fals");
        return 0;
    }
    PrintOn_start();
    std::printf("Ins : isA=%ld", static_cast<long>(ins->isA));
    std::printf(", start=%ld, lb=", static_cast<long>(ins->start));
    int partsPrinted = LB_prn(ins->lb.get());
    std::printf(", %s, %s, %s, %s", insTypeWords[ins->type], insUTypeWords[ins->utype], insWTypeWords[ins->wtype],
                insSplitWords[ins->split]);
    std::fputs(", calls={", stdout);
    const char* separator = "";
    Lst_each(ins->calls.get(), [&](const Obj* m) {
        // Called modules are shown by number and not printed themselves, so a chain of calls is
        // not followed.
        std::printf("%s%ld", separator, static_cast<long>(static_cast<const Mod*>(m)->num));
        separator = ", ";
    });
    std::fputs("}, levs=", stdout);
    if (ins->levs) LevLst_prn(ins->levs.get());
    // PrintOn_end stands first and & evaluates both sides, so the PrintOn_start above is matched
    // even when LB_prn reported a failure.
    return PrintOn_end() & partsPrinted;
}

int Lev_prn(const Lev* lev) {
    if (!Lev_check(lev)) return 0;
    PrintOn_start();
    std::printf("Lev : isA=%ld, start=%ld, end=%ld, linArea=%ld, lb=", static_cast<long>(lev->isA),
                static_cast<long>(lev->start), static_cast<long>(lev->end), static_cast<long>(lev->linArea));
    int partsPrinted = LB_prn(lev->lb.get());
    std::fputs(", inss=", stdout);
    InsLst_prn(lev->inss.get());
    std::printf(", bcastSize=%ld, bcastGain=%e", static_cast<long>(lev->bcastSize), lev->bcastGain);
    return PrintOn_end() & partsPrinted;
}

Mod* Ins_mod(const Ins* ins, Prog* prog) {
    if (!Ins_check(ins)) return nullptr;
    // The statement is looked up through the instruction. Null therefore means either a bad record
    // or a statement that could not be had.
    HeldStat stat(prog, ins);
    return stat ? stat->mod : nullptr;
}

// --- Level queries ------------------------------------------------------------

namespace {

// The stamp is not tested, so use this only where the kind is known, as for the members of a
// level.
const Ins* asIns(const Obj* o) { return static_cast<const Ins*>(o); }
bool isUserTyped(const Ins* ins) { return ins->utype != InsUType_undef; }
// Emptiness is a flag in the LB and says nothing about the lists of the instruction.
bool isEmpty(const Ins* ins) { return (ins->lb->flags & LBFlag_empty) != 0; }

}  // namespace

int Lev_isUserPar(const Lev* lev) {
    if (!Lev_check(lev)) return 0;
    return Lst_any(lev->inss.get(), [](const Obj* o) {
        const Ins* ins = asIns(o);
        // Every user type but userSeqDo counts, the user block and the placed sequential loop
        // included: utype 0 or 3 gives 1, while 1 and 5 give 0.
        return isUserTyped(ins) && ins->utype != InsUType_userSeqDo;
    });
}

int Lev_hasWrk(const Lev* lev) {
    if (!Lev_check(lev)) return 0;
    return Lst_any(lev->inss.get(), [](const Obj* o) { return asIns(o)->wtype != InsWType_undef; });
}

int Lev_isEmpty(const Lev* lev) {
    if (!Lev_check(lev)) return 0;
    // Phrased as "no instruction without the flag", so a level that has no instructions is empty
    // too.
    return !Lst_any(lev->inss.get(), [](const Obj* o) { return !isEmpty(asIns(o)); });
}

// One non-empty loop or user-typed instruction is enough. Otherwise the level needs two non-empty
// instructions that could run side by side.
int Lev_hasPar(const Lev* lev) {
    if (!Lev_check(lev)) return 0;
    int nonEmpty = 0;
    bool found = Lst_any(lev->inss.get(), [&](const Obj* o) {
        const Ins* ins = asIns(o);
        if (isEmpty(ins)) return false;
        if (ins->type != InsType_notDo || isUserTyped(ins)) return true;
        // Counts the plain statements. For an empty one followed by two non-empty ones the count
        // goes 1, 2 and the walk stops with true; a single plain statement leaves it at 1 and the
        // answer is 0.
        return ++nonEmpty >= 2;
    });
    return found ? 1 : 0;
}

double Lev_numReps(const Lev* lev, Prog* prog) {
    if (!Lev_check(lev)) return 0;
    // The first instruction that knows its repetitions gives them.
    double reps = 0;
    const bool known = Lst_any(lev->inss.get(), [&](const Obj* o) {
        HeldStat stat(prog, asIns(o));
        // A count of 0 stands for not known and the search goes on, so instructions with 0, 40 and
        // 10 repetitions give 40.
        if (stat && stat->times && stat->times->numReps != 0) reps = stat->times->numReps;
        return reps != 0;
    });
    return known ? reps : 0;
}

int Lev_isAllUser(const Lev* lev) {
    if (!Lev_check(lev)) return 0;
    // Without this test a level with no instructions would pass, because the search below would
    // find no counterexample.
    if (!lev->inss || lev->inss->len == 0) return 0;
    return !Lst_any(lev->inss.get(), [](const Obj* o) { return !isUserTyped(asIns(o)); });
}

// --- Node tests and generic operations ------------------------------------

int Node_isIns(const Obj* node) { return node && node->isA == InsClass; }
// Anything but notDo counts as a loop, a type of undef included. Like its neighbours, this test
// answers 0 quietly for null or another kind of record.
int Node_isLoop(const Obj* node) { return Node_isIns(node) && asIns(node)->type != InsType_notDo; }
int Node_isWrk(const Obj* node) { return Node_isIns(node) && asIns(node)->wtype != InsWType_undef; }
int Node_isBlockWrk(const Obj* node) { return Node_isIns(node) && asIns(node)->wtype == InsWType_block; }
int Node_isUser(const Obj* node) { return Node_isIns(node) && asIns(node)->utype != InsUType_undef; }

// Unlike the Node_is tests, a wrong or null record is reported as an internal error here.
int Node_check(const Obj* node) {
    if (node && (node->isA == InsClass || node->isA == LevClass || node->isA == ModClass)) return 1;
    Flow_internal(unitLpf, "");
    return 0;
}

LB* Node_lb(const Obj* node) {
    if (!(node && (node->isA == InsClass || node->isA == LevClass || node->isA == ModClass))) {
        Flow_internal(unitLpf, "Fals");
        return nullptr;
    }
    // The cast is valid because the three stamps tested above belong to the records that begin
    // with Node. The LB stays owned by the node.
    return static_cast<const Node*>(node)->lb.get();
}

LB* Node_lbForWrite(Obj* node) { return Node_lb(node); }

void Node_del(Obj* node) {
    if (!node) return;
    // The stamp picks the delete function of the kind, so the shared null records of Ins and Lev
    // stay protected here too.
    switch (node->isA) {
    case InsClass: Ins_del(static_cast<Ins*>(node)); return;
    case LevClass: Lev_del(static_cast<Lev*>(node)); return;
    case ModClass: Mod_del(static_cast<Mod*>(node)); return;
    default: Flow_internal(unitLpf, "");
    }
}

int Node_eq(const Obj* a, const Obj* b) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    if (!Node_check(a) || !Node_check(b) || a->isA != b->isA) return 0;
    switch (a->isA) {
    case InsClass: return Ins_eq(asIns(a), asIns(b));
    case LevClass: return Lev_eq(static_cast<const Lev*>(a), static_cast<const Lev*>(b));
    // Node_check let only three stamps through, so what remains is a module.
    default: return Mod_eq(static_cast<const Mod*>(a), static_cast<const Mod*>(b));
    }
}

int Node_less(const Obj* a, const Obj* b) {
    // Two kinds have no order between them, so both directions give 0. A null is reported by
    // Node_check here, whereas Node_eq settles nulls quietly.
    if (!Node_check(a) || !Node_check(b) || a->isA != b->isA) return 0;
    switch (a->isA) {
    case InsClass: return Ins_less(asIns(a), asIns(b));
    case LevClass: return Lev_less(static_cast<const Lev*>(a), static_cast<const Lev*>(b));
    default: return Mod_less(static_cast<const Mod*>(a), static_cast<const Mod*>(b));
    }
}

int Node_prn(const Obj* node) {
    if (!Node_check(node)) return 0;
    switch (node->isA) {
    case InsClass: return Ins_prn(asIns(node));
    case LevClass: return Lev_prn(static_cast<const Lev*>(node));
    default: return Mod_prn(static_cast<const Mod*>(node));
    }
}

void Node_setSeq(Obj* node) {
    LB* lb = Node_lb(node);
    // A null or foreign node ends here, before node->isA is read.
    if (!lb) return;
    // Only an instruction has a worker type. The change stays at this node, and the nodes below
    // keep their own types.
    if (node->isA == InsClass) static_cast<Ins*>(node)->wtype = InsWType_undef;
    LB_unsetPar(lb);
}

bool Lpf_anyNode(Obj* root, const std::function<bool(Obj*)>& f) {
    if (!root) return false;
    // An explicit stack: a deep nest of DO loops must not exhaust the
    // program's stack.
    std::vector<Obj*> pending{root};
    while (!pending.empty()) {
        Obj* node = pending.back();
        pending.pop_back();
        // f runs before the children are read, so it may change the lists below the node. It must
        // not delete the node, which is read right after, nor siblings already waiting on the
        // stack.
        if (f(node)) return true;
        const Lst* children = nullptr;
        if (node->isA == InsClass) children = static_cast<Ins*>(node)->levs.get();
        else if (node->isA == LevClass) children = static_cast<Lev*>(node)->inss.get();
        else if (node->isA == ModClass) children = static_cast<Mod*>(node)->levs.get();
        if (!children || !children->len) continue;
        // Pushed last first, so the first child is visited first.
        std::size_t mark = pending.size();
        Lst_each(children, [&](const Obj* c) { pending.push_back(const_cast<Obj*>(c)); });
        // Only the part from mark on is turned round. With X waiting and children A, B, C the
        // stack goes from X A B C to X C B A, so A comes next and X follows when all three
        // subtrees are done.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
    return false;
}

void Lpf_eachNode(Obj* root, const std::function<void(Obj*)>& f) {
    // f never stops the walk, so there is no answer to look at.
    static_cast<void>(Lpf_anyNode(root, [&](Obj* node) {
        f(node);
        return false;
    }));
}

Obj* Node_find(const Obj* target, Obj* root) {
    Obj* found = nullptr;
    // The match is by Node_eq, not by address, so it follows the comparison mode: in mode 1 the
    // first node of the same kind with an equal time is found.
    bool any = Lpf_anyNode(root, [&](Obj* node) {
        if (!Node_eq(target, node)) return false;
        found = node;
        return true;
    });
    return any ? found : nullptr;
}

// --- Stored forms -----------------------------------------------------------

namespace {

int levWrt(const Obj* lev, FS* fs) { return Lev_wrt(static_cast<const Lev*>(lev), fs); }
// Runs the real writer on a FormWriter without a file and takes its size. A field added to
// Lev_wrtForm is thereby counted without a change here.
std::uint64_t levSize(const Obj* lev) {
    FormWriter w;
    Lev_wrtForm(static_cast<const Lev*>(lev), w);
    return w.size();
}
Obj* levRd(FS* fs) { return Lev_rd(fs); }
void levDel(Obj* lev) { Lev_del(static_cast<Lev*>(lev)); }
int insWrt(const Obj* ins, FS* fs) { return Ins_wrt(static_cast<const Ins*>(ins), fs); }
std::uint64_t insSize(const Obj* ins) {
    FormWriter w;
    Ins_wrtForm(static_cast<const Ins*>(ins), w);
    return w.size();
}
Obj* insRd(FS* fs) { return Ins_rd(fs); }
void insDel(Obj* ins) { Ins_del(static_cast<Ins*>(ins)); }

}  // namespace

void LevLst_wrtForm(const Lst* levs, FormWriter& w) { w.list(levs, levWrt, levSize); }

// Reading recurses through Lev_rd and Ins_rd, which comes back here for a nested loop, so the call
// depth follows the nesting of the stored tree.
Lst* LevLst_rd(FS* fs) { return FormReader(fs).list(levRd, levDel); }

// The order of these writes is the stored format, so any change must be made in Ins_rd at the same
// place.
void Ins_wrtForm(const Ins* ins, FormWriter& w) {
    w.i32(ins->isA);
    LB_wrtForm(ins->lb.get(), w);
    w.u32(ins->start);
    // The flag keeps a null list apart from an empty one, and Ins_rd restores the same state.
    w.i32(ins->levs ? 1 : 0);
    if (ins->levs) LevLst_wrtForm(ins->levs.get(), w);
    w.i32(ins->calls ? 1 : 0);
    if (ins->calls) {
        w.u32(ins->calls->len);
        // The instruction only refers to the modules it calls, so their numbers are stored and
        // Ins_rd looks the modules up again.
        Lst_each(ins->calls.get(), [&](const Obj* m) { w.i32(static_cast<const Mod*>(m)->num); });
    }
    w.i32(static_cast<std::int32_t>(ins->type));
    w.i32(static_cast<std::int32_t>(ins->savedType));
    w.i32(static_cast<std::int32_t>(ins->utype));
    w.i32(static_cast<std::int32_t>(ins->wtype));
    w.i32(static_cast<std::int32_t>(ins->split));
}

int Ins_wrt(const Ins* ins, FS* fs) {
    if (!Ins_check(ins) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Ins_wrtForm(ins, w);
    return w.finish() ? 1 : 0;
}

Ins* Ins_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    // A failed read returned quietly above. A stamp that was read but is wrong means the stream
    // does not stand at an instruction, and that is reported.
    if (stamp != InsClass) {
        Flow_internal(unitIns, "isA == InsClass");
        return nullptr;
    }
    // Held by an owner from here on, so each early return frees the half-read instruction with the
    // parts already attached.
    Own<Ins, Ins_del> ins(Ins_new_0());
    if (!ins) return nullptr;
    LB* lb = LB_rd(fs);
    if (!lb) return nullptr;
    ins->lb.reset(lb);
    ins->start = r.u32();
    if (r.i32()) {
        // The flag itself may have failed to read, so the reader is tested before LevLst_rd goes
        // on with the same file.
        if (!r.good()) return nullptr;
        Lst* levs = LevLst_rd(fs);
        if (!levs) return nullptr;
        ins->levs.reset(levs);
    }
    if (r.i32()) {
        std::int32_t count = r.i32();
        if (!r.good()) return nullptr;
        // The length is written unsigned and read signed, so a stored value above 2147483647 shows
        // up as negative and is refused.
        if (count < 0) {
            Err_prn(ErrReadFile, fs->path.c_str());
            return nullptr;
        }
        ins->calls.reset(Lst_newShallow());
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t num = r.i32();
            // Tested in each round, so a huge count in a short file ends at the first failed read.
            if (!r.good()) return nullptr;
            Mod* mod = Prog_readingMod(num);
            if (!mod) {
                Flow_internal(unitIns, "mod != NULL");
                return nullptr;
            }
            Lst_app(ins->calls.get(), mod);
        }
    }
    // The masks match the widths of the bit fields, three bits and two. A stored 6 survives the
    // mask and is reported later by Ins_type.
    ins->type = static_cast<unsigned>(r.i32()) & 7u;
    ins->savedType = static_cast<unsigned>(r.i32()) & 7u;
    ins->utype = static_cast<unsigned>(r.i32()) & 7u;
    ins->wtype = static_cast<unsigned>(r.i32()) & 3u;
    ins->split = static_cast<unsigned>(r.i32()) & 3u;
    // One test covers the start line, a presence flag of 0 and the five enumerations, since the
    // reads since the last test were not looked at singly.
    if (!r.good()) return nullptr;
    return ins.release();
}

void Lev_wrtForm(const Lev* lev, FormWriter& w) {
    w.i32(lev->isA);
    LB_wrtForm(lev->lb.get(), w);
    w.u32(lev->start);
    w.u32(lev->end);
    w.i32(lev->linArea);
    // Written without a presence flag, unlike the lists of an instruction, because Lev_new gives
    // each level a list.
    w.list(lev->inss.get(), insWrt, insSize);
    w.i32(lev->bcastSize);
    w.f64(lev->bcastGain);
}

int Lev_wrt(const Lev* lev, FS* fs) {
    if (!Lev_check(lev) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    Lev_wrtForm(lev, w);
    return w.finish() ? 1 : 0;
}

Lev* Lev_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return nullptr;
    if (stamp != LevClass) {
        Flow_internal(unitLev, "isA == LevClass");
        return nullptr;
    }
    Own<Lev, Lev_del> lev(Lev_new_0());
    if (!lev) return nullptr;
    LB* lb = LB_rd(fs);
    if (!lb) return nullptr;
    lev->lb.reset(lb);
    lev->start = r.u32();
    lev->end = r.u32();
    lev->linArea = r.i32();
    // The plain fields are tested together before the instruction list is read from the same
    // stream.
    if (!r.good()) return nullptr;
    Lst* inss = r.list(insRd, insDel);
    if (!inss) return nullptr;
    // Replaces the empty list that Lev_new_0 made.
    lev->inss.reset(inss);
    lev->bcastSize = r.i32();
    lev->bcastGain = r.f64();
    if (!r.good()) return nullptr;
    return lev.release();
}

}  // namespace zarn
