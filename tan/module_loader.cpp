// The scheduler's loader of one module: its time, local names with types,
// sizes, dimensions, COMMON blocks, equivalence groups and attribute sets,
// its LPF tree, its statements with times, labels, DO loops and calls, the
// texts that inhibit loops, and its construct descriptions.
#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/berror.h"
#include "flow/load/db_files.h"
#include "flow/load/mod_readers.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/progress.h"
#include "formats/syntax/name_ids.h"
#include "tan/sched.h"
#include "formats/data/length_file.h"
#include "formats/parallel/des_record.h"
#include "formats/parallel/prag_text_record.h"
#include "formats/data/times_record.h"
#include "formats/syntax/array_bounds_record.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/local_names.h"
#include "formats/syntax/local_sets.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"
#include "formats/syntax/type_codes.h"
#include "tan/loader.h"

namespace zarn::tan {

namespace {

// Type numbers from LOGICAL*1 on carry their own size; below it the default
// sizes of the type-length table apply.
constexpr std::int32_t firstSizedType = typeNumberLogical1;

// The sign is tested before the cast, since a negative index would otherwise become a huge
// unsigned one; such an index simply counts as not set.
bool bit(const Vec& v, std::int32_t i) { return i >= 0 && Vec_bit(&v, static_cast<std::uint32_t>(i)); }

// Serves both kinds of time record: a statement's own times from .tm and a DO loop's times from
// .dtm.
void copyTimes(Times* t, const TimesRecord& r) {
    t->numReps = r.numReps;
    t->numIters = static_cast<std::uint32_t>(r.numIters);
    t->balance = r.balance;
    t->time = r.time;
}

// The local names and their types; false after a message.
bool readLocalNames(Mod* m) {
    // The names of .ln and the type codes of .tln are matched by position, but the control
    // pseudo-name has no code. That is why the codes have their own counter, nextCode, which
    // stands still for that name; one shared counter would shift the types of all names after it.
    std::string lnPath = Flow_modPath(m->num, ".ln");
    std::string tlnPath = Flow_modPath(m->num, ".tln");
    auto ln = Flow_readDbFile(lnPath);
    if (!ln) return false;
    auto codes = Flow_decodeDbFile<std::vector<std::int32_t>>(tlnPath, decodeTypeCodes);
    if (!codes) return false;
    std::vector<LocalName> names = decodeLocalNames(*ln);
    if (names.empty()) {
        Flow_internal(unitMod, "mod->nvl > 0");
        return false;
    }
    std::size_t nextCode = 0;
    // Declared outside the loop, so the control pseudo-name takes over the code of the name before
    // it, or 0, which gives type 0 and length 0, if it comes first.
    std::int32_t code = 0;
    m->nvl = 0;
    for (const LocalName& local : names) {
        // The control pseudo-name has no type code of its own.
        if (local.name != kControlName) {
            if (nextCode >= codes->size()) {
                Flow_damaged(tlnPath);
                return false;
            }
            code = (*codes)[nextCode++];
        }
        std::int32_t type = 0;
        std::int32_t len = 0;
        // A positive code is the length of a CHARACTER name, anything else a negated type number.
        // Code 12 gives CHARACTER with length 12; code -3 gives type 3. The length stays 0 for
        // types below firstSizedType, and a code below -kLastTypeNumber ends the load.
        if (code > 0) {
            type = typeNumberCharacter;
            len = code;
        } else if (code >= -kLastTypeNumber) {
            type = -code;
            if (type >= firstSizedType) len = Dtype_length(type);
        } else {
            Flow_internal(unitMod, "-37 <= code");
            return false;
        }
        std::string text = localNameLine(local);
        Lname* lname = Lname_new(m->nvl, text.c_str(), type);
        if (!lname) return false;
        lname->len = len;
        // The place in lnames equals the name's own number, so the other readers can go from a bit
        // or a NameId straight to Mod_lname.
        LnameArr_addAt(m->lnames.get(), lname, m->nvl);
        ++m->nvl;
    }
    // The control pseudo-name that the data-usage analysis appends is no
    // local of the module's own; a module read without it keeps every name.
    if (names.back().name == kControlName) --m->nvl;
    // A dropped pseudo-name keeps its entry in lnames. With five locals and the pseudo-name the
    // loop counts to 6, nvl falls back to 5, and entry 5 is the pseudo-name: loops over k < nvl
    // pass it by, while isLoopVariable still accepts its number.
    return true;
}

// A local's NameId is kLocalBase + its place among the module's locals;
// anything else comes from damage.
bool isLocalNumber(const Mod* m, std::int32_t number) { return number >= kLocalBase && number - kLocalBase < m->nvl; }
// A DO WHILE loop names the control pseudo-name, the one after the locals.
bool isLoopVariable(const Mod* m, std::int32_t number) { return number >= kLocalBase && number - kLocalBase <= m->nvl; }

// Needs the result of readLocalNames: the record's NameId is checked against nvl, and the
// dimensions are added to the Lname found there. Bounds are kept twice, as numbers and as source
// text, because classifyArrays later needs the names used in them.
bool readArrayBounds(Mod* m) {
    std::string path = Flow_modPath(m->num, ".ard");
    auto bytes = Flow_readDbFile(path);
    if (!bytes) return false;
    ByteReader in(*bytes);
    while (!in.at_end()) {
        ArrayBoundsRecord r;
        if (!decodeArrayBoundsRecord(in, r)) {
            Flow_damaged(path);
            return false;
        }
        if (!isLocalNumber(m, r.nameId)) {
            Flow_damaged(path);
            return false;
        }
        Lname* lname = Mod_lname(m, r.nameId - kLocalBase);
        if (!lname) {
            Flow_internal(unitMod, "lname != NULL");
            return false;
        }
        std::int32_t d = 0;
        for (const ArrayDimension& dim : r.dimensions) {
            // Dimensions are numbered from 1, and the same number is the place in dims.
            Dim* record = Dim_new(++d);
            if (!record) return false;
            record->low = dim.lower;
            record->up = dim.upper;
            // The text holds both bounds around a colon: "1:N" is split into slow "1" and sup "N".
            // Only the first colon counts.
            std::size_t colon = dim.text.find(':');
            if (colon == std::string::npos) {
                // The record is not yet in lname->dims, so it has to be released here.
                Dim_del(record);
                Flow_internal(unitMod, "colon != NULL");
                return false;
            }
            Str_as_s(&record->slow, dim.text.substr(0, colon).c_str());
            Str_as_s(&record->sup, dim.text.substr(colon + 1).c_str());
            DimArr_addAt(lname->dims.get(), record, d);
        }
    }
    return true;
}

// Bit k in these sets is the local with number k. Must run after readLocalNames, because isParam
// is not read from the file but worked out from the names themselves.
bool readLocalSets(Mod* m) {
    auto sets = Flow_decodeDbFile<LocalSets>(Flow_modPath(m->num, ".dln"), decodeLocalSets);
    if (!sets) return false;
    Vec_fromBytes(&m->isArg, sets->isArg.bytes);
    Vec_fromBytes(&m->isArr, sets->isArr.bytes);
    Vec_fromBytes(&m->isSave, sets->isSave.bytes);
    Vec_fromBytes(&m->isLoc, sets->isLoc.bytes);
    Vec_fromBytes(&m->isExtern, sets->isExtern.bytes);
    Vec_fromBytes(&m->isIntr, sets->isIntr.bytes);
    for (const PackedBitSet& group : sets->equivalence) {
        // Each equivalence group becomes a set of its own; narrowLocals later picks one member of
        // each to stand for the group.
        Vec* v = Vec_new();
        Vec_fromBytes(v, group.bytes);
        VecLst_app(m->equivs.get(), v);
    }
    // A PARAMETER name is stored with its mark: the mark says which it is.
    Vec_setSize(&m->isParam, static_cast<std::uint32_t>(m->nvl));
    for (std::int32_t k = 0; k < m->nvl; ++k) {
        Lname* lname = Mod_lname(m, k);
        std::string name = Str_s(&lname->name);
        if (name.find(kParameterMark) == std::string::npos) continue;
        Vec_set(&m->isParam, static_cast<std::uint32_t>(k));
        // The name is stored back without its first character, so that code running later sees the
        // plain name; from here on only isParam tells that it is a PARAMETER.
        Str_as_s(&lname->name, name.substr(1).c_str());
    }
    return true;
}

// Each record gives one COMMON block of this module, with its members as bits by local number. The
// block's size is left to Mod_loadTan, which can add it up only once the member sizes are read.
bool readCommons(Mod* m) {
    std::string path = Flow_modPath(m->num, ".dcb");
    auto bytes = Flow_readDbFile(path);
    if (!bytes) return false;
    ByteReader in(*bytes);
    while (!in.at_end()) {
        CommonMemberSet r;
        if (!decodeCommonMemberSet(in, r) || r.block < 0) {
            Flow_damaged(path);
            return false;
        }
        Com* com = Com_new(r.block);
        if (!com) return false;
        // The member set is widened to cover all locals, because Mod_loadTan tests every bit below
        // nvl. With 20 locals it needs (20 + 7) / 8 = 3 bytes, so a set of 1 byte gets two zero
        // bytes; a longer set keeps its length.
        std::size_t bytesWanted = std::max(static_cast<std::size_t>(m->nvl + 7) / 8, r.members.bytes.size());
        std::vector<std::uint8_t> members = r.members.bytes;
        members.resize(bytesWanted, 0);
        Vec_fromBytes(&com->elems, members);
        ComLst_app(m->coms.get(), com);
    }
    return true;
}

// The file lists the sizes of the global names first, then those of the locals. With nvg = 10,
// entries 0 to 9 are skipped and entry 12 is the size of local 2. So prog->nvg must be final
// before a module is loaded. A negative size ends the load even when it belongs to a global name.
bool readLengths(Mod* m, const Prog* prog) {
    std::string path = Flow_modPath(m->num, ".len");
    auto lengths = Flow_decodeDbFile<std::vector<std::int32_t>>(path, decodeLengths);
    if (!lengths) return false;
    for (std::size_t j = 0; j < lengths->size(); ++j) {
        std::int32_t size = (*lengths)[j];
        if (size < 0) {
            Flow_internal(unitMod, "size >= 0");
            return false;
        }
        auto index = static_cast<std::int32_t>(j);
        if (index < prog->nvg) continue;
        Lname* lname = Mod_lname(m, index - prog->nvg);
        if (!lname) {
            Flow_internal(unitMod, "lname != NULL");
            return false;
        }
        lname->size = size;
    }
    return true;
}

// The plain locals: in no COMMON block, no argument, no PARAMETER, in no
// equivalence group; of each group its largest member outside COMMON.
void narrowLocals(Mod* m) {
    // The new set is built apart from m->isLoc, which the loop below still reads, and replaces it
    // only at the end.
    Vec loc;
    auto inCommon = [&](std::int32_t k) { return Mod_comOf(m, k, nullptr) != 0; };
    auto inGroup = [&](std::int32_t k) {
        return Lst_any<Vec>(m->equivs.get(), [&](Vec* group) { return Vec_bit(group, static_cast<std::uint32_t>(k)) != 0; });
    };
    for (std::int32_t k = 0; k < m->nvl; ++k)
        if (bit(m->isLoc, k) && !inCommon(k) && !bit(m->isArg, k) && !bit(m->isParam, k) && !inGroup(k))
            Vec_set(&loc, static_cast<std::uint32_t>(k));
    Lst_each<Vec>(m->equivs.get(), [&](Vec* group) {
        // Any member would name the group; the lowest one is used to ask Mod_equivMax for the
        // largest. In a group {3, 5} where 5 is the larger and outside COMMON, only 5 enters the
        // set, whether or not the old isLoc held it. An empty group adds nothing.
        std::int32_t lowest = -1;
        for (std::uint32_t k = 0; k < Vec_bits(group) && lowest < 0; ++k)
            if (Vec_bit(group, k)) lowest = static_cast<std::int32_t>(k);
        if (lowest < 0) return;
        std::int32_t largest = Mod_equivMax(m, lowest);
        if (!inCommon(largest)) Vec_set(&loc, static_cast<std::uint32_t>(largest));
    });
    Vec_as(&m->isLoc, &loc);
}

// The called modules of a statement's names record (its call groups).
bool readCalls(std::span<const std::int32_t> words, std::int32_t numCalls, Stat* stat, Prog* prog) {
    StatementNames items;
    (void)decodeStatementNames(words, items);
    // The statement's own call count limits the groups taken: with three groups decoded and
    // numCalls 2 only the first two are used, and a negative count means none.
    std::size_t calls = std::min(items.calls.size(), static_cast<std::size_t>(std::max(numCalls, 0)));
    for (std::size_t call = 0; call < calls; ++call) {
        std::int32_t num = items.calls[call].callee;
        if (num < 0) {
            Flow_internal(unitMod, "num >= 0");
            return false;
        }
        // Numbers from nvg on are not global names, so there is no module to look up.
        if (num >= prog->nvg) continue;
        // The set is made at the first call, so calledMods stays null for a statement that calls
        // no global name.
        if (!stat->calledMods) stat->calledMods.reset(Vec_new());
        Vec_set(stat->calledMods.get(), static_cast<std::uint32_t>(num));
        // An unknown module stays in calledMods, but has no Mod that could be added to the
        // instruction's calls.
        if (bit(prog->isUnknownMod, num)) continue;
        Gname* g = GnameArr_e(prog->gnames.get(), num);
        Mod* callee = g ? g->mod : nullptr;
        if (!callee) {
            Flow_internal(unitMod, "mod != NULL");
            return false;
        }
        // A statement outside the level-parallel form (below a linear
        // area the analysis left empty) keeps the module's call only in
        // its called-module set.
        Ins* ins = stat->ins;
        if (!ins) continue;
        if (!ins->calls) ins->calls.reset(Lst_newShallow());
        // A module called twice in one statement is listed once.
        if (!ModLst_hasMem(ins->calls.get(), callee)) ModLst_app(ins->calls.get(), callee);
    }
    return true;
}

// The statements of %d.ins with their times, DO loops and calls.
bool readStatements(Mod* m, Prog* prog) {
    // The .ins records lead, and the other files are read in step with them: .ni has a record for
    // every statement, .tm one for each statement with usage rows, .do one for each DO, and .dtm
    // one for each DO after the module's own. A record skipped or read twice would give every
    // later statement or loop its neighbour's data.
    std::string tmPath = Flow_modPath(m->num, ".tm");
    std::string dtmPath = Flow_modPath(m->num, ".dtm");
    std::string niPath = Flow_modPath(m->num, ".ni");
    std::string doPath = Flow_modPath(m->num, ".do");
    auto ins = Flow_decodeDbFile<std::vector<InsRecord>>(Flow_modPath(m->num, ".ins"), decodeInsRecords);
    if (!ins) return false;
    auto tm = Flow_decodeDbFile<std::vector<TimesRecord>>(tmPath, decodeTimesRecords);
    if (!tm) return false;
    auto dtm = Flow_decodeDbFile<std::vector<TimesRecord>>(dtmPath, decodeTimesRecords);
    if (!dtm) return false;
    auto ni = Flow_readDbFile(niPath);
    if (!ni) return false;
    auto dos = Flow_readDbFile(doPath);
    if (!dos) return false;
    std::size_t nextTm = 0;
    std::size_t nextDtm = 1;  // the first record is the module's
    ByteReader niIn(*ni);
    ByteReader doIn(*dos);
    std::int32_t cycle = 0;
    // The DO loops open at the current statement, innermost last, with the
    // line of their DO and their last line.
    std::vector<std::pair<std::int32_t, std::int32_t>> open;
    for (const InsRecord& r : *ins) {
        // A type above kLogicalIfType is that constant plus the type of the statement it carries:
        // kLogicalIfType + 4 gives kind 4. The raw r.type is still the one passed to
        // Ins_hasUsageRows.
        std::int32_t kind = r.type > kLogicalIfType ? r.type - kLogicalIfType : r.type;
        if (r.start < 0) {
            Flow_internal(unitMod, "rec.start >= 0");
            return false;
        }
        while (!open.empty() && open.back().second < r.start) open.pop_back();
        HeldStat stat = HeldStat::made(prog, r.start, nullptr, m);
        if (!stat) return false;
        // Whatever path leaves, the statement goes back marked changed.
        stat.changed();
        stat->oriStart = r.oriStart;
        stat->file = Prog_file(prog, r.file);
        if (stat->mod != m) {
            Flow_internal(unitMod, "stat->mod == mod");
            return false;
        }
        stat->type = kind;
        stat->lab1 = r.lab1;
        stat->lab2 = r.lab2;
        if (Ins_hasUsageRows(r.type)) {
            if (stat->times) {
                Flow_internal(unitMod, "stat->times == NULL");
                return false;
            }
            if (nextTm >= tm->size()) {
                Flow_damaged(tmPath);
                return false;
            }
            stat->times.reset(Times_new());
            copyTimes(stat->times.get(), (*tm)[nextTm++]);
            // The instruction takes its time from the record just copied, so this must follow
            // copyTimes. Mod_loadTan adds these values up into the levels once all statements are
            // read.
            if (stat->ins) stat->ins->lb->seqTime = Stat_time(stat.get());
        }
        // With the vm switch on, every statement sets the mark, not just I/O and STOP.
        if (kind == typeIo || kind == typeStop || Env_isSwt(EnvSwt_vm)) m->hasFile = 1;
        if (kind == typeRefused) {
            Flow_internal(unitMod, "type != 203");
            return false;
        }
        if (kind == typeDo) {
            if (!stat->dol) stat->dol.reset(Dol_new());
            DoLoopRecord loop;
            if (nextDtm >= dtm->size()) {
                Flow_damaged(dtmPath);
                return false;
            }
            copyTimes(stat->dol->times.get(), (*dtm)[nextDtm++]);
            // The variable is checked before Dol_rdDo turns it into an index, since that function
            // makes no check of its own. The wider test lets DO WHILE loops through.
            if (!decodeDoLoopRecord(doIn, loop) || !isLoopVariable(m, loop.variable)) {
                Flow_damaged(doPath);
                return false;
            }
            Dol_rdDo(loop, stat->dol.get());
        }
        StatementNamesRecord names;
        // Read for every statement, even when the body is not used below, to keep niIn in step.
        if (!decodeStatementNamesRecord(niIn, names)) {
            Flow_damaged(niPath);
            return false;
        }
        // A loop pragma's REPEATED (DO, PARDO or SEQDO) gives the innermost
        // open loop its iteration count.
        if (!open.empty() && pragmaRepeatedCount(kind, names.body)) Sched_noteUserCount(prog, open.back().first);
        if (!names.body.empty() && kind <= typeNoStatement) {
            std::vector<std::int32_t> words = statementWords(names);
            if (!readCalls(words, r.numCalls, stat.get(), prog)) {
                return false;
            }
        }
        if (kind == typeDo) {
            // Loops are numbered from 1 in the order of the .ins records.
            stat->dol->cycle = ++cycle;
            open.emplace_back(r.start, stat->dol->end > 0 ? stat->dol->end : std::numeric_limits<std::int32_t>::max());
        }
    }
    return true;
}

// The notes that inhibit the parallel execution of a loop.
bool readPragmaTexts(Mod* m, Prog* prog) {
    // Must follow readStatements, which creates the loop records: a note for a line whose
    // statement has no dol ends the load.
    auto records = Flow_decodeDbFile<std::vector<PragTextRecord>>(Flow_modPath(m->num, ".txt"), decodePragTextRecords);
    if (!records) return false;
    for (const PragTextRecord& r : *records) {
        if (r.type != pragTextCycle || r.notes.empty()) continue;
        HeldStat stat = HeldStat::made(prog, r.line, nullptr, m);
        if (!stat) return false;
        if (!stat->dol) {
            Flow_internal(unitMod, "stat->dol != NULL");
            return false;
        }
        Str_as_s(&stat->dol->inhibs, r.notes.c_str());
        // The loop's node in the tree is marked as well, so the inhibition shows there without a
        // look at the notes.
        if (stat->ins) LB_setFlag(stat->ins->lb.get(), LBFlag_inInhibPath);
        stat.changed();
    }
    return true;
}

// Arrays whose bounds are not constant: assumed size, bounds that use an
// argument, bounds that use a COMMON member.
void classifyArrays(Mod* m) {
    // The three sets do not exclude each other: an array A(N, M, *) with N an argument and M in
    // COMMON enters all of them. Arguments, COMMON blocks and bound texts must have been read
    // before.
    for (std::int32_t k = 0; k < m->nvl; ++k) {
        if (!bit(m->isArr, k)) continue;
        Lname* lname = Mod_lname(m, k);
        if (!lname || !Lname_hasVarDim(lname)) continue;
        if (Lname_hasAstDim(lname)) Vec_set(&m->isAstDeclArr, static_cast<std::uint32_t>(k));
        Own<Lst, StrLst_del> names(StrLst_new());
        Lname_dimNames(lname, names.get());
        // Lst_any serves as a loop here: the callback returns false to go on to the next name and
        // true only for a name the module does not have. That one name ends the classification of
        // all further arrays too, while marks already set remain.
        bool known = !Lst_any<Str>(names.get(), [&](Str* name) {
            Lname* used = Mod_findLname(m, Str_s(name));
            if (!used) return true;
            if (bit(m->isArg, used->num)) Vec_set(&m->isArgDeclArr, static_cast<std::uint32_t>(k));
            else if (Mod_comOf(m, used->num, nullptr)) Vec_set(&m->isComDeclArr, static_cast<std::uint32_t>(k));
            return false;
        });
        if (!known) {
            Flow_internal(unitMod, "lname != NULL");
            return;
        }
    }
}

}  // namespace

// The index is the local's number, or nvl for the control pseudo-name of a DO WHILE. The three
// values and texts come in the order low, up, step. The loop's end, cycle and times are not
// touched here.
void Dol_rdDo(const DoLoopRecord& record, Dol* dol) {
    dol->index = record.variable - kLocalBase;
    dol->label = record.label;
    dol->low = record.values[0];
    dol->up = record.values[1];
    dol->step = record.values[2];
    Str_as_s(&dol->slow, record.texts[0].c_str());
    Str_as_s(&dol->sup, record.texts[1].c_str());
    Str_as_s(&dol->sstep, record.texts[2].c_str());
}

void Mod_rdDes(Mod* m, Prog* prog) {
    Mod_rdDesWith(m, prog, [m, prog](const DesConstruct& c, Stat* stat) {
        Des_applyUserType(c, stat, m, prog);
        // Items of a loop construct go to the description of the DO loop itself; if the statement
        // has no loop record, or the construct is of another kind, they go to the statement's
        // description.
        Des* des = desIsLoopConstruct(c.type) && stat->dol ? stat->dol->des.get() : stat->des.get();
        for (const DesSection& s : c.sections) {
            // A section with any tag other than the three tested is taken as induction.
            std::int32_t type = s.tag == kDesIn           ? DitemType_in
                                : s.tag == kDesOut        ? DitemType_out
                                : s.tag == kDesReductions ? DitemType_reduction
                                                          : DitemType_induction;
            for (const DesItem& item : s.items) {
                if (item.size < 0 || item.esize < 0) {
                    Flow_internal(unitMod, "ditem->size >= 0 && ditem->esize >= 0");
                    return false;
                }
                Ditem* ditem = Ditem_new_0();
                if (!ditem) return false;
                ditem->name = static_cast<std::uint32_t>(item.name);
                ditem->ne = item.ne;
                ditem->size = item.size;
                ditem->esize = item.esize;
                ditem->forLastOnly = item.forLastOnly;
                ditem->flags = item.flags;
                ditem->type = type;
                DitemLst_app(des->items.get(), ditem);
            }
        }
        return true;
    });
}

// The order of the steps matters, as later readers use what earlier ones stored: names first, then
// what refers to them by number, then the tree, the statements and what hangs on the statements. A
// failed step ends the load after a message and leaves the module partly filled, with no result
// returned to the caller.
void Mod_loadTan(Mod* m, Prog* prog) {
    if (!Mod_check(m) || !Prog_check(prog)) return;
    Mes_progress(prog, MesProgress_module, m);
    auto dtm = Flow_decodeDbFile<std::vector<TimesRecord>>(Flow_modPath(m->num, ".dtm"), decodeTimesRecords);
    if (!dtm) return;
    if (dtm->empty()) {
        Flow_damaged(Flow_modPath(m->num, ".dtm"));
        return;
    }
    // The first .dtm record is the module's own. Its time is for one repetition, so 4 repetitions
    // of 3 units give 12.
    m->lb->seqTime = dtm->front().numReps * dtm->front().time;
    if (!readLocalNames(m) || !readArrayBounds(m) || !readLocalSets(m) || !readCommons(m) || !readLengths(m, prog))
        return;
    // A block's size is the sum of its members' sizes as this module declares them: members of 8
    // and 400 give 408. It needs both readCommons and readLengths.
    Lst_each<Com>(m->coms.get(), [&](Com* com) {
        com->size = 0;
        for (std::int32_t k = 0; k < m->nvl; ++k)
            if (Vec_bit(&com->elems, static_cast<std::uint32_t>(k))) com->size += Mod_lname(m, k)->size;
    });
    // Comes after readLengths, because picking the largest member of an equivalence group depends
    // on the sizes.
    narrowLocals(m);
    // The tree is read before the statements, since readStatements stores times and calls in the
    // instruction a statement belongs to.
    Lpf_rd(prog->mainMod, m, prog);
    if (!readStatements(m, prog) || !readPragmaTexts(m, prog)) return;
    // Needs the loop records made by readStatements, as items of loop constructs are stored there.
    tan::Mod_rdDes(m, prog);
    // The levels of this module take the times of their instructions; the
    // other modules' levels are final already.
    Lpf_eachNode(m, [](Obj* node) {
        if (node->isA != LevClass) return;
        auto* lev = static_cast<Lev*>(node);
        // Reset first, so the level holds exactly the sum of its children: instructions with 2 and
        // 3 give 5.
        lev->lb->seqTime = 0;
        Node_forEachChild(lev, false, [&](Obj* ins) { lev->lb->seqTime += Node_lb(ins)->seqTime; });
    });
    classifyArrays(m);
}

}  // namespace zarn::tan
