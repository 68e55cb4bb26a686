// The statement table: one entry per line of 0.src, the Stats pinned while
// they are used, and, with -swap, the swap file that keeps the table under
// its memory budget.
//
// Invariants of an entry (Stup):
// - flags 0: no statement starts on the line.
// - inited: a statement starts on the line; it is in memory (inMem, `stat`
//   set, listed in memStats) or in the swap file at `pos` (> 0), never both
//   absent. Once inited, a line stays inited.
// - changed: the Stat in memory differs from its copy in the swap file, or
//   has none; a swap-out writes it, else it is dropped without a write.
// - busy: the holders that got it and have not released it; a pinned Stat
//   is never swapped out.
// While a Stat is swapped out, the addresses of its File, Mod and Ins stay
// in Prog::swappedRefs by line; its stored form holds only their numbers,
// which the read-back checks against them.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>

#include <unistd.h>

#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "formats/syntax/joined_source.h"
#include "zivid/endian.h"
#include "zivid/temporary_names.h"

namespace zarn {

namespace {

// The memory budget of a run's statement tables.
struct MemoryBudget : RunPart {
    // Each run starts from the Env default and keeps its own figure, so a limit set for one run
    // leaves the others alone.
    std::uint32_t bytes = Env_memLimit();
};

// Both tests are needed: firstLine and lastLine may be set before the table exists, and then the
// size test turns the line down.
bool lineInProgram(const Prog* prog, std::int32_t line) {
    return prog->firstLine <= line && line <= prog->lastLine &&
           static_cast<std::size_t>(line) < prog->stups.size();
}

// `reason` is the text reported for a line outside the table, so each caller names its own
// condition; the result is then null.
Stup* entryOf(Prog* prog, std::int32_t line, const char* reason) {
    if (!lineInProgram(prog, line)) {
        Flow_internal(unitProg, reason);
        return nullptr;
    }
    return &prog->stups[static_cast<std::size_t>(line)];
}

// A '/' is added only where the directory lacks one: "db" and "db/" both give "db/0.ds". Without a
// directory the bare name is returned, relative to the working directory.
std::string inDatabase(const Prog*, const char* name) {
    const Env* env = Env_current();
    std::string path = env ? Str_s(&env->tmpDir) : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

// This only stores the number for the run in use. Nothing is swapped out here; the next
// Prog_swapOut of a model of that run measures against it.
void Prog_setMemLimit(std::uint32_t bytes) { Run_current(unitProg).part<MemoryBudget>().bytes = bytes; }

void Prog_newStatTable(Prog* prog) {
    if (!Prog_check(prog)) return;
    if (prog->lastLine < 0) {
        Flow_internal(unitProg, "prog->lastLine >= 0");
        return;
    }
    // One entry more than lastLine lets a line number index the table directly: lastLine 10 gives
    // entries 0 to 10. All entries start with flags 0, so no line has a statement yet.
    prog->stups.assign(static_cast<std::size_t>(prog->lastLine) + 1, Stup{});
}

// A table not yet made answers 0 quietly, while a line outside an existing table is reported as an
// internal error. The answer says nothing about whether the Stat is in memory.
int Prog_hasStat(const Prog* prog, std::int32_t line) {
    if (!Prog_check(prog) || prog->stups.empty()) return 0;
    if (!lineInProgram(prog, line)) {
        Flow_internal(unitProg, "prog->firstLine <= line && line <= prog->lastLine");
        return 0;
    }
    return Stup_isSet(&prog->stups[static_cast<std::size_t>(line)], StupState_inited);
}

// Returns the statement pinned, whether it was made here or was there before; in the latter case
// `ins` and `mod` are ignored. The caller owes one release either way.
Stat* Prog_newStat(Prog* prog, std::int32_t line, Ins* ins, Mod* mod) {
    if (!Prog_check(prog)) return nullptr;
    if (prog->stups.empty() || !lineInProgram(prog, line)) {
        Flow_internal(unitProg, "prog->stups != NULL && prog->firstLine <= line && line <= prog->lastLine");
        return nullptr;
    }
    if (Stup_isSet(&prog->stups[static_cast<std::size_t>(line)], StupState_inited)) return Prog_getStat(prog, line);
    // Room is made before the new Stat joins memStats, so this pass can neither count it nor drop
    // it.
    Prog_swapOut(prog);
    File* file = Prog_oriFile(prog, line);
    Stat* stat = Stat_new(line, line);
    if (!stat) return nullptr;
    stat->file = file;
    stat->mod = mod;
    stat->ins = ins;
    Stup& stup = prog->stups[static_cast<std::size_t>(line)];
    stup.stat = stat;
    stup.busy += 1;
    // A new Stat has no copy in the swap file, so it starts as changed; otherwise the first
    // swap-out would drop it without writing it.
    stup.flags |= StupState_inited | StupState_changed | StupState_inMem;
    prog->memStats.push_back(stat);
    return stat;
}

// Pins the Stat of a line that must already have a statement, reading it back from the swap file
// when it is out of memory. Each successful call adds one pin, so two calls for a line need two
// releases.
Stat* Prog_getStat(Prog* prog, std::int32_t line) {
    if (!Prog_check(prog)) return nullptr;
    Stup* stup = entryOf(prog, line, "prog->firstLine <= line && line <= prog->lastLine");
    if (!stup) return nullptr;
    if (!Stup_isSet(stup, StupState_inited)) {
        Flow_internal(unitProg, "Stup_isSet(stup, StupState_inited)");
        return nullptr;
    }
    if (!Stup_isSet(stup, StupState_inMem)) {
        // Swapping out comes first, both to make room and because it may move the file position;
        // the seek to this Stat's copy must follow it.
        Prog_swapOut(prog);
        Prog_openSwap(prog);
        stup = &prog->stups[static_cast<std::size_t>(line)];
        if (!(stup->stat == nullptr && stup->pos != 0)) {
            Flow_internal(unitProg, "stup->stat == NULL && stup->pos != 0");
            return nullptr;
        }
        long at = static_cast<long>(stup->pos);
        if (!FS_setpos(prog->swap.get(), &at)) return nullptr;
        Stat* stat = Stat_new(line, line);
        StatRefs refs;
        if (!stat || !Stat_rd(stat, prog->swap.get(), &refs)) {
            Stat_del(stat);
            return nullptr;
        }
        // The stored form yields only numbers, so the File, Mod and Ins addresses come from the
        // entry that the swap-out left under this line.
        auto kept = prog->swappedRefs.find(line);
        if (kept == prog->swappedRefs.end()) {
            Stat_del(stat);
            Flow_internal(unitProg, "kept != NULL");
            return nullptr;
        }
        stat->file = kept->second.file;
        stat->mod = kept->second.mod;
        stat->ins = kept->second.ins;
        // The addresses live in the Stat again, and the next swap-out records them afresh, so the
        // map only covers lines that are swapped out.
        prog->swappedRefs.erase(kept);
        // The numbers are recomputed from the restored addresses and compared with those just
        // read, which catches a copy that belongs to another statement.
        StatRefs now = Stat_refsOf(stat);
        if (now.file != refs.file || now.mod != refs.mod || now.ins != refs.ins) {
            Stat_del(stat);
            Flow_internal(unitProg, "the swapped statement's references are its own");
            return nullptr;
        }
        stup->stat = stat;
        // The changed flag stays clear after a read-back: until Prog_chgStat is called, the Stat
        // equals its copy and can be dropped without a write.
        stup->flags |= StupState_inMem;
        prog->memStats.push_back(stat);
    }
    stup->busy += 1;
    return stup->stat;
}

// Null is accepted, so a caller can pass on the result of a failed access. The release only lowers
// the pin count; the Stat stays in memory until a later Prog_swapOut picks it.
void Prog_releaseStat(Prog* prog, Stat* stat) {
    if (!stat) return;
    if (!Prog_check(prog) || !Stat_check(stat)) return;
    if (!lineInProgram(prog, stat->start)) {
        Flow_internal(unitProg, "prog->firstLine <= stat->start && stat->start <= prog->lastLine");
        return;
    }
    Stup& stup = prog->stups[static_cast<std::size_t>(stat->start)];
    if (!(stup.stat != nullptr && Stup_isSet(&stup, StupState_inMem))) {
        Flow_internal(unitProg, "stup != NULL && stup->stat != NULL && Stup_isSet(stup, StupState_inMem)");
        return;
    }
    if (stup.busy > 0) stup.busy -= 1;
}

// To be called while the Stat is still pinned. An edit to a Stat that was read back and never
// marked is lost when it is swapped out, since an unmarked Stat is not written.
void Prog_chgStat(Prog* prog, Stat* stat) {
    if (!Prog_check(prog) || !Stat_check(stat)) return;
    Stup* stup = entryOf(prog, stat->start, "prog->firstLine <= stat->start && stat->start <= prog->lastLine");
    if (stup) stup->flags |= StupState_changed;
}

// The start of an Ins is used as its line number in the table, so that line must have a statement.
Stat* Prog_insStat(Prog* prog, const Ins* ins) {
    if (!Ins_check(ins)) return nullptr;
    return Prog_getStat(prog, static_cast<std::int32_t>(ins->start));
}

// Asking Prog_hasStat first makes a line without a statement an empty holder rather than an
// internal error from Prog_getStat.
HeldStat::HeldStat(Prog* prog, std::int32_t line)
    : prog_(prog), stat_(Prog_hasStat(prog, line) ? Prog_getStat(prog, line) : nullptr) {}

// There is no such question here: an Ins whose start line has no statement is reported, and the
// holder stays empty.
HeldStat::HeldStat(Prog* prog, const Ins* ins) : prog_(prog), stat_(Prog_insStat(prog, ins)) {}

HeldStat HeldStat::made(Prog* prog, std::int32_t line, Ins* ins, Mod* mod) {
    // Prog_newStat has already pinned the Stat; the private constructor takes over that pin
    // without adding another.
    return HeldStat(prog, Prog_newStat(prog, line, ins, mod));
}

HeldStat HeldStat::next(StatI* si, Prog* prog) { return HeldStat(prog, StatI_tnext(si, prog)); }

HeldStat::~HeldStat() {
    if (stat_) Prog_releaseStat(prog_, stat_);
}

// The source is emptied, so its destructor does not release the same pin a second time.
HeldStat::HeldStat(HeldStat&& other) noexcept : prog_(other.prog_), stat_(std::exchange(other.stat_, nullptr)) {}

HeldStat& HeldStat::operator=(HeldStat&& other) noexcept {
    // Without this test a self-move would release the pin and still go on holding the Stat.
    if (this != &other) {
        if (stat_) Prog_releaseStat(prog_, stat_);
        prog_ = other.prog_;
        stat_ = std::exchange(other.stat_, nullptr);
    }
    return *this;
}

void HeldStat::changed() const {
    if (stat_) Prog_chgStat(prog_, stat_);
}

std::string Prog_swapName(const Prog* prog) {
    // The swap file is private to its model: named by the process and the
    // model, so neither two programs nor two models of one process on one
    // database write into each other's.
    char unique[64];
    // Process number in decimal, an x, then the model's address in hexadecimal: process 4242 and
    // address 0x7f10 give "4242x7f10".
    std::snprintf(unique, sizeof unique, "%ldx%" PRIxPTR, static_cast<long>(getpid()),
                  reinterpret_cast<std::uintptr_t>(prog));
    return Tmp_name("$$cflow$$.swap", unique);
}

// Does nothing once the file is open. After a failed open `swap` stays null, so the next call
// tries again.
void Prog_openSwap(Prog* prog) {
    if (!Prog_check(prog) || prog->swap) return;
    prog->swapPath = inDatabase(prog, Prog_swapName(prog).c_str());
    // This mode creates or empties the file and allows both reading and writing, which swapping
    // out and reading back through one stream needs.
    FS* fs = FS_open(prog->swapPath.c_str(), "w+b");
    if (!FS_isOpen(fs)) {
        FS_close(&fs);
        return;
    }
    prog->swap.reset(fs);
    // A filler, so that no Stat is ever stored at offset 0, which means
    // "never written".
    ByteWriter filler;
    filler.u32(0x5a415250);
    FS_write(fs, filler.data().data(), filler.size());
}

std::uint32_t Prog_maxStatsInMem(const Prog* prog) {
    // The budget is read from the run the model belongs to, not the one in use. With 3276800 bytes
    // and an average storage of 400, the divisor is 4800 and the limit 682 Stats.
    return Run_of(prog).part<MemoryBudget>().bytes / (12u * Stat_avgStorage(nullptr));
}

std::int32_t Prog_maxModLines(const Prog* prog) {
    if (!Prog_check(prog)) return 0;
    std::int32_t widest = 0;
    Lst_each<const Mod>(prog->mods.get(),
                        [&](const Mod* mod) { widest = std::max(widest, mod->lastLine - mod->firstLine); });
    return widest;
}

namespace {

// Writes the Stat's form to the swap file: over its old copy when the form
// kept its length, else at the end.
bool writeOut(Prog* prog, Stup& stup, Stat* stat) {
    Prog_openSwap(prog);
    FS* swap = prog->swap.get();
    if (!swap) return false;
    Stat_avgStorage(stat);
    std::uint64_t length = Stat_formSize(stat);
    // The old place is reused only for an equal length, so a longer form cannot run into the next
    // one. A 120-byte form at offset 4 that grows to 132 goes to the end and `pos` follows it; the
    // old bytes are left unused. The `pos` test keeps a Stat never written away from the filler.
    if (!(length == static_cast<std::uint64_t>(stat->storage) && stup.pos > 0)) {
        stat->storage = static_cast<std::int32_t>(length);
        if (!FS_seek(swap, 0, SEEK_END)) return false;
        long end = 0;
        if (!FS_getpos(swap, &end)) return false;
        stup.pos = end;
    } else {
        long at = static_cast<long>(stup.pos);
        if (!FS_setpos(swap, &at)) return false;
    }
    return Stat_wrt(stat, swap) != 0;
}

}  // namespace

// Without the swap switch this returns at once and the Stats stay in memory. It may delete any
// unpinned Stat, so a pointer kept without a pin must not be used after a call that can get here.
void Prog_swapOut(Prog* prog) {
    if (!Prog_check(prog) || !Env_isSwt(EnvSwt_swap)) return;
    std::uint32_t held = static_cast<std::uint32_t>(prog->memStats.size());
    std::uint32_t limit = Prog_maxStatsInMem(prog);
    if (held < limit) return;
    std::uint32_t n = static_cast<std::uint32_t>(std::max(Prog_maxModLines(prog), 0));
    // One pass frees a batch, so the next calls return at the limit test. With limit 100: 100 held
    // and a widest module of 40 drops 40; 500 held drops 400, back to the limit; 100 held and a
    // widest module of 300 drops 50. The subtraction cannot wrap, as `held` is at least `limit`
    // here.
    if (held < n) n = held / 2;
    else if (held - limit > n) n = held - limit;
    if (n == 0) return;
    // First in, first out among the unpinned; the pinned keep their order.
    std::deque<Stat*> kept;
    std::uint32_t dropped = 0;
    for (Stat* stat : prog->memStats) {
        // Once the batch is full, the loop only carries the remaining Stats over to `kept`.
        if (dropped == n) {
            kept.push_back(stat);
            continue;
        }
        Stup& stup = prog->stups[static_cast<std::size_t>(stat->start)];
        if (stup.busy != 0) {
            kept.push_back(stat);
            continue;
        }
        if (!(stup.stat == stat && Stup_isSet(&stup, StupState_inMem))) {
            Flow_internal(unitProg, "stup->stat != NULL && stup->busy == 0 && Stup_isSet(stup, StupState_inMem)");
            return;
        }
        if (Stup_isSet(&stup, StupState_changed)) {
            stup.flags &= ~StupState_changed;
            if (!writeOut(prog, stup, stat)) return;
        }
        stup.flags &= ~StupState_inMem;
        // The addresses must be saved before Stat_del, because Prog_getStat cannot restore the
        // Stat without them.
        prog->swappedRefs[stat->start] = {stat->file, stat->mod, stat->ins};
        stup.stat = nullptr;
        Stat_del(stat);
        ++dropped;
    }
    // Too few Stats were unpinned to fill the batch. The list is still replaced before the report,
    // since the old one names Stats already deleted.
    if (dropped < n) {
        prog->memStats = std::move(kept);
        Flow_internal(unitProg, "every statement in memory is pinned");
        return;
    }
    prog->memStats = std::move(kept);
}

// --- Lines to modules and files -----------------------------------------------

Mod* Prog_findModOfLine(const Prog* prog, std::int32_t line) {
    if (!Prog_check(prog)) return nullptr;
    // Both ends of a module's range belong to it, and the first match in list order wins.
    Mod* found = Lst_find<Mod>(prog->mods.get(), [&](const Mod* mod) { return mod->firstLine <= line && line <= mod->lastLine; });
    if (!found) Flow_internal(unitProg, "ret != NULL");
    return found;
}

Mod* Prog_modOfLine(Prog* prog, std::int32_t line) {
    if (!Prog_check(prog)) return nullptr;
    Mod* last = prog->lastModOfLine;
    // Neighbouring lines mostly share a module, so the last answer is tried before the list is
    // searched. A failed search leaves null here, and the next call searches again.
    if (last && last->firstLine <= line && line <= last->lastLine) return last;
    prog->lastModOfLine = Prog_findModOfLine(prog, line);
    return prog->lastModOfLine;
}

void Prog_oriPos(Prog* prog, std::int32_t line, File** file, std::int32_t* oriLine) {
    if (!Prog_check(prog)) return;
    if (!(file && oriLine)) {
        Flow_internal(unitProg, "oriFilePtr != NULL && oriLinePtr != NULL");
        return;
    }
    *file = nullptr;
    *oriLine = 0;
    // The file is opened at the first request and kept for later ones. If it cannot be opened, the
    // results stay null and 0, and the next call tries again.
    if (!prog->dsFile) {
        FS* fs = FS_open(inDatabase(prog, "0.ds").c_str(), "r");
        if (!FS_isOpen(fs)) {
            FS_close(&fs);
            return;
        }
        prog->dsFile.reset(fs);
    }
    long at = sourceLineRecordOffset(line);
    std::uint8_t bytes[kSourceLineRecordSize];
    // Statements are mostly made in line order: a read that follows the last
    // one keeps the stream's buffer.
    if (at != prog->dsNext && !FS_setpos(prog->dsFile.get(), &at)) return;
    // The position counts as unknown until the read succeeds, so a failed read makes the next call
    // seek.
    prog->dsNext = -1;
    if (!FS_read(prog->dsFile.get(), bytes, sizeof bytes)) return;
    prog->dsNext = at + static_cast<long>(kSourceLineRecordSize);
    ByteReader in(bytes);
    SourceLineRecord record;
    if (!decodeSourceLineRecord(in, record)) return;
    *oriLine = record.line;
    *file = Prog_file(prog, record.file);
}

File* Prog_oriFile(Prog* prog, std::int32_t line) {
    File* file = nullptr;
    std::int32_t oriLine = 0;
    Prog_oriPos(prog, line, &file, &oriLine);
    return file;
}

// A line with a statement answers from its Stat, which may read it back from the swap file; other
// lines answer from their record in 0.ds, with 0 when that cannot be read.
std::int32_t Prog_oriLine(Prog* prog, std::int32_t line) {
    if (Prog_hasStat(prog, line)) {
        Stat* stat = Prog_getStat(prog, line);
        // The value is copied out before the release, since an unpinned Stat may be deleted by the
        // next swap-out.
        std::int32_t oriStart = stat ? stat->oriStart : 0;
        Prog_releaseStat(prog, stat);
        return oriStart;
    }
    File* file = nullptr;
    std::int32_t oriLine = 0;
    Prog_oriPos(prog, line, &file, &oriLine);
    return oriLine;
}

File* Prog_fileOfLine(Prog* prog, std::int32_t line) {
    if (Prog_hasStat(prog, line)) {
        Stat* stat = Prog_getStat(prog, line);
        // The File belongs to the project, not to the Stat, so the pointer may outlive the pin.
        File* file = stat ? stat->file : nullptr;
        Prog_releaseStat(prog, stat);
        return file;
    }
    return Prog_oriFile(prog, line);
}

// --- The statement iterator -------------------------------------------------

int StatI_check(const Obj* record) { return Flow_checkStamp(record, StatIClass, unitProg); }

StatI* StatI_new(std::int32_t start, std::int32_t end, const Prog* prog) {
    if (!Prog_check(prog)) return nullptr;
    // An empty range passes: start 5 and end 4 gives an iterator that is exhausted from the start.
    if (!(prog->firstLine <= start && end <= prog->lastLine)) {
        Flow_internal(unitProg, "prog->firstLine <= start && end <= prog->lastLine");
        return nullptr;
    }
    StatI* si = newRecord<StatI>();
    if (!si) return nullptr;
    si->start = start;
    si->end = end;
    StatI_restart(si, prog);
    return si;
}

StatI* StatI_new_prog(const Prog* prog) {
    if (!Prog_check(prog)) return nullptr;
    return StatI_new(prog->firstLine, prog->lastLine, prog);
}

StatI* StatI_new_mod(const Mod* mod, const Prog* prog) {
    if (!Mod_check(mod)) return nullptr;
    return StatI_new(mod->firstLine, mod->lastLine, prog);
}

void StatI_del(StatI* si) {
    if (si && StatI_check(si)) delete si;
}

int StatI_cont(const StatI* si) { return StatI_check(si) && si->cur <= si->end; }

namespace {

// Unlike Prog_hasStat this reports nothing, which suits a scan over lines without statements. With
// no table it is false for every line.
bool holdsStatement(const Prog* prog, std::int32_t line) {
    return static_cast<std::size_t>(line) < prog->stups.size() &&
           Stup_isSet(&prog->stups[static_cast<std::size_t>(line)], StupState_inited);
}

}  // namespace

void StatI_next(StatI* si, const Prog* prog) {
    if (!StatI_check(si)) return;
    // The step comes before the test, so the iterator always leaves the current line. In the range
    // 1 to 9 with statements on 3 and 7, it goes from 3 to 7 and then to 10, past the end. Only
    // flags are read, so skipping loads no Stat.
    do {
        ++si->cur;
    } while (si->cur <= si->end && !holdsStatement(prog, si->cur));
}

void StatI_restart(StatI* si, const Prog* prog) {
    if (!StatI_check(si)) return;
    si->cur = si->start;
    // The first line may have no statement, so the iterator moves on to one at once; StatI_cont
    // can then decide by comparing `cur` with `end`.
    if (si->cur <= si->end && !holdsStatement(prog, si->cur)) StatI_next(si, prog);
}

Stat* StatI_tnext(StatI* si, Prog* prog) {
    if (!StatI_check(si)) return nullptr;
    if (!(si->cur <= si->end && holdsStatement(prog, si->cur))) {
        Flow_internal(unitProg, "StatI_cont(si) && Prog_hasStat(prog, si->cur)");
        return nullptr;
    }
    Stat* stat = Prog_getStat(prog, si->cur);
    // The iterator moves on before the caller sees the Stat, so `cur` already names the following
    // statement. The pin is separate from the iterator and lasts until the caller releases it.
    StatI_next(si, prog);
    return stat;
}

}  // namespace zarn
