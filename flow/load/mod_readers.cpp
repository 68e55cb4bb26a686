// The module readers of the model: descriptor texts and user types from
// %d.des, the used names of worker statements from %d.ins and %d.ni, the
// intrinsic-name warning and the call-graph printers.
#include "flow/load/mod_readers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/berror.h"
#include "flow/load/db_files.h"
#include "flow/lpf/tree.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "formats/parallel/des_record.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"

namespace zarn {

namespace {

// The longest name of the descriptor file's header.
constexpr std::size_t NAMESZ = 32;

// The user type a construct type gives, or -1 when it gives none.
int userTypeOf(std::int32_t type) {
    switch (type) {
    case desUserInstruction: return InsUType_block;
    case desUserLoopBody: return InsUType_userParDo;
    case desUserSequentialLoopBody: return InsUType_userSeqDo;
    case desUserPlacedLoopBody: return InsUType_userPlacedParDo;
    case desUserPlacedSequentialLoopBody: return InsUType_userPlacedSeqDo;
    default: return -1;
    }
}

// Checks the header of a descriptor file against the module: every entry
// names a dummy argument by a name of at most NAMESZ characters.
bool Des_checkHeader(const DesFile& file, const Mod* mod, const Prog* prog) {
    for (const DesArgEntry& a : file.args) {
        std::int64_t local = static_cast<std::int64_t>(a.name) - prog->nvg;
        if (local < 0 || !Vec_bit(&mod->isArg, static_cast<std::uint32_t>(local))) {
            Flow_internal(unitMod, "Vec_e(mod->isArg, fditem.name - prog->nvg)");
            return false;
        }
        if (a.text.size() > NAMESZ) {
            Flow_internal(unitMod, "Str_len(name) <= NAMESZ");
            return false;
        }
    }
    return true;
}

// How the parts of a loop construct are decided, from the user's parts
// text: "*" one part per worker, any other text the user's number.
bool Des_applySplit(Stat* stat) {
    Ins* ins = stat->ins;
    if (!ins || LB_isFlag(ins->lb.get(), LBFlag_empty)) return true;
    if (ins->start != static_cast<std::uint32_t>(stat->start)) {
        Flow_internal(unitMod, "ins->start == stat->start");
        return false;
    }
    Ins_setSplit(ins, InsSplit_byZarn);
    if (!stat->dol || Str_len(&stat->dol->sparts) == 0) return true;
    if (!Node_isUser(ins)) {
        Flow_internal(unitMod, "Node_isUser(ins)");
        return false;
    }
    if (Str_eq_s(&stat->dol->sparts, "*")) {
        Ins_setSplit(ins, InsSplit_ontoProc);
        Str_as_s(&stat->dol->sparts, "zarn_number_of_workers");
    } else {
        Ins_setSplit(ins, InsSplit_byUser);
    }
    return true;
}

}  // namespace

// What a construct says of its statement's instruction: the user type, and
// the no_par flags when the construct forbids parallel execution.
void Des_applyUserType(const DesConstruct& c, Stat* stat, Mod* mod, Prog* prog) {
    LB_unsetFlag(mod->lb.get(), LBFlag_empty);
    Ins* ins = stat->ins;
    if (!ins) return;
    LB_unsetFlag(ins->lb.get(), LBFlag_empty);
    int utype = userTypeOf(c.type);
    if (utype >= 0) Ins_setUtype(ins, utype);
    if (Ins_utype(ins) != InsUType_undef && mod->hasUser == 0) {
        mod->hasUser = 1;
        prog->hasPrag = 1;
    }
    LB_unsetFlag(ins->lb.get(), LBFlag_no_par | LBFlag_savedNoPar);
    if (c.mode != 0) {
        LB_setFlag(ins->lb.get(), LBFlag_no_par | LBFlag_savedNoPar);
        // A SEQDO loop (always described as not parallel) keeps its user
        // type: it is what keeps the loop sequential in the draft pass too,
        // and what the reports show for it.
        if (Ins_utype(ins) != InsUType_userSeqDo) Ins_setUtype(ins, InsUType_undef);
    }
}

void Mod_rdDesWith(Mod* mod, Prog* prog, const DesConstructReader& take) {
    auto file = Flow_decodeDbFile<DesFile>(Flow_modPath(mod->num, ".des"), decodeDesFile);
    if (!file || !Des_checkHeader(*file, mod, prog)) return;
    for (const DesConstruct& c : file->constructs) {
        HeldStat stat = HeldStat::made(prog, c.statement, nullptr, mod);
        if (!stat) return;
        if (!stat->des) stat->des.reset(Des_new());
        bool ok = true;
        if (desHasPardoText(c.type)) {
            ok = Dol_check(stat->dol.get()) != 0;
            if (ok) Str_as_s(&stat->dol->sparts, c.pardoText.c_str());
        }
        ok = ok && take(c, stat.get()) && Des_applySplit(stat.get());
        // What was set before an internal error is kept with the statement.
        stat.changed();
        if (!ok) return;
    }
}

// The model read back from the scheduler holds the items already: each
// construct's items must be there, in order.
void Mod_rdDes(Mod* mod, Prog* prog) {
    if (!Mod_check(mod) || !Prog_check(prog)) return;
    if (!Mod_hasWrk(mod, prog) && !mod->hasFile) return;
    Mod_rdDesWith(mod, prog, [mod, prog](const DesConstruct& c, Stat* stat) {
        bool texts = (stat->ins && Ins_wtype(stat->ins) != InsWType_undef) || stat->type == typeIo;
        if (!texts) Des_applyUserType(c, stat, mod, prog);
        Des* des = desIsLoopConstruct(c.type) ? (stat->dol ? stat->dol->des.get() : nullptr) : stat->des.get();
        std::uint32_t k = 0;
        for (const DesSection& s : c.sections) {
            for (const DesItem& item : s.items) {
                ++k;
                bool present = des && des->items && k <= des->items->len;
                Ditem* ditem = present ? DitemLst_memInPos(des->items.get(), k) : nullptr;
                if (!ditem) {
                    Flow_internal(unitMod, "ditem != NULL");
                    return false;
                }
                if (!texts) continue;
                ditem->flags = item.flags;
                Str_as_s(&ditem->str1, item.texts[0].c_str());
                if (item.texts.size() > 1) Str_as_s(&ditem->str2, item.texts[1].c_str());
                if (item.texts.size() > 2) Str_as_s(&ditem->str3, item.texts[2].c_str());
            }
        }
        return true;
    });
}

void NiNames::add(std::int32_t token) {
    const std::int64_t bit = nameIndexOfId(token, nvg);
    if (bit < 0 || bit >= names) damaged = true;
    else Vec_set(set, static_cast<std::uint32_t>(bit));
}

void Mod_addNiName(std::span<const std::int32_t> words, const NameItemWords& item, NiNames& names) {
    names.add(item.word);
    if (!item.subscripted) return;
    for (std::size_t j = item.pairsBegin; j < item.pairsEnd; j += 2)
        if (words[j] != kSubscriptConstant && words[j] != kSubscriptUnknown) names.add(words[j]);
}

namespace {

// The names of one statement's words: defined, used, and the called
// modules with their arguments. A list cut short gives the names read up to
// where it ends.
void usedNamesOf(std::span<const std::int32_t> words, std::int32_t numCalls, NiNames& names) {
    StatementNames items;
    (void)decodeStatementNames(words, items);
    for (const NameItemWords& item : items.defined) Mod_addNiName(words, item, names);
    for (const NameItemWords& item : items.used) Mod_addNiName(words, item, names);
    std::size_t calls = std::min(items.calls.size(), static_cast<std::size_t>(std::max(numCalls, 0)));
    for (std::size_t call = 0; call < calls; ++call) {
        const CallGroupWords& group = items.calls[call];
        names.add(group.callee);
        for (const NameItemWords& item : group.arguments)
            if (item.word != kNoName) Mod_addNiName(words, item, names);
    }
}

bool onWorker(const Stat* stat) { return stat->ins && Ins_wtype(stat->ins) != InsWType_undef; }

}  // namespace

void Mod_rdUsedNames(Mod* mod, Prog* prog) {
    if (!Mod_check(mod) || !Prog_check(prog)) return;
    std::string niPath = Flow_modPath(mod->num, ".ni");
    auto ins = Flow_decodeDbFile<std::vector<InsRecord>>(Flow_modPath(mod->num, ".ins"), decodeInsRecords);
    if (!ins) return;
    auto ni = Flow_readDbFile(niPath);
    if (!ni) return;
    ByteReader in(*ni);
    std::uint32_t lastWrkEnd = 0;
    for (const InsRecord& r : *ins) {
        StatementNamesRecord names;
        if (in.at_end()) break;
        if (!decodeStatementNamesRecord(in, names)) {
            Flow_damaged(niPath);
            return;
        }
        if (names.body.empty()) continue;
        if (r.type >= pragmaData && r.type <= kLastPragmaType) continue;
        std::vector<std::int32_t> tokens = statementWords(names);
        Vec set;
        // One more than the locals: the control pseudo-name may be named.
        NiNames used{&set, prog->nvg, std::int64_t{prog->nvg} + mod->nvl + 1};
        usedNamesOf(tokens, r.numCalls, used);
        if (used.damaged) {
            Flow_damaged(niPath);
            return;
        }
        if (!Prog_hasStat(prog, r.start)) continue;
        HeldStat stat(prog, r.start);
        if (!stat) return;
        if (onWorker(stat.get()) || static_cast<std::uint32_t>(r.start) <= lastWrkEnd) {
            if (!stat->gst) stat->gst.reset(Gst_new());
            if (!stat->gst->usedNames) stat->gst->usedNames.reset(Vec_new());
            Vec_as_or(stat->gst->usedNames.get(), &set);
            if (onWorker(stat.get()) && Ins_type(stat->ins) != InsType_notDo) {
                std::uint32_t shift = static_cast<std::uint32_t>(prog->nvg + mod->nvl);
                for (std::uint32_t k = 0; k < Vec_bits(&set); ++k)
                    if (Vec_bit(&set, k)) Vec_set(stat->gst->usedNames.get(), shift + k);
                lastWrkEnd = static_cast<std::uint32_t>(Stat_dol(stat.get())->end);
            }
            stat.changed();
        }
    }

    // The statements inside a worker statement give their names to it.
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        HeldStat stat(prog, line);
        if (!stat) return;
        if (!onWorker(stat.get())) continue;
        if (!(stat->gst && stat->gst->usedNames)) {
            Flow_internal(unitMod, "stat->gst != NULL && stat->gst->usedNames != NULL");
            return;
        }
        std::int32_t last = Ins_type(stat->ins) != InsType_notDo ? Stat_dol(stat.get())->end : stat->end;
        for (std::int32_t inner = line + 1; inner <= last; ++inner) {
            HeldStat s(prog, inner);
            if (s && s->gst && s->gst->usedNames) {
                Vec_as_or(stat->gst->usedNames.get(), s->gst->usedNames.get());
                s->gst->usedNames.reset();
                s.changed();
            }
        }
        stat.changed();
    }
}

bool Mod_hidesIntrinsics(Mod* mod, Prog* prog, const std::set<std::string>& intrinsics) {
    bool hides = false;
    for (std::int32_t k = 0; k < mod->nvl; ++k) {
        const Lname* ln = Mod_lname(mod, k);
        const auto bit = static_cast<std::uint32_t>(k);
        if (!ln || Vec_bit(&mod->isIntr, bit)) continue;
        bool own = false;
        for (const Vec* set : {&mod->isArg, &mod->isArr, &mod->isSave, &mod->isParam, &mod->isLoc, &mod->isExtern,
                               &mod->isStatFun})
            own = own || Vec_bit(set, bit);
        if (!own) continue;
        std::string name = Str_s(&ln->name);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!intrinsics.count(name)) continue;
        Err_prn(AppErr_intrinsicRedeclared, name.c_str(), Mod_name(mod, prog));
        hides = true;
    }
    return hides;
}

std::int32_t Mod_chkIntrNames(Mod* mod, Prog* prog) {
    if (!Mod_check(mod) || !Mod_hasWrk(mod, prog)) return 0;
    (void)Mod_hidesIntrinsics(mod, prog, {"int", "real", "min", "max", "sqrt"});
    return mod->nvl;
}

int Mod_prnCalls(const Mod* mod) {
    PrintOn_start();
    std::printf("Mod %ld : ", static_cast<long>(mod->num));
    const char* prefix = "";
    Lst_each<const Mod>(mod->calls.get(), [&](const Mod* callee) {
        std::printf("%s%ld", prefix, static_cast<long>(callee->num));
        prefix = ", ";
    });
    PrintOn_end();
    return 1;
}

int ModLst_prnCalls(const Lst* mods) {
    PrintOn_start();
    std::printf("Mods calls : ");
    int printed = 1;
    Lst_each<const Mod>(mods, [&](const Mod* mod) { printed &= Mod_prnCalls(mod); });
    PrintOn_end();
    return printed;
}

int ModLst_prnNums(const Lst* mods) {
    PrintOn_start();
    std::printf("Mods nums : ");
    const char* prefix = "";
    Lst_each<const Mod>(mods, [&](const Mod* mod) {
        std::printf("%s%ld", prefix, static_cast<long>(mod->num));
        prefix = ", ";
    });
    PrintOn_end();
    return 1;
}

}  // namespace zarn
