// The pragma copies of the sources. The copy walks each module's statements
// in their order and only adds comment lines between them, so a copy is the
// user's file line for line (comments between units, blank lines and the
// sequence field of columns 73-80 included) plus the patterns: nothing is
// moved, and removing the patterns gives the user's file back.
#include "gen/pragma/pragma_copy.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/berror.h"
#include "base/str.h"
#include "base/vec.h"
#include "flow/load/db_files.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/output/out.h"
#include "flow/prog/count_reach.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/progress.h"
#include "flow/support/unit.h"
#include "formats/parallel/prag_text_record.h"
#include "formats/syntax/mod_line_record.h"
#include "gen/frame/reader.h"
#include "gen/names/model.h"
#include "stage/msg.h"

namespace zarn {

namespace {

inline constexpr const char* unitPrag = "source/prag";

// The comment lines to write before or after a statement of the module
// being copied, keyed by 0.src line. Lines "after" of a deeper level come
// first, so the PAREND of an inner level precedes that of an outer one
// ending on the same statement.
struct Marks {
    std::map<std::int32_t, std::vector<std::function<void()>>> before;
    std::map<std::int32_t, std::vector<std::pair<int, std::function<void()>>>> after;
    // The levels the scheduler kept sequential for want of loop counts the
    // program does not state, with the texts of those loops.
    const std::map<const Lev*, std::vector<std::string>>* unstated = nullptr;
};

bool frame() { return Env_isSwt(EnvSwt_pioFrame) != 0; }
bool extended() { return Env_isNotSwt(EnvSwt_pioNotExtended) != 0; }

void frameTop() {
    if (frame()) Comment_put(nullptr, CommentType_top, 0, ' ', 0);
}
void frameBottom() {
    if (frame()) Comment_put(nullptr, CommentType_bottom, 0, ' ', 0);
}
// A pattern: what the user switches on by changing its "C ZARN" into
// "C$ZARN". A pattern too long for one line goes on in further comment
// lines, each line that goes on ending with a backslash, the pragma reader's
// continuation mark: only the first line carries "C ZARN", so switching that
// one on takes the whole pattern. Left alone, the lines stay comments, which
// a later copy knows for the generator's own by the same mark.
void pattern(const std::string& text) { Comment_put(text.c_str(), CommentType_text, 1, '\\', 1); }
// An information line, tagged, which a later copy leaves out.
void information(const std::string& text) { Comment_put(text.c_str(), CommentType_text, 1, ' ', 0); }

std::string format(const char* fmt, long a, const char* s) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, a);
    return std::string(buffer) + s;
}

// "**** Line %ld in file %s" for a statement.
void lineComment(Prog* prog, const Stat* stat) {
    if (!stat->file) {
        Flow_internal(unitPrag, "file != NULL");
        return;
    }
    information(format("**** Line %ld in file ", static_cast<long>(Prog_oriLine(prog, stat->start)),
                       Str_s(&stat->file->name)));
}

// The analysis' notes of a construct, each finding with the message the
// analysis printed for it: the copy is a text the user reads and keeps, so
// the notes' code marks are decoded, never copied.
void explanation(const std::string& comm) {
    if (Env_isSwt(EnvSwt_cb) && !comm.empty())
        Comment_put(Msg_notesText(comm).c_str(), CommentType_text, 1, '\\', 0);
}

std::uint32_t count(const Lst* lst) { return lst ? lst->len : 0; }

// The last 0.src line an instruction covers: its loop's end, else its
// statement.
std::int32_t lastLineOf(Prog* prog, const Ins* ins) {
    HeldStat stat(prog, ins);
    if (!stat) return static_cast<std::int32_t>(ins->start);
    return stat->dol ? stat->dol->end : stat->start;
}

// Whether the instructions of a level follow one another with nothing but
// comments and pragma lines between them: only then can one PARBEGIN ...
// PAREND pair hold them without taking in a statement of another level.
bool isContiguous(Prog* prog, const Lev* lev) {
    std::int32_t previousEnd = -1;
    bool contiguous = true;
    Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) {
        auto start = static_cast<std::int32_t>(ins->start);
        if (previousEnd >= 0)
            for (std::int32_t line = previousEnd + 1; line < start && contiguous; ++line) {
                if (!Prog_hasStat(prog, line)) continue;
                HeldStat between(prog, line);
                if (between && Stat_gst(between.get())->code != static_cast<std::int32_t>(ModLineKind::pragma))
                    contiguous = false;
            }
        previousEnd = std::max(previousEnd, lastLineOf(prog, ins));
    });
    return contiguous;
}

// "    %2d) start %-5d - end %-5d" for each instruction, one a line.
std::string instructionList(Prog* prog, const Lev* lev) {
    std::string list;
    int entry = 0;
    Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) {
        long start = static_cast<long>(ins->start);
        long end = start;
        HeldStat stat(prog, ins);
        if (stat) {
            start = Prog_oriLine(prog, stat->start);
            end = start + ((stat->dol ? stat->dol->end : stat->end) - stat->start);
        }
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%s    %2d) start %-5ld - end %-5ld", entry ? "\n" : "", entry + 1, start,
                      end);
        ++entry;
        list += buffer;
    });
    return list;
}

// After the DO statement of a loop whose count the program does not state
// and a level kept sequential rests on (and after the loop's own pattern,
// which a PARDO must follow at once): what is wanted, and a DO pattern for
// the count alone, which switched on changes nothing else. "?" is no count:
// a pattern switched on unchanged is refused with the front end's message
// on the REPEATED field, never taken as a count.
// `levelRests`: a level the scheduler would run in parallel rests on the
// count; otherwise the guessed count carries much of the estimated time.
void markWantedCount(std::int32_t line, int depth, bool levelRests, Marks& marks) {
    marks.after[line].emplace_back(depth, [levelRests] {
        frameTop();
        if (levelRests) {
            information("**** ZARN does not know how often this loop runs, and a level it");
            information("**** would run in parallel rests on the count: put the count in");
        } else {
            information("**** ZARN does not know how often this loop runs, and its guess");
            information("**** carries much of the estimated time: put the count in");
        }
        information("**** REPEATED(?) below and change its \"C ZARN\" to \"C$ZARN\"");
        pattern("ZARN DO REPEATED(?)");
        frameBottom();
    });
}

void markIns(Prog* prog, Ins* ins, int depth, Marks& marks) {
    HeldStat stat(prog, ins);
    if (!stat) return;
    const Gst* gst = Stat_gst(stat.get());
    const bool flagged = LB_isFlag(ins->lb.get(), LBFlag_wrtPrag) != 0;
    const int wtype = Ins_wtype(ins);
    const std::int32_t line = stat->start;
    if (flagged && Str_len(&gst->prag->text) > 0 && (extended() || wtype == InsWType_block)) {
        std::string text = std::string("ZARN DATA ") + Str_s(&gst->prag->text);
        std::string comm = Str_s(&gst->prag->comm);
        marks.before[line].push_back([prog, line, wtype, text, comm] {
            HeldStat held(prog, line);
            frameTop();
            if (wtype == InsWType_block) information("**** ZARN assigns the statement to be executed by worker");
            if (held) lineComment(prog, held.get());
            pattern(text);
            explanation(comm);
            frameBottom();
        });
    }
    const bool loopPattern = flagged && Str_len(&gst->pragl->text) > 0 && (extended() || wtype == InsWType_loopWrk);
    const bool levelRests = LB_isFlag(ins->lb.get(), LBFlag_countUnstated) != 0;
    const bool countWanted = levelRests || LB_isFlag(ins->lb.get(), LBFlag_countCarriesEstimate) != 0;
    if (loopPattern) {
        std::string loopText = Str_s(&gst->pragl->text);
        // The estimate the analysis put in the pattern is what the schedule
        // did not trust: the count goes into the DO pattern that follows
        // (a second count for the loop would be refused as a double).
        if (countWanted) loopText = std::regex_replace(loopText, std::regex(R"(REPEATED\(\d*\) *)"), "");
        std::string text = std::string("ZARN ") + (Ins_type(ins) == InsType_parDo ? "PARDO " : "SEQDO ") + loopText;
        std::string parts = Stat_partsText(stat.get());
        std::string comm = Str_s(&gst->pragl->comm);
        marks.after[line].emplace_back(depth, [prog, line, wtype, text, parts, comm] {
            HeldStat held(prog, line);
            frameTop();
            if (held) lineComment(prog, held.get());
            if (wtype == InsWType_loopWrk) {
                information("**** ZARN assigns the statement to be executed by worker");
                information("**** ZARN splits the PARDO statement onto " + parts + " parts");
            }
            pattern(text);
            explanation(comm);
            frameBottom();
        });
    }
    if (countWanted) markWantedCount(line, depth, levelRests, marks);
}

void markLevels(Prog* prog, const Lst* levs, int depth, Marks& marks);

void markLevel(Prog* prog, Lev* lev, int depth, Marks& marks) {
    const bool flagged = LB_isFlag(lev->lb.get(), LBFlag_wrtPrag) != 0;
    // Without e the patterns describe only what runs on workers: a level
    // that keeps all its work on the master gets no PARBEGIN either, which
    // the user would otherwise switch on against the schedule.
    if (marks.unstated) {
        auto wanted = marks.unstated->find(lev);
        if (wanted != marks.unstated->end()) {
            std::vector<std::string> loops = wanted->second;
            marks.before[static_cast<std::int32_t>(lev->start)].push_back([loops] {
                frameTop();
                information("**** ZARN keeps this level sequential: its gain rests on the counts");
                information("**** of these loops, which the program does not state:");
                for (const std::string& loop : loops) information("****   " + loop);
                frameBottom();
            });
        }
    }
    const bool onWorkers = extended() || Lev_hasWrk(lev);
    if (flagged && onWorkers && count(lev->inss.get()) > 1 && isContiguous(prog, lev)) {
        std::string list = instructionList(prog, lev);
        std::int32_t first = 0;
        std::int32_t last = 0;
        Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) {
            if (!first) first = static_cast<std::int32_t>(ins->start);
            last = std::max(last, lastLineOf(prog, ins));
        });
        marks.before[first].push_back([list] {
            frameTop();
            pattern("ZARN PARBEGIN");
            information("**** for parallel statements:\n" + list);
            frameBottom();
        });
        marks.after[last].emplace_back(depth, [list] {
            frameTop();
            pattern("ZARN PAREND");
            information("**** for parallel statements:\n" + list);
            frameBottom();
        });
    }
    Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) {
        markIns(prog, ins, depth, marks);
        if (Ins_type(ins) != InsType_notDo) markLevels(prog, ins->levs.get(), depth + 1, marks);
    });
}

void markLevels(Prog* prog, const Lst* levs, int depth, Marks& marks) {
    Lst_each<Lev>(levs, [&](Lev* lev) { markLevel(prog, lev, depth, marks); });
}

// Writes, in order, the marks of lines up to `line` not written yet.
void writeBefore(Marks& marks, std::int32_t line) {
    while (!marks.before.empty() && marks.before.begin()->first <= line) {
        for (auto& write : marks.before.begin()->second) write();
        marks.before.erase(marks.before.begin());
    }
}

void writeAfter(Marks& marks, std::int32_t line) {
    while (!marks.after.empty() && marks.after.begin()->first <= line) {
        auto& writes = marks.after.begin()->second;
        std::stable_sort(writes.begin(), writes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [depth, write] : writes) write();
        marks.after.erase(marks.after.begin());
    }
}

// Every level of the program, heaviest first (equal times in tree order).
std::vector<Lev*> levelsByTime(Prog* prog) {
    std::vector<Lev*> levels;
    std::function<void(const Lst*)> gather = [&](const Lst* levs) {
        Lst_each<Lev>(levs, [&](Lev* lev) {
            levels.push_back(lev);
            Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) { gather(ins->levs.get()); });
        });
    };
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) { gather(mod->levs.get()); });
    std::stable_sort(levels.begin(), levels.end(),
                     [](const Lev* a, const Lev* b) { return a->lb->seqTime > b->lb->seqTime; });
    return levels;
}

void chooseLevels(Prog* prog) {
    std::vector<Lev*> levels = levelsByTime(prog);
    const Env* env = Env_current();
    if (env->pPrag != -1.0) {
        std::erase_if(levels, [&](const Lev* lev) { return lev->lb->seqTime / prog->seqTime * 100.0 < env->pPrag; });
    }
    if (env->nPrag != -1 && levels.size() > static_cast<std::size_t>(std::max(env->nPrag, 0)))
        levels.resize(static_cast<std::size_t>(std::max(env->nPrag, 0)));
    for (Lev* lev : levels) {
        LB_setFlag(lev->lb.get(), LBFlag_wrtPrag);
        Lst_each<Ins>(lev->inss.get(), [&](Ins* ins) { LB_setFlag(ins->lb.get(), LBFlag_wrtPrag); });
    }
}

// The files of the copies: each source file's copy is created by the first
// line written to it in the run and appended to afterwards.
class Copies {
public:
    explicit Copies(Prog* prog) : prog_(prog) {}

    // Makes the copy of a source file current; false for a file without a
    // name part.
    bool select(const File* file) {
        if (file == current_) return true;
        std::string name = Str_s(&file->name);
        std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) name.erase(0, slash + 1);
        if (name.empty()) {
            Flow_internal(unitPrag, "flags & FILENAME");
            return false;
        }
        const std::string path = Out_targetPath((name + ".PRG").c_str());
        const bool first = std::find(opened_.begin(), opened_.end(), file) == opened_.end();
        Out_open(prog_, OutKind_any, path.c_str(), first ? "w" : "at");
        if (first) opened_.push_back(file);
        current_ = file;
        return true;
    }

    // The lines of 0.src from `first` to `last` that lie outside every
    // unit (comments before, between and after the units), each into the
    // copy of its own file. The empty line the joined source puts after
    // each file is not the user's and is left out.
    void outside(std::int32_t first, std::int32_t last) {
        for (std::int32_t line = first; line <= last; ++line) {
            File* file = nullptr;
            std::int32_t oriLine = 0;
            Prog_oriPos(prog_, line, &file, &oriLine);
            if (!file) continue;
            std::string text = In_rawLines(line, line);
            if (text == "\n" && isLastOfFile(line, file)) continue;
            if (!select(file)) continue;
            Out_putRaw(text.c_str());
        }
    }

private:
    bool isLastOfFile(std::int32_t line, const File* file) {
        if (line >= In_numLines()) return true;
        return Prog_oriFile(prog_, line + 1) != file;
    }

    Prog* prog_;
    const File* current_ = nullptr;
    std::vector<const File*> opened_;
};

void copyModule(Prog* prog, Mod* mod, const std::map<const Lev*, std::vector<std::string>>& unstated) {
    In_setMod(prog, mod);
    if (!Vec_bit(&prog->isBlockData, static_cast<std::uint32_t>(mod->num))) Prag_readTexts(mod, prog);
    Marks marks;
    marks.unstated = &unstated;
    markLevels(prog, mod->levs.get(), 0, marks);
    while (!In_atEnd()) {
        const std::int32_t line = In_line();
        std::int32_t end = line;
        {
            HeldStat stat(prog, line);
            if (stat) end = stat->end;
        }
        writeBefore(marks, line);
        In_copyStat();
        writeAfter(marks, end);
    }
    // Marks of lines past the module's last statement cannot come from its
    // levels; none is left behind all the same.
    writeBefore(marks, mod->lastLine);
    writeAfter(marks, mod->lastLine);
    In_endMod();
}

}  // namespace

void Prag_readTexts(Mod* mod, Prog* prog) {
    auto records = Flow_decodeDbFile<std::vector<PragTextRecord>>(Flow_modPath(mod->num, ".txt"), decodePragTextRecords);
    if (!records) return;
    for (const PragTextRecord& r : *records) {
        // A construct the analysis listed without a text carries none.
        if (r.type == pragTextNone) continue;
        if (r.type != pragTextBlock && r.type != pragTextCycle) {
            Flow_internal(unitPrag, "rec.type == 0 || rec.type == 1");
            return;
        }
        HeldStat stat = HeldStat::made(prog, r.line, nullptr, mod);
        if (!stat) return;
        if (!stat->gst) stat->gst.reset(Gst_new());
        Prag* prag = r.type == pragTextBlock ? stat->gst->prag.get() : stat->gst->pragl.get();
        Str_as_s(&prag->text, r.text.c_str());
        Str_as_s(&prag->comm, r.notes.c_str());
        stat.changed();
    }
}

void Prag_writeCopies(Prog* prog) {
    Mes_progress(prog, MesProgress_writingPragmas);
    // The copies keep every comment of the user, whatever -cu says.
    Env_setSwt(EnvSwt_cu);
    chooseLevels(prog);
    std::map<const Lev*, std::vector<std::string>> unstated;
    for (const UnstatedLevel& level : Prog_unstatedLevels(prog))
        for (std::int32_t loop : level.loops) unstated[level.lev].push_back(Prog_loopText(prog, loop));
    Copies copies(prog);
    std::int32_t next = 1;  // the first 0.src line not written yet
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (Vec_bit(&prog->isUnknownMod, static_cast<std::uint32_t>(mod->num))) return;
        Mes_progress(prog, MesProgress_module, mod);
        copies.outside(next, mod->firstLine - 1);
        File* file = Prog_fileOfLine(prog, mod->firstLine);
        if (!file) {
            Flow_internal(unitPrag, "file != NULL");
            return;
        }
        if (!copies.select(file)) return;
        copyModule(prog, mod, unstated);
        next = std::max(next, mod->lastLine + 1);
    });
    copies.outside(next, In_numLines());
}

}  // namespace zarn
