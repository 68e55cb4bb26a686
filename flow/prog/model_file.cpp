// The model file $$cflow$$.fls (or $$draft_cflow$$.fls under -draft) with
// its companion $$maxGain_cflow$$.fls: the version line, the saving
// program's Env, then the Prog with its modules, call lists, project and
// every statement. A save replaces the old model whole, so a save that is
// cut short leaves the old model as it was.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <unordered_map>

#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "formats/syntax/joined_source.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"

namespace zarn {

namespace {

// The program a run is reading, with its modules by number.
struct ReadingContext : RunPart {
    Prog* prog = nullptr;
    std::unordered_map<std::int32_t, Mod*> mods;
};

ReadingContext& readingOf(const Prog* prog) { return Run_of(prog).part<ReadingContext>(); }

std::string databasePath(const char* name) {
    const Env* env = Env_current();
    std::string path = env ? Str_s(&env->tmpDir) : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

const char* modelName() { return Env_isSwt(EnvSwt_draft) ? draftModelFileName : modelFileName; }

// The lines of the program: the records of the source map beside the model,
// one a line; -1 when there is none to ask (a model saved on its own).
long sourceMapLines() {
    const int ignoring = Err_ignore;
    Err_ignore = 1;
    FS* fs = FS_open(databasePath("0.ds").c_str(), "r");
    long end = -1;
    if (!FS_isOpen(fs) || !FS_seek(fs, 0, SEEK_END) || !FS_getpos(fs, &end)) end = -1;
    FS_close(&fs);
    Err_ignore = ignoring;
    return end < 0 ? -1 : end / static_cast<long>(kSourceLineRecordSize);
}

int gnameWrt(const Obj* g, FS* fs) { return Gname_wrt(static_cast<const Gname*>(g), fs); }
Obj* gnameRd(FS* fs) { return Gname_rd(fs); }
void gnameDel(Obj* g) { Gname_del(static_cast<Gname*>(g)); }

Vec Prog::*const globalSets[] = {&Prog::isMod,    &Prog::isUnknownMod, &Prog::isUnusedMod, &Prog::isCom,
                                 &Prog::isInvCom, &Prog::isBlockData,  &Prog::isFrog,      &Prog::isUsedType};

// The instructions of a module's tree by their start line, the first in
// pre-order for each line, as a search from the module would find them.
using InsIndex = std::unordered_map<std::uint32_t, Ins*>;

const InsIndex& insIndexOf(std::unordered_map<Mod*, InsIndex>& indexes, Mod* mod) {
    auto found = indexes.find(mod);
    if (found != indexes.end()) return found->second;
    InsIndex& index = indexes[mod];
    Lpf_eachNode(mod, [&](Obj* node) {
        if (node->isA == InsClass) {
            auto* ins = static_cast<Ins*>(node);
            index.emplace(ins->start, ins);
        }
    });
    return index;
}

}  // namespace

Mod* Prog_readingMod(std::int32_t num) {
    const ReadingContext& reading = readingOf(nullptr);
    if (!reading.prog) return nullptr;
    auto found = reading.mods.find(num);
    return found == reading.mods.end() ? nullptr : found->second;
}

int Prog_wrt(Prog* prog, FS* fs) {
    if (!Prog_check(prog) || !FS_check(fs)) return 0;
    RunScope use(Run_of(prog));
    FormWriter w(fs);
    w.i32(prog->isA);
    w.i32(prog->nvg);
    w.i32(prog->nvg2);
    w.arr(prog->gnames.get(), gnameWrt, nullptr);
    for (Vec Prog::*set : globalSets) w.vec(prog->*set);
    w.i32(dtypeTableLength);
    for (std::int32_t length : Dtype_lengths()) w.i32(length);
    w.u32(prog->mods->len);
    Lst_each(prog->mods.get(), [&](const Obj* m) { w.i32(static_cast<const Mod*>(m)->num); });
    Lst_each(prog->mods.get(), [&](const Obj* m) { Mod_wrtForm(static_cast<const Mod*>(m), w); });
    Lst_each(prog->mods.get(), [&](const Obj* m) {
        const Lst* calls = static_cast<const Mod*>(m)->calls.get();
        w.u32(calls ? calls->len : 0);
        Lst_each(calls, [&](const Obj* c) { w.i32(static_cast<const Mod*>(c)->num); });
    });
    w.i32(prog->mainMod ? prog->mainMod->num : -1);
    w.i32(prog->lpf ? prog->lpf->num : -1);
    if (!w.finish() || !Prj_wrt(prog->prj.get(), fs)) return 0;
    FormWriter tail(fs);
    tail.i32(prog->firstLine);
    tail.i32(prog->lastLine);
    // Two walks over the table: one to count, one to write. Each Stat is
    // pinned while it is written, so a swapped-out one is read back first.
    std::int32_t count = 0;
    if (!prog->stups.empty()) {
        StatI* si = StatI_new_prog(prog);
        for (; si && StatI_cont(si); StatI_next(si, prog)) ++count;
        StatI_del(si);
    }
    tail.i32(count);
    bool ok = tail.finish();
    if (ok && count > 0) {
        StatI* si = StatI_new_prog(prog);
        while (ok && si && StatI_cont(si)) {
            HeldStat stat = HeldStat::next(si, prog);
            if (!stat) {
                ok = false;
                break;
            }
            FormWriter line(fs);
            line.i32(stat->start);
            Stat_wrtForm(stat.get(), line);
            ok = line.finish();
        }
        StatI_del(si);
    }
    if (!ok) return 0;
    FormWriter end(fs);
    end.i32(prog->hasPrag);
    end.f64(prog->seqTime);
    end.f64(prog->gain);
    return end.finish() ? 1 : 0;
}

namespace {

int readProg(Prog* prog, FS* fs) {
    FormReader r(fs);
    std::int32_t stamp = r.i32();
    if (!r.good()) return 0;
    if (stamp != ProgClass) {
        Flow_internal(unitProg, "isA == ProgClass");
        return 0;
    }
    prog->nvg = r.i32();
    prog->nvg2 = r.i32();
    if (!r.good()) return 0;
    Arr* gnames = Arr_rd(fs, gnameRd, gnameDel);
    if (!gnames) return 0;
    prog->gnames.reset(gnames);
    for (Vec Prog::*set : globalSets) r.vec(prog->*set);
    std::int32_t length = r.i32();
    if (!r.good()) return 0;
    if (length != dtypeTableLength) {
        Flow_internal(unitProg, "len == __lastDtype - __firstDtype - 1");
        return 0;
    }
    for (std::int32_t& entry : Dtype_lengths()) entry = r.i32();

    if (prog->mods->len != 0) {
        Flow_internal(unitProg, "prog->mods->len == 0");
        return 0;
    }
    std::int32_t count = r.i32();
    if (!r.good()) return 0;
    if (count < 0) {
        Err_prn(ErrReadFile, fs->path.c_str());
        return 0;
    }
    // Every module exists before any body is read: instructions name the
    // modules they call by number.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t num = r.i32();
        if (!r.good()) return 0;
        Mod* mod = Mod_new(num);
        ModLst_app(prog->mods.get(), mod);
        readingOf(prog).mods.emplace(num, mod);
    }
    bool ok = true;
    Lst_each(prog->mods.get(), [&](Obj* m) { ok = ok && Mod_rdInto(static_cast<Mod*>(m), fs); });
    if (!ok) return 0;
    Lst_each(prog->mods.get(), [&](Obj* m) {
        auto* mod = static_cast<Mod*>(m);
        std::int32_t calls = r.i32();
        if (calls < 0) {
            Err_prn(ErrReadFile, fs->path.c_str());
            r.fail();
        }
        for (std::int32_t i = 0; r.good() && i < calls; ++i) {
            Mod* callee = Prog_readingMod(r.i32());
            if (!r.good()) break;
            if (!callee) {
                Flow_internal(unitProg, "mod != NULL");
                r.fail();
                break;
            }
            if (!ModLst_hasMem(mod->calls.get(), callee)) Lst_app(mod->calls.get(), callee);
        }
    });
    if (!r.good()) return 0;
    Lst_each(prog->mods.get(), [&](Obj* m) {
        auto* mod = static_cast<Mod*>(m);
        Gname* g = GnameArr_e(prog->gnames.get(), mod->num);
        if (!g) {
            Flow_internal(unitProg, "gname != NULL");
            ok = false;
            return;
        }
        g->mod = mod;
    });
    if (!ok) return 0;
    // A COMMON block is one of the program's global names: the generator
    // sets its number in sets of names.
    Lst_each(prog->mods.get(), [&](Obj* m) {
        Lst_each<Com>(static_cast<Mod*>(m)->coms.get(), [&](Com* com) {
            const Arr* globals = prog->gnames.get();
            if (ok && (com->num < globals->low || com->num > globals->up || !GnameArr_e(globals, com->num))) {
                Err_prn(ErrReadFile, fs->path.c_str());
                ok = false;
            }
        });
    });
    if (!ok) return 0;
    std::int32_t mainNum = r.i32();
    std::int32_t lpfNum = r.i32();
    if (!r.good()) return 0;
    if (lpfNum != mainNum) {
        Flow_internal(unitProg, "lpfModNum == mainModNum");
        return 0;
    }
    prog->mainMod = mainNum < 0 ? nullptr : Prog_readingMod(mainNum);
    if (mainNum >= 0 && !prog->mainMod) {
        Flow_internal(unitProg, "mainMod != NULL");
        return 0;
    }
    prog->lpf = prog->mainMod;
    Prj* prj = Prj_rd(fs);
    if (!prj) return 0;
    prog->prj.reset(prj);

    prog->firstLine = r.i32();
    prog->lastLine = r.i32();
    std::int32_t stats = r.i32();
    if (!r.good()) return 0;
    // The statement table takes an entry for every line up to the last one,
    // and walks over it go from the first line to the last.
    const long lines = sourceMapLines();
    if (prog->firstLine < 0 || prog->firstLine > prog->lastLine || stats < 0 ||
        (lines >= 0 && prog->lastLine > lines)) {
        Err_prn(ErrReadFile, fs->path.c_str());
        return 0;
    }
    Prog_newStatTable(prog);
    std::unordered_map<Mod*, InsIndex> indexes;
    for (std::int32_t i = 0; i < stats; ++i) {
        std::int32_t line = r.i32();
        if (!r.good()) return 0;
        if (!(prog->firstLine <= line && line <= prog->lastLine)) {
            Flow_internal(unitProg, "prog->firstLine <= line && line <= prog->lastLine");
            return 0;
        }
        Mod* mod = Prog_modOfLine(prog, line);
        if (!mod) return 0;
        const InsIndex& index = insIndexOf(indexes, mod);
        auto found = index.find(static_cast<std::uint32_t>(line));
        Ins* ins = found == index.end() ? nullptr : found->second;
        HeldStat stat = HeldStat::made(prog, line, ins, mod);
        if (!stat) return 0;
        // The stored references belong to the saving process; the statement
        // takes this program's file, module and instruction of its line.
        int read = Stat_rd(stat.get(), fs, nullptr);
        stat->file = Prog_oriFile(prog, line);
        stat->mod = mod;
        stat->ins = ins;
        stat.changed();
        if (!read) return 0;
    }
    prog->hasPrag = r.i32();
    prog->seqTime = r.f64();
    prog->gain = r.f64();
    return r.good() ? 1 : 0;
}

}  // namespace

int Prog_rd(Prog* prog, FS* fs) {
    if (!Prog_check(prog) || !FS_check(fs)) return 0;
    // The deep readers (an instruction's called modules, the type lengths)
    // find the model's run as the one in use.
    RunScope use(Run_of(prog));
    ReadingContext& reading = readingOf(prog);
    reading.prog = prog;
    reading.mods.clear();
    int ok = readProg(prog, fs);
    reading.prog = nullptr;
    reading.mods.clear();
    return ok;
}

namespace {

// Writes `path` whole through the file layer's one writer: the body goes to
// memory, then os_replace_file puts it in a temporary beside the file
// (named as the driver knows the pipeline's), syncs it and renames it over
// the old model, so that a save cut short by a full disk, a failed sync or
// a kill leaves the old model whole and the next save free to succeed.
template <class F>
int writeReplacing(const std::string& path, F&& writeBody) {
    FS* fs = FS_openMemory(path.c_str());
    if (!FS_isOpen(fs)) {
        FS_close(&fs);
        return 0;
    }
    bool ok = writeBody(fs);
    std::string bytes;
    if (!FS_closeInto(&fs, bytes)) ok = false;
    if (!ok) return 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (os_replace_file(path, std::span(data, bytes.size()), os_default_file_mode()) != 0) {
        Err_prn(ErrSystem, path.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

int Prog_save(Prog* prog) {
    if (!Prog_check(prog)) return 0;
    RunScope use(Run_of(prog));
    if (!Env_check(Env_current())) return 0;
    const Env* env = Env_current();
    int saved = writeReplacing(databasePath(modelName()), [&](FS* fs) {
        Str* version = Str_new_s(Env_version);
        bool ok = Str_wrt(version, fs) && Env_wrt(env, fs) && Prog_wrt(prog, fs);
        Str_del(version);
        return ok;
    });
    if (!saved || !Env_isSwt(EnvSwt_draft)) return saved;
    return writeReplacing(databasePath(maxGainFileName), [&](FS* fs) {
        FormWriter w(fs);
        w.f64(prog->gain);
        return w.finish();
    });
}

namespace {

// The version line, read without trusting the file: the text when the
// stored string holds at most 34 characters, an empty text for a longer
// one, and nothing when the file is too short or no string starts it.
bool readVersion(FS* fs, std::string& text, bool& tooLong) {
    std::uint8_t head[12];
    text.clear();
    tooLong = false;
    if (!FS_read(fs, head, sizeof head)) return false;
    ByteReader in(head);
    std::int32_t stamp = in.i32();
    std::int32_t capacity = in.i32();
    std::int32_t length = in.i32();
    if (stamp != StrClass || length < 0 || capacity < length) return false;
    if (length > 34) {
        tooLong = true;
        return true;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0 && !FS_read(fs, bytes.data(), bytes.size())) return false;
    text = bytes;
    return true;
}

}  // namespace

int Prog_load(Prog* prog) {
    if (!Prog_check(prog)) return 0;
    RunScope use(Run_of(prog));
    Env* env = Env_current();
    if (!Env_check(env)) return 0;
    Mes_progress(prog, MesProgress_readingDatabase);
    std::string path = databasePath(modelName());
    int ignoring = Err_ignore;
    Err_ignore = 1;
    FS* fs = FS_open(path.c_str(), "r");
    Err_ignore = ignoring;
    if (!FS_isOpen(fs)) {
        FS_close(&fs);
        Err_prn(1);
        return 0;
    }
    std::string version;
    bool tooLong = false;
    Err_ignore = 1;
    bool read = readVersion(fs, version, tooLong);
    Err_ignore = ignoring;
    if (!read || tooLong || version != Env_version) {
        FS_close(&fs);
        std::string detail;
        if (read && !tooLong)
            detail = "Database is of '" + version + "', but ZARN - '" + Env_version + "'.";
        Err_prn(AppErr_illegalDatabase, detail.c_str());
        return 0;
    }
    Env* stored = Env_rd(fs);
    if (!stored) {
        FS_close(&fs);
        return 0;
    }
    if (Vec_bit(&stored->swt, EnvSwt_draft) != Vec_bit(&env->swt, EnvSwt_draft)) {
        Env_del(stored);
        FS_close(&fs);
        Flow_internal(unitProg, "");
        return 0;
    }
    env->fgc = stored->fgc;
    env->TICKS_PER_SECOND = stored->TICKS_PER_SECOND;
    NetDifLst_clean(env->NetDif.get());
    Lst_each(stored->NetDif.get(),
            [&](const Obj* row) { NetDifLst_app(env->NetDif.get(), NetDif_new_netDif(static_cast<const NetDif*>(row))); });
    Env_del(stored);
    int ok = Prog_rd(prog, fs);
    if (!FS_close(&fs) || !ok) return 0;

    FS* gainFile = FS_open(databasePath(maxGainFileName).c_str(), "r");
    if (!FS_isOpen(gainFile)) {
        FS_close(&gainFile);
        return 0;
    }
    FormReader r(gainFile);
    double maxGain = r.f64();
    bool gainRead = r.good();
    FS_close(&gainFile);
    if (!gainRead) return 0;
    prog->maxGain = maxGain;
    return 1;
}

}  // namespace zarn
