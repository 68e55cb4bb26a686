// CALL handling. The callee summaries are decoded whole: a %d.FPR whose shape
// does not fit the number of arguments means that the callee declares
// another number of dummy arguments, and the call gets the worst case.
#include "dan/walk/calls.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dan/levels/levels.h"
#include "dan/levels/sections.h"
#include "dan/program/clocks.h"
#include "dan/program/db_files.h"
#include "dan/program/intrinsics.h"
#include "dan/program/messages.h"
#include "dan/program/procedures.h"
#include "formats/data/recurrence_file.h"
#include "formats/data/usage_summary.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/statement_names_record.h"
#include "stage/names.h"
#include "stage/profile.h"

namespace zarn::dan {
namespace {

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

const std::optional<std::vector<std::uint8_t>> kNoSummary;

// One argument item of a call group: its word, and where its subscript group
// starts (0 when it has none).
struct Argument {
    std::int32_t word = kNoName;
    std::size_t position = 0;   // the word's position in the tokens
    bool subscripted = false;
};

struct CallGroup {
    std::int32_t calleeWord = 0;
    int callee = -1;                 // name index of the callee
    std::vector<Argument> arguments;
    std::vector<int> args;           // name index per argument, 0 for an argument that is no name
};

// The summaries of callee c, read at the module's first call to it.
CalleeSummary& calleeSummary(Dan& d, int c) {
    auto [it, added] = d.walk.callees.try_emplace(c);
    if (added) it->second.fpr = readDatabaseFile(moduleFile(c, "FPR"));
    return it->second;
}

// The value a call passes for a callee's bound: a constant, or the
// argument at the bound's position when it is written with values the same
// on every run (KnownValues::passedConstant), plus the offset; nothing
// otherwise. `line` is the call's line in 0.src.
std::optional<std::int64_t> boundValue(const Dan& d, int callee, std::size_t count, int line, const ArgumentBound& b) {
    if (b.argument == kBoundConstant) return b.value;
    if (b.argument < 0 || at(b.argument) >= count || !d.prog.known || callee >= d.mod.G) return std::nullopt;
    auto v = d.prog.known->passedConstant(d.mod.number, line, d.prog.globNames[at(callee)], at(b.argument));
    if (!v) return std::nullopt;
    std::int64_t value = *v + b.value;
    if (value < INT32_MIN || value > INT32_MAX || value == kNotConstant) return std::nullopt;
    return value;
}

// The callee's declared bounds and section of the dummy with the bounds
// its dummies give replaced by the values the call passes; a section
// range so found counts only inside the declared extent of a dimension
// whose storage is followed by more of the dummy.
UsageEntry withCallValues(const Dan& d, int callee, std::size_t count, int line, const UsageEntry& e) {
    UsageEntry r = e;
    if (e.arguments.size() != e.declared.size() || e.section.size() != e.declared.size()) return r;
    const std::size_t dd = e.declared.size();
    auto value = [&](const ArgumentBound& b) { return boundValue(d, callee, count, line, b); };
    for (std::size_t j = 0; j < dd; ++j) {
        const DimensionArguments& a = e.arguments[j];
        DeclaredBounds& decl = r.declared[j];
        if (decl.lower == kNotConstant || decl.upper == kNotConstant) {
            auto lower = value(a.declaredLower);
            auto upper = value(a.declaredUpper);
            if (lower && upper && *lower <= *upper) {
                decl = {static_cast<std::int32_t>(*lower), static_cast<std::int32_t>(*upper)};
            }
        }
        SectionDimension& s = r.section[j];
        if (s.desc != kSectionWhole) continue;
        auto low = value(a.sectionLow);
        auto up = value(a.sectionUp);
        if (!low || !up || *low > *up) continue;
        if (j + 1 < dd && (decl.lower == kNotConstant || decl.upper == kNotConstant || *low < decl.lower ||
                           *up > decl.upper))
            continue;
        s = {kSectionConstant, static_cast<std::int32_t>(*low), static_cast<std::int32_t>(*up)};
    }
    return r;
}

// Whether a callee that never reads its dummy, summarised by the entry of
// what it modifies, writes every element of the array `a` passed whole: it
// writes the whole of its dummy as declared (with the call's values), and
// the dummy has the actual's shape. The callee's walk counts a section it
// may leave partly unassigned as used, so an unused dummy's section is what
// every way through the routine writes.
bool writesWholeActual(const Dan& d, int callee, std::size_t count, int line, const UsageEntry& mod, int a) {
    const ModuleTables& m = d.mod;
    if (mod.tag != kUsageSection || mod.zero != 0 || !m.isLocal(a) || at(a) >= m.dimBounds.size()) return false;
    if (at(a) < m.unreliable.size() && m.unreliable[at(a)] != 0) return false;
    const int sizeA = Type_size(m.nameTypes[at(a)]);
    if (sizeA == 0 || Type_size(mod.type) != sizeA) return false;
    const UsageEntry e = withCallValues(d, callee, count, line, mod);
    const auto& bounds = m.dimBounds[at(a)];
    if (e.section.size() != bounds.size() || e.declared.size() != bounds.size() || bounds.empty()) return false;
    for (std::size_t j = 0; j < bounds.size(); ++j) {
        const DimBounds& ab = bounds[j];
        const DeclaredBounds& db = e.declared[j];
        const SectionDimension& s = e.section[j];
        for (std::int32_t v : {ab.lower, ab.upper, db.lower, db.upper})
            if (v == kNotConstant) return false;
        if (ab.lower > ab.upper || db.lower > db.upper) return false;
        if (static_cast<std::int64_t>(ab.upper) - ab.lower != static_cast<std::int64_t>(db.upper) - db.lower) return false;
        if (s.desc != kSectionConstant || s.low != db.lower || s.up != db.upper) return false;
    }
    return true;
}

class CallHandler {
public:
    CallHandler(Dan& d, int m) : d_(d), m_(m), mod_(d.mod), costs_(Profile_params()) {}

    void apply(std::size_t marker) {
        const auto& words = d_.walk.tokens;
        bool callStatement = d_.walk.ins.type == typeCall || d_.walk.ins.type == kLogicalIfType + typeCall;
        // A name the statement assigns is no recurrence the calls could
        // keep. A name it only reads (a subscript of an argument, a value
        // expression) is read as in any other statement: the level's own
        // rule lets an induction variable be read and ends a sum that is.
        // What the callees do to the names they are passed, or reach
        // through COMMON, their summaries tell below.
        if (d_.opt.optLevel >= 1)
            for (int n = mod_.G; n < mod_.N - 1; ++n)
                if (mod()[at(n)] != 0) notRecurrentIfUntouched(n);
        std::size_t p = marker + 1;
        while (p < words.size()) {
            CallGroup group = readGroup(p);
            // The first group of a CALL statement is the subroutine called.
            if (callStatement && !inPlace(group.callee)) d_.walk.stmtTime += costs_.CALL_TIME - costs_.FUNC_TIME;
            callStatement = false;
            applyGroup(group);
        }
    }

private:
    int S() const { return d_.lev.S(); }

    // The timed callee, or none: a procedure passed as an argument, one
    // outside the project or not analysed yet.
    const ModuleTime* timeOf(int c) const {
        if (c < 0 || c >= mod_.G || at(c) >= d_.prog.modTimes.size()) return nullptr;
        return &d_.prog.modTimes[at(c)];
    }
    // gfortran -O2 puts a routine of straight-line statements in place of
    // each call from its own source file (the generated programs keep every
    // routine in one file, so theirs do too): no call, no arguments passed.
    bool inPlace(int c) const {
        const ModuleTime* callee = timeOf(c);
        return callee != nullptr && callee->time > 0 && callee->straightLine && callee->file == d_.walk.ins.file;
    }
    Row& use() { return d_.lev.useRows[at(S())]; }
    Row& mod() { return d_.lev.modRows[at(S())]; }
    std::vector<std::int32_t>& nameLengths() { return d_.prog.nameLengths[at(m_)]; }

    void notRecurrentIfUntouched(int n) {
        if (d_.lev.stmtCells.empty() || !mod_.isLocal(n)) return;
        RecCell& c = Levels_stmtCell(d_, n);
        if (c.kind == recUntouched) c.kind = recNone;
    }
    void notRecurrent(int n) {
        if (d_.opt.optLevel < 1 || d_.lev.stmtCells.empty() || !mod_.isLocal(n) || n == mod_.N - 1) return;
        Levels_stmtCell(d_, n).kind = recNone;
    }
    // A callee that reads a name this statement's own text updates as a sum
    // or product (S = S + F(I), F reading S through COMMON) sees the running
    // value, which a part that starts from nothing never holds.
    void readByCallee(int n) {
        if (d_.lev.stmtCells.empty() || !mod_.isLocal(n) || n == mod_.N - 1) return;
        RecCell& c = Levels_stmtCell(d_, n);
        if (c.kind <= recNone) return;
        c.kind = recNone;
        Rec_dropForm(c);
    }
    // A kind from a callee's %d.REC: taken when the name has none yet, kept
    // when it is the same, else not recurrent.
    void calleeKind(int n, std::uint8_t kind) {
        if (d_.lev.stmtCells.empty() || !mod_.isLocal(n) || n == mod_.N - 1 || kind == recUntouched) return;
        RecCell& c = Levels_stmtCell(d_, n);
        if (c.kind == recUntouched) c.kind = kind;
        else if (c.kind != kind) c.kind = recNone;
    }

    int nameOf(std::int32_t word) {
        std::int64_t n = nameIndexOfId(word, mod_.G);
        if (n < 0 || n >= mod_.N) danDatabaseError(d_);
        return static_cast<int>(n);
    }

    // The group at p: callee, its arguments up to the group's end; p moves
    // past the end.
    CallGroup readGroup(std::size_t& p) {
        CallGroupWords read;
        const CallGroupFault fault = readCallGroup(d_.walk.tokens, p, read);
        CallGroup g;
        g.calleeWord = read.callee;
        g.callee = nameOf(g.calleeWord);
        if (fault == CallGroupFault::noArguments) danSystem(d_, systemCannotRead);
        if (fault == CallGroupFault::unended) danDatabaseError(d_);
        for (const CallArgumentWords& a : read.arguments)
            g.arguments.push_back({a.word, a.position, a.subscripted});
        for (const Argument& a : g.arguments) g.args.push_back(a.word == kNoName ? 0 : nameOf(a.word));
        return g;
    }

    void applyGroup(const CallGroup& g) {
        const int c = g.callee;
        const bool global = c < mod_.G;
        // Cost of the call.
        double& time = d_.walk.stmtTime;
        const bool inPlace = this->inPlace(c);
        if (!inPlace) time += costs_.FUNC_TIME;
        d_.walk.stmtTimes.balance = time;
        const ModuleTime* callee = timeOf(c);
        if (callee != nullptr && callee->time > 0) {
            time += callee->time;
            d_.walk.stmtTimes.balance += callee->balance;
        } else {
            time += costs_.CALL_TIME;
        }
        // A procedure passed as an argument, or one outside the project, has
        // no summary.
        CalleeSummary* summaryOf = global ? &summaryFor(c) : nullptr;
        const std::optional<std::vector<std::uint8_t>>& fpr = global ? summaryOf->fpr : kNoSummary;
        if (!fpr && global && Clock_isIntrinsic(d_.prog.globNames[at(c)])) {
            // A clock routine of the compiler sets its arguments only.
            for (int x : g.args) {
                if (x <= 0) continue;
                if (mod_.isLocal(x)) notRecurrent(x);
                both(x);
            }
            d_.walk.readsClock = true;
            return;
        }
        if (!fpr && !global && applyBound(g)) return;
        if (!fpr) {
            danMessage(d_, DanMessage::UnknownModule, Name_text(c));
            if (global) d_.prog.globNameLengths[at(c)] = 1;
            absent(g, global ? Absence::outside : Absence::procedureDummy);
            return;
        }
        for (const Argument& a : g.arguments) {
            if (!a.subscripted || a.word == kNoName) continue;
            int n = nameOf(a.word);
            int dims = mod_.isLocal(n) ? mod_.numDims[at(n)] : 0;
            if (n != mod_.G && n != mod_.N - 1 && dims > 0)
                time += costs_.FIRST_INDEX + (dims - 1) * costs_.INDEXATION;
        }
        const int n = static_cast<int>(g.arguments.size());
        if (!inPlace) time += n * costs_.MED_PAR;

        auto summary = decodeArgumentUsage(*fpr, n);
        if (!summary) {
            danMessage(d_, DanMessage::ArgumentCountMismatch, Name_text(c));
            absent(g, Absence::mismatch);
            return;
        }
        applySummary(g, c, summary.value(), *summaryOf, true);
    }

    // What callee c's summary says the call does. `sure` when the call
    // surely runs c; a call through a dummy procedure that may stand for
    // several routines runs one of them, so what one of them does to a
    // name may not happen at all: no name it updates keeps a kind of
    // recurrence (a step in every iteration, say) from it.
    void applySummary(const CallGroup& g, int c, const ArgumentUsage& usage, CalleeSummary& summary, bool sure) {
        const int n = static_cast<int>(g.arguments.size());
        applyArguments(g, usage.use, true);
        applyArguments(g, usage.mod, false);
        if (d_.opt.optLevel >= 1 && !d_.lev.stmtCells.empty())
            for (int o = 0; o < n && at(o) < usage.recurrence.size(); ++o) {
                int x = g.args[at(o)];
                std::uint8_t b = usage.recurrence[at(o)];
                if (!mod_.isLocal(x) || x == mod_.G || x == mod_.N - 1 || b == recUntouched) continue;
                RecCell& cell = Levels_stmtCell(d_, x);
                cell.kind = sure && cell.kind == recUntouched ? b : static_cast<std::uint8_t>(recNone);
            }
        const bool keepsTime = at(c) < d_.prog.keepsTime.size() && d_.prog.keepsTime[at(c)] != 0;
        if (keepsTime) d_.walk.readsClock = true;
        applyGlobals(g, c, summary, keepsTime);
        if (d_.opt.optLevel > 0) applyRecurrences(c, summary, keepsTime, sure);
    }

    // A call through a dummy procedure of this module: it does what any
    // routine the program binds to the dummy does (dan/program/procedures.h),
    // each applied as if called here. Nothing is applied, and the call
    // gets the worst case, when that set is unknown or empty, or when one
    // of its routines has no summary yet or one that does not fit the call.
    bool applyBound(const CallGroup& g) {
        const int c = g.callee;
        if (!mod_.isLocal(c) || mod_.isArg[at(c)] == 0) return false;
        const BoundRoutines bound = d_.prog.procedures.boundTo(m_, c - mod_.G - 1);
        if (bound.unknown || bound.routines.empty()) return false;
        const auto n = static_cast<std::int32_t>(g.arguments.size());
        std::vector<ArgumentUsage> usages;
        for (int r : bound.routines) {
            if (r < 0 || r >= mod_.G || at(r) >= d_.prog.analysed.size() || d_.prog.analysed[at(r)] == 0) return false;
            const std::optional<std::vector<std::uint8_t>>& fpr = summaryFor(r).fpr;
            if (!fpr) return false;
            auto usage = decodeArgumentUsage(*fpr, n);
            if (!usage) return false;
            usages.push_back(std::move(usage).value());
        }
        const bool sure = bound.routines.size() == 1;
        for (std::size_t k = 0; k < bound.routines.size(); ++k) {
            const int r = bound.routines[k];
            applySummary(g, r, usages[k], summaryFor(r), sure);
        }
        return true;
    }

    // Where a routine that keeps time keeps it: nothing the program computes
    // reads it, so no level sees it change.
    bool clockState(int gl) const { return at(gl) < d_.prog.clockState.size() && d_.prog.clockState[at(gl)] != 0; }

    void applyArguments(const CallGroup& g, const std::vector<UsageEntry>& entries, bool isUse) {
        for (std::size_t o = 0; o < entries.size(); ++o) {
            const UsageEntry& e = entries[o];
            int x = g.args[o];
            if (x < 1 || e.tag == kUsageNone) continue;
            if (x >= 2 && x < mod_.G) {
                int v = mod_.memberLocal[at(x)];
                if (v != 0 && Levels_isArray(d_, v)) Sec_addWholeRef(d_, v, isUse);
            }
            if (Levels_isArray(d_, x)) mapSection(g, e, x, &g.arguments[o], isUse);
            (isUse ? use() : mod())[at(x)] = 1;
        }
    }

    // The callee's use of the global names, COMMON storage first of all.
    void applyGlobals(const CallGroup& g, int c, CalleeSummary& summary, bool keepsTime) {
        if (!summary.globalsRead) {
            std::string name = moduleFile(c, "PGB");
            auto bytes = readDatabaseFile(name);
            if (!bytes) Msg_fatal(0, Db_path(name).c_str(), systemCannotOpen);
            auto decoded = decodeUsedGlobals(*bytes, mod_.G);
            if (!decoded) Msg_fatal(0, Db_path(name).c_str(), systemInternal);
            summary.globals = std::move(decoded).value();
            summary.globalsRead = true;
        }
        const std::vector<std::int32_t>* calleeLengths =
            at(c) < d_.prog.nameLengths.size() && !d_.prog.nameLengths[at(c)].empty() ? &d_.prog.nameLengths[at(c)] : nullptr;
        auto calleeLength = [&](int gl) -> std::int32_t {
            return calleeLengths != nullptr && at(gl) < calleeLengths->size() ? (*calleeLengths)[at(gl)] : 0;
        };
        for (bool isUse : {true, false}) {
            for (const auto& [gl, e] : isUse ? summary.globals.use : summary.globals.mod) {
                if (keepsTime && clockState(gl)) continue;
                int marked = gl;
                int v = mod_.memberLocal[at(gl)];
                if (v != 0 && isUse && d_.opt.optLevel >= 1) readByCallee(v);
                if (v != 0) {
                    if (calleeLength(gl) > mod_.globLength[at(gl)]) {
                        nameLengths()[at(gl)] = calleeLength(gl);
                        use()[at(gl)] = 1;
                    }
                    if (Levels_isArray(d_, v)) mapSection(g, e, v, nullptr, isUse);
                    marked = v;
                }
                int block = mod_.isLocal(marked) ? -1 : mod_.commonOf[at(marked)];
                if (block < 0) {
                    (isUse ? use() : mod())[at(marked)] = 1;
                    continue;
                }
                const CommonBlock& b = mod_.commons[at(block)];
                setMembers(b, isUse ? use() : mod(), 1);
                // The callee reads the block as storage (through a name it
                // EQUIVALENCEs there): any member may be the one it reads.
                if (v == 0 && isUse && d_.opt.optLevel >= 1)
                    for (int n = mod_.G; n < mod_.N; ++n)
                        if (b.members[at(n)] != 0) readByCallee(n);
                if (calleeLength(b.id) > mod_.globLength[at(b.id)]) {
                    nameLengths()[at(b.id)] = calleeLength(b.id);
                    use()[at(b.id)] = 1;
                    if (isUse) {
                        setMembers(b, use(), 1);
                    } else {
                        // The callee sees more of the block than this module
                        // declares: the block stands for it as a whole.
                        mod()[at(b.id)] = 1;
                        setMembers(b, mod(), 0);
                    }
                }
            }
        }
    }

    void setMembers(const CommonBlock& b, Row& row, std::uint8_t value) {
        for (int n = mod_.G; n < mod_.N; ++n)
            if (b.members[at(n)] != 0) row[at(n)] = value;
    }

    void applyRecurrences(int c, CalleeSummary& summary, bool keepsTime, bool sure) {
        if (!summary.recurrencesRead) {
            summary.recurrencesRead = true;
            auto bytes = readDatabaseFile(moduleFile(c, "REC"));
            if (!bytes) return;
            std::vector<std::uint8_t> globals;
            if (!decodeRecurrenceGlobals(*bytes, mod_.G, globals))
                Msg_fatal(0, Db_path(moduleFile(c, "REC")).c_str(), systemCannotRead);
            for (int gl = 0; gl < mod_.G && at(gl) < globals.size(); ++gl)
                if (globals[at(gl)] != 0) summary.recurrenceGlobals.emplace_back(gl, globals[at(gl)]);
        }
        for (const auto& [gl, b] : summary.recurrenceGlobals) {
            if (keepsTime && clockState(gl)) continue;
            int v = mod_.memberLocal[at(gl)];
            if (v == 0) continue;
            if (sure) calleeKind(v, b);
            else notRecurrent(v);
        }
    }

    CalleeSummary& summaryFor(int c) { return calleeSummary(d_, c); }

    // Why a callee has no usable summary.
    enum class Absence {
        outside,         // a routine outside the project
        procedureDummy,  // a dummy procedure, whose routine this call does not name
        mismatch,        // a routine of the project whose summary does not fit the call
    };

    // A callee without usable summary.
    void absent(const CallGroup& g, Absence why) {
        for (int x : g.args) {
            if (x <= 0) continue;
            if (mod_.isLocal(x)) notRecurrent(x);
            both(x);
        }
        // A routine outside the project may keep state that no argument
        // and no COMMON block shows (a generator's seed, a timer, a file's
        // buffer): two calls must run in their order and on one process.
        // The file pseudo-name keeps the statement on the master and every
        // loop around it in order, as input and output do. Only functions
        // known to keep no state are taken by their arguments alone. A
        // dummy procedure whose routines are not known may stand for one.
        if ((why == Absence::outside && !Intrinsic_keepsNoState(d_.prog.globNames[at(g.callee)])) ||
            why == Absence::procedureDummy)
            use()[kFilePseudoName] = mod()[kFilePseudoName] = 1;
        // "-call" limits the worst case to what a routine outside the
        // project is passed; a routine of the project whose summary does
        // not fit reaches what its summary would have said, and a dummy
        // procedure whose routines are not known may stand for any routine
        // of the project, so both keep it. The dummy itself is no data.
        if (d_.opt.argsOnly && why == Absence::outside) return;
        if (why != Absence::procedureDummy) both(g.callee);
        for (int gl = 0; gl < mod_.G; ++gl) {
            int v = mod_.memberLocal[at(gl)];
            if (v == 0) {
                use()[at(gl)] = mod()[at(gl)] = 1;
                continue;
            }
            use()[at(gl)] = mod()[at(gl)] = 0;
            notRecurrent(v);
            both(v);
        }
        const bool global = g.callee < mod_.G;
        const std::vector<std::int32_t>* calleeLengths =
            global && !d_.prog.nameLengths[at(g.callee)].empty() ? &d_.prog.nameLengths[at(g.callee)] : nullptr;
        for (const CommonBlock& b : mod_.commons) {
            setMembers(b, use(), 1);
            setMembers(b, mod(), 1);
            for (int n = mod_.G; n < mod_.N; ++n)
                if (b.members[at(n)] != 0) notRecurrent(n);
            std::int32_t calleeLength =
                calleeLengths != nullptr && at(b.id) < calleeLengths->size() ? (*calleeLengths)[at(b.id)] : 0;
            if (calleeLengths == nullptr || calleeLength > mod_.globLength[at(b.id)]) {
                use()[at(b.id)] = mod()[at(b.id)] = 1;
                if (calleeLengths != nullptr) nameLengths()[at(b.id)] = calleeLength;
                setMembers(b, use(), 0);
                setMembers(b, mod(), 0);
            }
        }
    }

    // Used and modified as a whole, with the whole sections of an array.
    void both(int x) {
        use()[at(x)] = mod()[at(x)] = 1;
        if (Levels_isArray(d_, x)) {
            Sec_addWholeRef(d_, x, true);
            Sec_addWholeRef(d_, x, false);
        }
        if (x >= 2 && x < mod_.G) {
            int v = mod_.memberLocal[at(x)];
            if (v != 0 && Levels_isArray(d_, v)) {
                Sec_addWholeRef(d_, v, true);
                Sec_addWholeRef(d_, v, false);
            }
        }
    }

    // The callee's section of a dummy array as a section of the actual array
    // a (argument item `item`, or none for a COMMON array).
    void mapSection(const CallGroup& g, const UsageEntry& e, int a, const Argument* item, bool isUse) {
        const bool element = item != nullptr && item->subscripted;
        const int sizeA = Type_size(mod_.nameTypes[at(a)]);
        const bool sameSize = Type_size(e.type) != 0 && Type_size(e.type) == sizeA;
        if (e.tag == kUsageSection && e.zero == 0 && sameSize) {
            if (auto dims = translate(g, e, a, item)) {
                if (passesStorage(a, *dims)) {
                    // The callee reaches past the array's storage: which
                    // elements it touches nothing tells, so the array
                    // counts as used and modified whole, and no loop
                    // around the call is split.
                    danMessage(d_, DanMessage::PossibleSubscriptViolation, Name_text(a));
                    both(a);
                    return;
                }
                addSection(a, *dims, isUse);
                return;
            }
        }
        if (element && sameSize && e.tag != kUsageSection) {
            Sec_addRef(d_, d_.walk.tokens, item->position, isUse);
            return;
        }
        Sec_addWholeRef(d_, a, isUse);
    }

    // Whether a translated section passes the declared extent of an array
    // whose declared bounds are its storage (a local or COMMON array, not a
    // dummy, whose bounds are often a note the caller's array goes past).
    bool passesStorage(int a, const std::vector<SectionDimension>& dims) const {
        if (!mod_.isLocal(a) || mod_.isArg[at(a)] != 0 || at(a) >= mod_.dimBounds.size()) return false;
        const auto& bounds = mod_.dimBounds[at(a)];
        for (std::size_t i = 0; i < dims.size() && i < bounds.size(); ++i) {
            if (dims[i].desc != kSectionConstant || bounds[i].lower == kNotConstant || bounds[i].upper == kNotConstant)
                continue;
            if (dims[i].low < bounds[i].lower || dims[i].up > bounds[i].upper) return true;
        }
        return false;
    }

    // The translated dimensions, or nothing when the shapes do not allow it.
    std::optional<std::vector<SectionDimension>> translate(const CallGroup& g, const UsageEntry& callee, int a,
                                                           const Argument* item) {
        const UsageEntry e = withCallValues(d_, g.callee, g.arguments.size(), d_.walk.ins.start, callee);
        const auto& aBounds = mod_.dimBounds[at(a)];
        const int D = mod_.numDims[at(a)];
        const int dd = static_cast<int>(e.section.size());
        const int k = D - dd;
        if (dd <= 0 || k < 0 || e.declared.size() != e.section.size() || aBounds.size() != at(D)) return std::nullopt;
        auto constant = [](std::int32_t v) { return v != kNotConstant; };
        for (int j = 0; j < dd - 1; ++j) {
            const DimBounds& ab = aBounds[at(j)];
            const DeclaredBounds& db = e.declared[at(j)];
            if (!constant(ab.lower) || !constant(ab.upper) || !constant(db.lower) || !constant(db.upper)) return std::nullopt;
            if (static_cast<std::int64_t>(ab.upper) - ab.lower != static_cast<std::int64_t>(db.upper) - db.lower)
                return std::nullopt;
        }
        if (!constant(aBounds[at(dd - 1)].lower) || !constant(e.declared[at(dd - 1)].lower)) return std::nullopt;

        // The actual's own dimensions: an element reference's subscripts, or
        // the whole array from its lower bounds.
        std::vector<SectionDimension> mapped(at(D));
        const auto& words = d_.walk.tokens;
        const bool element = item != nullptr && item->subscripted;
        for (int i = 0; i < D; ++i) {
            if (!element) {
                mapped[at(i)] = {kSectionConstant, aBounds[at(i)].lower, aBounds[at(i)].lower};
                continue;
            }
            std::size_t w = item->position + 2 + 2 * at(i);
            // Another number of subscripts than dimensions: the reference
            // itself is reported where it is added as written.
            if (w + 1 >= words.size() || words[w] == kSubscriptsEnd || words[w + 1] == kSubscriptsEnd)
                return std::nullopt;
            std::int32_t v = words[w];
            std::int32_t cst = words[w + 1];
            std::int32_t desc = v == kSubscriptConstant  ? kSectionConstant
                                : v == kSubscriptUnknown ? kSectionWhole
                                                         : nameOf(v);
            mapped[at(i)] = {desc, cst, cst};
        }
        if (element)
            for (int i = 0; i <= dd - k - 2; ++i)
                if (mapped[at(i)].desc != kSectionConstant || mapped[at(i)].low != aBounds[at(i + k)].lower)
                    return std::nullopt;

        const int n = static_cast<int>(g.arguments.size());
        for (int j = 0; j < dd; ++j) {
            const SectionDimension& s = e.section[at(j)];
            SectionDimension& out = mapped[at(j)];
            std::int32_t ed = s.desc;
            if (ed == kSectionConstant) {
                // the mapped descriptor stays
            } else if (ed > mod_.G + n || ed == kSectionWhole || ed < 0 || out.desc != kSectionConstant) {
                out.desc = kSectionWhole;
            } else if (ed > mod_.G) {
                int arg = g.args[at(ed - mod_.G - 1)];
                out.desc = arg == 0 ? kSectionWhole : arg;
            } else if (ed >= 2) {
                int v = ed < mod_.G ? mod_.memberLocal[at(ed)] : 0;
                if (v == 0) return std::nullopt;
                out.desc = v;
            } else {
                out.desc = kSectionWhole;
            }
            // The element's own place in the dimension is where the dummy's
            // first element lies.
            std::int64_t base = out.low;
            std::int64_t lower = e.declared[at(j)].lower;
            std::int64_t low = base + (static_cast<std::int64_t>(s.low) - lower);
            std::int64_t up = base + (static_cast<std::int64_t>(s.up) - lower);
            if (low < INT32_MIN || up > INT32_MAX) return std::nullopt;
            out.low = static_cast<std::int32_t>(low);
            out.up = static_cast<std::int32_t>(up);
        }
        // The dummy's last dimension runs on through the actual's further
        // dimensions: when its range may leave the actual's extent there, the
        // callee may touch every further column, so those are unknown.
        if (k > 0) {
            const DimBounds& last = aBounds[at(dd - 1)];
            const SectionDimension& m = mapped[at(dd - 1)];
            // A bound that is a dummy of this routine, P(ND, N), counts
            // with the value every call fixes; two calls passing different
            // values leave it unknown.
            std::optional<std::int64_t> upper;
            if (constant(last.upper))
                upper = last.upper;
            else if (d_.prog.known && at(a) < mod_.boundTexts.size() && at(dd - 1) < mod_.boundTexts[at(a)].size())
                upper = d_.prog.known->fixedValue(mod_.number, mod_.boundTexts[at(a)][at(dd - 1)].upper);
            const bool inside = m.desc == kSectionConstant && upper && m.low >= last.lower && m.up <= *upper;
            if (!inside)
                for (int i = dd - 1; i < D; ++i) mapped[at(i)] = {kSectionWhole, 0, 0};
        }
        return mapped;
    }

    void addSection(int a, const std::vector<SectionDimension>& dims, bool isUse) {
        if (!mod_.isLocal(a) || a == mod_.N - 1) danSystem(d_, systemInternal);
        if (dims.empty()) return;
        SectionList& list = isUse ? d_.lev.useSections[at(S())] : d_.lev.modSections[at(S())];
        int found = isUse ? Sec_findUse(d_, S(), a) : Sec_findMod(d_, S(), a);
        bool alsoUse = true;
        if (found < 0) {
            ArraySection s;
            s.array = a;
            bool unknown = false;
            for (const SectionDimension& dim : dims) {
                s.desc.push_back(dim.desc);
                s.low.push_back(dim.low);
                s.up.push_back(dim.up);
                unknown = unknown || dim.desc == kSectionWhole;
            }
            list.present = true;
            list.sections.push_back(std::move(s));
            alsoUse = unknown;
        } else {
            ArraySection& s = list.sections[at(found)];
            bool equal = true;
            std::int64_t growth = 0;
            bool inside = true;
            for (std::size_t i = 0; i < dims.size() && i < s.desc.size(); ++i) {
                const SectionDimension& dim = dims[i];
                if (dim.desc == s.desc[i] && dim.desc != kSectionWhole) {
                    inside = inside && dim.low >= s.low[i] && dim.up <= s.up[i];
                    growth += (static_cast<std::int64_t>(s.up[i]) - dim.up) + (static_cast<std::int64_t>(dim.low) - s.low[i]);
                    s.low[i] = std::min(s.low[i], dim.low);
                    s.up[i] = std::max(s.up[i], dim.up);
                } else {
                    equal = false;
                    // Columns I and J of one array read by one call are the
                    // hull of their loops' ranges, not the whole dimension.
                    if (!isUse || !Sec_readHull(d_, s.desc[i], s.low[i], s.up[i], dim.desc, dim.low, dim.up))
                        s.desc[i] = kSectionWhole;
                }
            }
            alsoUse = !(equal && inside && growth <= 1);
        }
        if (!isUse && alsoUse) Sec_modAlsoUse(d_, S(), a);
    }

    Dan& d_;
    int m_;
    const ModuleTables& mod_;
    const ProfileParams& costs_;
};

}  // namespace

void Call_apply(Dan& d, int m, std::size_t marker) { CallHandler(d, m).apply(marker); }

std::vector<ArgumentUse> Call_argumentUses(Dan& d, int c, std::size_t statement, const std::vector<int>& passed) {
    const std::size_t count = passed.size();
    std::vector<ArgumentUse> uses(count, ArgumentUse::Reads);
    if (c < 0 || c >= d.mod.G) return uses;
    const std::optional<std::vector<std::uint8_t>>& fpr = calleeSummary(d, c).fpr;
    if (!fpr) return uses;
    auto summary = decodeArgumentUsage(*fpr, static_cast<std::int32_t>(count));
    if (!summary) return uses;
    const ArgumentUsage& usage = summary.value();
    const int line = statement < d.mod.statements.size() ? d.mod.statements[statement].start : 0;
    for (std::size_t o = 0; o < count && o < usage.use.size() && o < usage.mod.size(); ++o) {
        if (usage.use[o].tag != kUsageNone) continue;
        const int a = passed[o];
        const bool array = d.mod.isLocal(a) && d.mod.numDims[at(a)] > 0;
        const bool whole = array ? writesWholeActual(d, c, count, line, usage.mod[o], a)
                                 : usage.mod[o].tag == kUsageWhole;
        uses[o] = whole ? ArgumentUse::Replaces : ArgumentUse::Ignores;
    }
    return uses;
}

}  // namespace zarn::dan
