// The statement loaders of the model: statement extents, texts and pragma
// links from 0.mod and 0.src, the generated local COMMON blocks, and the
// broadcast sets of I/O statements.
#include "flow/load/stat_loader.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "base/berror.h"
#include "flow/load/db_files.h"
#include "flow/load/mod_readers.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/mod_line_record.h"

namespace zarn {

namespace {

template <class F>
void forEachMod(Prog* prog, F&& f) {
    Lst_each<Mod>(prog->mods.get(), f);
}

// The instructions of one module's tree by start line, built once per
// module instead of a search of the tree for every statement.
class InstructionIndex {
public:
    Ins* find(Mod* mod, std::int32_t line) {
        if (mod != mod_) {
            mod_ = mod;
            byLine_.clear();
            Lpf_eachNode(mod, [&](Obj* node) {
                if (node->isA == InsClass) byLine_.emplace(static_cast<Ins*>(node)->start, static_cast<Ins*>(node));
            });
        }
        auto found = byLine_.find(static_cast<std::uint32_t>(line));
        return found == byLine_.end() ? nullptr : found->second;
    }

private:
    Mod* mod_ = nullptr;
    std::unordered_map<std::uint32_t, Ins*> byLine_;
};

// The joined source read forward line by line, counting the lines consumed.
struct SourceReader {
    FS* fs = nullptr;
    std::int32_t consumed = 0;
    Str line;

    // Reads and drops lines until `count` are consumed; false at the end.
    bool skipTo(std::int32_t count) {
        while (consumed < count) {
            if (!Str_gets(&line, fs)) return false;
            ++consumed;
        }
        return true;
    }
};

// The end line of the statement of record i: the line before the next
// statement, with the later pragma lines of a run of them taken into the
// first; `next` becomes the index of the record that starts the next
// statement.
std::int32_t extentOf(const std::vector<ModLineRecord>& records, std::size_t i, std::size_t* next) {
    const ModLineRecord& r = records[i];
    *next = i + 1;
    if (r.kind == static_cast<std::int32_t>(ModLineKind::end) || i + 1 >= records.size()) return r.beg;
    std::size_t j = i + 1;
    if (r.kind == static_cast<std::int32_t>(ModLineKind::pragma))
        while (j + 1 < records.size() && records[j].kind == static_cast<std::int32_t>(ModLineKind::pragma)) ++j;
    *next = j;
    return records[j].beg - 1;
}

// A new empty local COMMON block for the module with number `num`.
void giveLocalCommon(Prog* prog, std::int32_t num) {
    Mod* mod = Prog_mod(prog, num);
    if (!mod) {
        Flow_internal(unitProg, "mod != NULL");
        return;
    }
    if (!mod->com) mod->com = Com_new_0();
}

// The first item of the descriptor that names a program unit, as a unit.
void localCommonOfWorker(Prog* prog, Stat* stat) {
    const Des* des = nullptr;
    if (Ins_wtype(stat->ins) == InsWType_block) des = stat->des.get();
    else if (stat->dol) des = stat->dol->des.get();
    const Ditem* unit = Lst_find<Ditem>(des ? des->items.get() : nullptr, [&](const Ditem* item) {
        return item->name < static_cast<std::uint32_t>(prog->nvg) && Vec_bit(&prog->isMod, item->name);
    });
    if (unit) giveLocalCommon(prog, static_cast<std::int32_t>(unit->name));
}

// Gives every module that holds a local COMMON block its block's global
// names and the locals it moves into the block.
void nameLocalCommons(Prog* prog) {
    forEachMod(prog, [&](Mod* mod) {
        Com* com = mod->com;
        if (!com) return;
        com->num = prog->nvg2++;
        ComLst_app(mod->coms.get(), com);
        Gname* block = Gname_new(com->num, ("zarn_loc_com_" + std::to_string(mod->num)).c_str());
        if (!block) return;
        block->parent = com->num;
        block->gtype = gt_com;
        GnameArr_addAt(prog->gnames.get(), block, com->num);
        Vec_set(&prog->isCom, static_cast<std::uint32_t>(com->num));
        Vec_set(&prog->isInvCom, static_cast<std::uint32_t>(com->num));
        const Vec& moved = mod->hasData ? mod->isLoc : mod->isSave;
        std::int32_t k = 0;
        for (std::uint32_t j = 0; j < Vec_bits(&moved); ++j) {
            if (!Vec_bit(&moved, j)) continue;
            Lname* lname = Mod_lname(mod, static_cast<std::int32_t>(j));
            if (!(lname && lname->size > 0)) {
                Flow_internal(unitProg, "lname != NULL && lname->size > 0");
                return;
            }
            ++k;
            std::string name = "_" + std::string(Str_s(&block->name)) + "@" + std::to_string(k);
            Gname* member = Gname_new(prog->nvg2++, name.c_str());
            if (!member) return;
            member->parent = com->num;
            member->gtype = gt_frog;
            member->size = lname->size;
            GnameArr_addAt(prog->gnames.get(), member, member->num);
            Vec_set(&prog->isFrog, static_cast<std::uint32_t>(member->num));
            Vec_set(&block->frogs, static_cast<std::uint32_t>(member->num));
            block->size += lname->size;
            com->size += lname->size;
            Vec_set(&com->elems, j);
        }
    });
}

}  // namespace

void Prog_loadStats(Prog* prog) {
    if (!Prog_check(prog)) return;
    if (Env_isSwt(EnvSwt_draft)) {
        Err_prn(AppErr_draftNotGenerable);
        return;
    }
    const Env* env = Env_current();
    auto records = Flow_decodeDbFile<std::vector<ModLineRecord>>(Flow_dbPath("0.mod"), decodeModLineRecords);
    if (!records) return;
    // A statement's extent is reckoned from the next record's line, so every
    // line is checked before any is used.
    for (const ModLineRecord& r : *records) {
        if (r.beg < 0) {
            Flow_damaged(Flow_dbPath("0.mod"));
            return;
        }
    }
    SourceReader src;
    src.fs = FS_open(Str_s(&env->src), "r");
    if (!FS_isOpen(src.fs)) {
        FS_close(&src.fs);
        return;
    }
    InstructionIndex index;
    std::int32_t pendingParbegin = 0;
    std::int32_t previous = 0;
    std::size_t i = 0;
    bool ok = true;
    while (ok && i < records->size()) {
        const ModLineRecord& rec = (*records)[i];
        if (rec.beg < 0) {
            Flow_internal(unitProg, "rec.beg >= 0");
            break;
        }
        Mod* mod = Prog_modOfLine(prog, rec.beg);
        if (!mod) break;
        Ins* ins = Prog_hasStat(prog, rec.beg) ? nullptr : index.find(mod, rec.beg);
        HeldStat stat = HeldStat::made(prog, rec.beg, ins, mod);
        if (!stat) break;
        stat->gst.reset(Gst_new());
        std::size_t next = i + 1;
        stat->end = extentOf(*records, i, &next);
        if (stat->end < stat->start) {
            Flow_internal(unitProg, "stat->end >= stat->start");
            break;
        }
        stat->gst->code = rec.kind;
        prog->stups[static_cast<std::size_t>(rec.beg)].flags &= ~static_cast<std::uint32_t>(StupState_copied);
        long pos = 0;
        if (!src.skipTo(stat->start - 1) || !FS_getpos(src.fs, &pos)) {
            Err_prn(ErrReadFile, Str_s(&env->src));
            break;
        }
        stat->gst->pos = static_cast<std::int32_t>(pos);
        Stat_rdText(stat.get(), src.fs);
        if (pendingParbegin) {
            stat->gst->prevPragLine = pendingParbegin;
            pendingParbegin = 0;
        }
        if (rec.kind == static_cast<std::int32_t>(ModLineKind::pragma)) {
            if (stat->gst->code2 == Gst2_parbegin) {
                pendingParbegin = stat->start;
            } else if (previous > 0 && Prog_hasStat(prog, previous)) {
                // A pragma line before any statement has none to follow.
                HeldStat before(prog, previous);
                if (before && before->gst) {
                    before->gst->postPragLine = stat->start;
                    before.changed();
                }
            }
        }
        previous = stat->start;
        stat.changed();
        i = next;
    }
    FS_close(&src.fs);

    forEachMod(prog, [&](Mod* mod) { Mod_rdDes(mod, prog); });

    // Local COMMON blocks: the modules whose locals a worker needs.
    bool dynamic = is1src() != 0;
    Own<StatI, StatI_del> si(StatI_new_prog(prog));
    while (si && StatI_cont(si.get())) {
        HeldStat stat = HeldStat::next(si.get(), prog);
        if (!stat) break;
        Mod* mod = stat->mod;
        if (stat->gst && stat->gst->code == static_cast<std::int32_t>(ModLineKind::data) && mod) mod->hasData = 1;
        if (mod && !mod->com) {
            if (stat->ins && Ins_wtype(stat->ins) != InsWType_undef) localCommonOfWorker(prog, stat.get());
            if (dynamic && Vec_hasSet(&stat->bcast)) {
                for (std::uint32_t k = 0; k < Vec_bits(&stat->bcast) && k < static_cast<std::uint32_t>(prog->nvg); ++k)
                    if (Vec_bit(&stat->bcast, k) && Vec_bit(&prog->isMod, k)) {
                        giveLocalCommon(prog, static_cast<std::int32_t>(k));
                        break;
                    }
            }
        }
    }
    nameLocalCommons(prog);

    forEachMod(prog, [&](Mod* mod) {
        if (Mod_hasWrk(mod, prog)) Mod_rdUsedNames(mod, prog);
    });
}

void Mod_addIoBcast(Prog* prog, Mod* mod) {
    if (!Prog_check(prog) || !Mod_check(mod)) return;
    std::uint32_t n = static_cast<std::uint32_t>(mod->nvl) + static_cast<std::uint32_t>(prog->nvg);
    std::size_t row = (n + 8) / 8;
    std::string ioPath = Flow_modPath(mod->num, ".io");
    auto ins = Flow_decodeDbFile<std::vector<InsRecord>>(Flow_modPath(mod->num, ".ins"), decodeInsRecords);
    if (!ins) return;
    auto io = Flow_readDbFile(ioPath);
    if (!io) return;
    std::size_t at = 0;
    Vec set;
    for (const InsRecord& r : *ins) {
        if (!Ins_hasUsageRows(r.type)) continue;
        if (io->size() - at < 2 * row) {
            Flow_damaged(ioPath);
            return;
        }
        // The second row, the names the statement modifies, is the one kept.
        at += row;
        std::int32_t kind = baseStatementType(r.type);
        if (kind == typeIo) {
            Vec_fromBytes(&set, std::span<const std::uint8_t>(*io).subspan(at, row));
            HeldStat stat = HeldStat::made(prog, r.start, nullptr, mod);
            if (stat && stat->type == typeIo) {
                Vec_as_or(&stat->bcast, &set);
                Vec_unset(&stat->bcast, n);
            }
            stat.changed();
        }
        at += row;
    }
}

}  // namespace zarn
