// Statement analysis. Rows are byte vectors over the module's names; every
// set step is a pass over N bytes. Block structure: a DO opens one block
// depth, a block IF two (the state before the IF and the branch being
// walked); the construct stack checks that IF and DO constructs nest before
// any depth is used as an index.
#include "dan/walk/statements.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "dan/levels/labels.h"
#include "dan/levels/levels.h"
#include "dan/levels/loops.h"
#include "dan/levels/recurrences.h"
#include "dan/levels/sections.h"
#include "dan/program/messages.h"
#include "dan/program/position.h"
#include "dan/walk/calls.h"
#include "dan/walk/fpr.h"
#include "dan/walk/liveness.h"
#include "dan/walk/section_records.h"
#include "dan/walk/swap.h"
#include "formats/data/packed_rows.h"
#include "formats/data/section_list.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"
#include "stage/names.h"
#include "stage/profile.h"

namespace zarn::dan {
namespace {

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

bool isArray(const Dan& d, int n) { return Levels_isArray(d, n); }

void clearRow(Row& row) { std::fill(row.begin(), row.end(), 0); }

void andRow(Row& a, const Row& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = (a[i] != 0 && b[i] != 0) ? 1 : 0;
}

// The module's walk.
class Walk {
public:
    Walk(Dan& d, int m) : d_(d), m_(m), mod_(d.mod), lev_(d.lev), w_(d.walk), costs_(Profile_params()) {}

    void run() {
        start();
        for (current_ = 0; current_ < mod_.statements.size(); ++current_) statement(current_);
        finish();
    }

private:
    int S() const { return lev_.S(); }
    int N() const { return mod_.N; }
    int control() const { return mod_.N - 1; }
    int& depth() { return w_.blockDepth; }

    void start() {
        int nloops = lev_.nloops;
        int nIf = d_.prog.numIfSlots[at(m_)];
        std::size_t depths = at(nloops) + at(nIf) + 1;
        w_.defRows.assign(depths, Row(at(N()), 0));
        w_.minTime.assign(depths, 0.0);
        w_.sumTime.assign(depths, 0.0);
        w_.ifState.assign(at(nIf) + 2, 0);
        w_.ifBranches.assign(at(nIf) + 2, 0);
        w_.branchFirstLevel.assign(at(nIf) + 2, 0);
        w_.branchFirstRecord.assign(at(nIf) + 2, 0);
        w_.levelReps.assign(at(nloops) + 2, 1.0);
        w_.levelBlock.assign(at(nloops) + 2, 0);
        w_.exposed.assign(at(N()), 0);
        w_.blockDepth = w_.ifDepth = 0;
        w_.branchFactor = 1.0;
        lev_.modified.assign(at(N()), 0);
        for (int n = mod_.G; n < N(); ++n) lev_.modified[at(n)] = 1;
        Label_buildTable(d_, mod_.statements);
        Row asked(at(N()), 0);
        for (int n = mod_.G; n < N() - 1; ++n) asked[at(n)] = plainScalar(n) || plainArray(n) ? 1 : 0;
        live_.emplace(mod_, asked, [this](int callee, std::size_t statement, const std::vector<int>& passed) {
            return Call_argumentUses(d_, callee, statement, passed);
        });
    }

    // A plain local scalar: nothing but this module's own statements can
    // read it. Everything that could carry the value elsewhere (an
    // argument, COMMON, SAVE or DATA, EQUIVALENCE, an alias, a bound of an
    // array, the result of a function) is left out.
    bool plainScalar(int n) const { return ownLocal(n) && !isArray(d_, n) && mod_.isDimVar[at(n)] == 0; }

    // A plain local array, by the same reading, of constant bounds: a
    // routine that writes it whole (its only whole assignment) can be
    // recognised.
    bool plainArray(int n) const {
        if (!ownLocal(n) || !isArray(d_, n)) return false;
        if (at(n) < mod_.unreliable.size() && mod_.unreliable[at(n)] != 0) return false;
        for (const DimBounds& b : mod_.dimBounds[at(n)])
            if (b.lower == kNotConstant || b.upper == kNotConstant) return false;
        return true;
    }

    // A local name of this module that nothing else can reach: no argument,
    // COMMON, SAVE or DATA, EQUIVALENCE or alias.
    bool ownLocal(int n) const {
        if (n < mod_.G || n >= N() - 1) return false;
        if (mod_.isLoc[at(n)] == 0 || mod_.isArg[at(n)] != 0 || mod_.isSave[at(n)] != 0) return false;
        if (mod_.commonOf[at(n)] >= 0 || mod_.memberGlobal[at(n)] != 0) return false;
        return mod_.equivGroupOf[at(n)] < 0 && mod_.aliasGroupOf[at(n)] < 0;
    }

    // A plain local scalar or array whose value after the loop no statement
    // can read before assigning it again (an array: before a call writes
    // every element): a branch that leaves it unassigned in some iteration
    // is then no reason to keep the loop sequential. A read in the loop
    // that no assignment of the same iteration precedes, and for an array
    // a read that the same iteration's writes do not cover, is an exposed
    // read anyway.
    bool deadAfterLoop(int n, int L) { return (plainScalar(n) || plainArray(n)) && !live_->liveAfterLoop(L, n); }

    // Constructs that do not nest, or are left open: a fatal diagnostic.
    [[noreturn]] void unbalanced() {
        danMessage(d_, DanMessage::UnfinishedConstruct, Name_text(m_));
        danSystem(d_, systemInternal);  // the row is fatal; never reached
    }

    void statement(std::size_t i) {
        const InsRecord& ins = mod_.statements[i];
        Swap_memCheck(d_);
        clearRow(lev_.useRows[at(S())]);
        clearRow(lev_.modRows[at(S())]);
        w_.ins = ins;
        Position_set(d_, ins);
        const std::vector<std::uint8_t>& body = i < mod_.statementBodies.size() ? mod_.statementBodies[i] : empty_;

        if (isPragmaType(ins.type)) {
            pragma(ins, body);
            return;
        }
        w_.tokens = statementWords(StatementNamesRecord{body});

        if (ins.lab1 != 0 || ins.type == typeEndIf || ins.type == typeEndDo) w_.afterJump = false;
        if (w_.afterJump) {
            danMessage(d_, DanMessage::InaccessibleStatement);
            w_.afterJump = false;
        }
        if (ins.type == typeGoto || ins.type == typeArithmeticIf) w_.afterJump = true;

        switch (ins.type) {
        case typeAssignment: case typeArithmeticIf: case typeDo: case typeContinue: case typeCall: case typeIo:
        case typeEndDo: case kLogicalIfType + typeGoto: w_.unconditional = true; break;
        default: w_.unconditional = false; break;
        }
        w_.stmtTime = ins.cost + (ins.type == typeDo ? costs_.LOOP_ORG : 0.0);
        w_.stmtTimes = Times{};
        w_.stmtTimes.time = w_.stmtTime;

        LoopInfo& info = lev_.loopInfo[at(lev_.curLevel)];
        if (info.reachLine <= ins.start) info.jumpFlag = 0;

        if (ins.type == typeElseIf || ins.type == typeElse) elseBranch(ins.type);
        if (ins.type == typeEndIf) endIf();

        Row& use = lev_.useRows[at(S())];
        Row& mod = lev_.modRows[at(S())];
        use[at(control())] = 1;
        if (ins.type == typeIo || ins.type == kLogicalIfType + typeIo) use[kFilePseudoName] = mod[kFilePseudoName] = 1;
        if (ins.type == typeDo || ins.type == typeIo || ins.type == kLogicalIfType + typeIo) w_.straightLine = false;
        std::size_t callMarker = names();
        w_.readsClock = false;

        if (d_.opt.optLevel >= 1) {
            for (int n = mod_.G; n < N() - 1; ++n)
                if (use[at(n)] != 0 && mod[at(n)] != 0) {
                    Rec_statement(d_, ins.start);
                    break;
                }
        }
        w_.stmtTimes.balance = w_.stmtTime;
        if (callMarker + 1 < w_.tokens.size()) {
            Call_apply(d_, m_, callMarker);
            w_.straightLine = false;
        }
        if (w_.pendingTimeFlag) {
            double t = w_.pendingTime * costs_.TICKS_PER_SECOND;
            w_.stmtTime = w_.stmtTimes.balance = t;
        }
        w_.pendingTimeFlag = false;
        if (d_.opt.optLevel >= 1) Rec_exitLevel(d_, S());
        w_.tokens.clear();

        members();
        fold();
        dimensionVariables();
        times(ins);
        Label_statementJumps(d_);
        leavingBranchOnce(ins);
        definitions();
        // A statement that reads a clock stays in its place on the master:
        // the file pseudo-name keeps it out of the statement groups that
        // run side by side. The loops around it never see that name.
        if (w_.readsClock) use[kFilePseudoName] = mod[kFilePseudoName] = 1;
        output();
        if (ins.type == typeDo) enterLoop();
        if (ins.type == typeIfThen) openIf();
        for (int close = Label_loopsClosedHere(d_); close > 0; --close) closeLoop(ins.type == typeEndDo);
    }

    void pragma(const InsRecord& ins, const std::vector<std::uint8_t>& body) {
        if (ins.type == pragmaPardo || ins.type == pragmaSeqdo || ins.type == pragmaDo)
            Loop_pragmaDo(d_, lev_.curLevel, ins.type, body);
        if (ins.type == pragmaData) {
            std::optional<PragmaTimeHeader> time = decodePragmaHead(pragmaData, body).time;
            if (!time) danDatabaseError(d_);
            w_.pendingTimeFlag = (time->given & 0xFF) != 0;
            w_.pendingTime = time->seconds;
        }
    }

    // The open constructs must end innermost first.
    void requireIf() {
        if (w_.constructs.empty() || w_.blockDepth < 2) danFatal(d_, DanFatal::TooManyEndIfs);
        if (w_.constructs.back() != 'I') unbalanced();
    }

    void elseBranch(std::int32_t type) {
        requireIf();
        int dd = depth();
        int k = w_.ifDepth;
        if (type == typeElseIf) ++w_.ifBranches[at(k)];
        if (w_.ifState[at(k)] == 0) {
            w_.defRows[at(dd - 1)] = w_.defRows[at(dd)];
            w_.minTime[at(dd - 1)] = w_.minTime[at(dd)];
        } else {
            andRow(w_.defRows[at(dd - 1)], w_.defRows[at(dd)]);
            w_.minTime[at(dd - 1)] = std::min(w_.minTime[at(dd - 1)], w_.minTime[at(dd)]);
        }
        w_.defRows[at(dd)] = w_.defRows[at(dd - 2)];
        w_.sumTime[at(dd - 2)] += w_.sumTime[at(dd)];
        w_.minTime[at(dd)] = w_.sumTime[at(dd)] = 0;
        w_.ifState[at(k)] = type == typeElseIf ? 1 : 2;
        w_.branchFirstLevel[at(k)] = lev_.levelCount + 1;
        w_.branchFirstRecord[at(k)] = w_.timeRecords.size();
    }

    void endIf() {
        requireIf();
        int& dd = depth();
        int k = w_.ifDepth;
        w_.minTime[at(dd - 1)] = std::min(w_.minTime[at(dd - 1)], w_.minTime[at(dd)]);
        w_.sumTime[at(dd - 2)] += w_.sumTime[at(dd)];
        dd -= 2;
        w_.minTime[at(dd)] += w_.minTime[at(dd + 1)];
        for (int b = 0; b < w_.ifBranches[at(k)]; ++b) {
            w_.branchFactor *= 2;
            w_.levelReps[at(lev_.curLevel)] *= 2;
        }
        w_.afterJump = false;
        Row both = w_.defRows[at(dd + 1)];
        andRow(both, w_.defRows[at(dd + 2)]);
        if (w_.ifState[at(k)] == 1) andRow(w_.defRows[at(dd)], both);
        else w_.defRows[at(dd)] = both;
        clearRow(w_.defRows[at(dd + 1)]);
        clearRow(w_.defRows[at(dd + 2)]);
        w_.ifState[at(k)] = 0;
        w_.ifDepth = k - 1;
        w_.constructs.pop_back();
    }

    // The name index of a NameId word; a word outside the module's names is
    // a database error.
    int nameOf(std::int32_t word) {
        std::int64_t n = nameIndexOfId(word, mod_.G);
        if (n < 0 || n >= N()) danDatabaseError(d_);
        return static_cast<int>(n);
    }

    // The defined and used names of the statement; returns the position of
    // the call-group marker (the end of the words when there is none).
    std::size_t names() {
        StatementNames items;
        const StatementNamesFault fault = decodeStatementNames(w_.tokens, items);
        for (const NameItemWords& item : items.defined) name(item, false);
        for (const NameItemWords& item : items.used) name(item, true);
        // A subscript group that runs to the end of the words.
        if (fault == StatementNamesFault::unendedItem) danDatabaseError(d_);
        return items.usedMarker;
    }

    void name(const NameItemWords& item, bool used) {
        const bool underIf = w_.ins.type > kLogicalIfType;
        w_.stmtTime += costs_.ADD_LOAD;
        if (item.word == kNoName) return;
        int n = nameOf(item.word);
        if (used) {
            lev_.useRows[at(S())][at(n)] = 1;
        } else {
            lev_.modRows[at(S())][at(n)] = 1;
            // Assigned under a logical IF, it may keep its value: that
            // value flows through unless nothing can read it later.
            if (underIf && !(plainScalar(n) && !live_->liveAfterStatement(current_, n)))
                lev_.useRows[at(S())][at(n)] = 1;
        }
        if (isArray(d_, n)) {
            if (item.subscripted) w_.stmtTime += costs_.FIRST_INDEX + costs_.INDEXATION * (mod_.numDims[at(n)] - 1);
            reference(n, item.position, item.subscripted, used);
            if (!used && underIf) reference(n, item.position, item.subscripted, true);
        }
    }

    std::size_t reference(int n, std::size_t k, bool subscripted, bool isUse) {
        if (subscripted) return Sec_addRef(d_, w_.tokens, k, isUse);
        Sec_addWholeRef(d_, n, isUse);
        return k;
    }

    // Within a module a mapped COMMON member is always its local.
    void members() {
        for (Row* row : {&lev_.useRows[at(S())], &lev_.modRows[at(S())]}) {
            for (int g = 2; g < mod_.G; ++g) {
                int v = mod_.memberLocal[at(g)];
                if (v != 0 && (*row)[at(g)] != 0) (*row)[at(v)] = 1;
            }
            for (int n = mod_.G + 1; n < N() - 1; ++n) {
                int g = mod_.memberGlobal[at(n)];
                if (g != 0 && (*row)[at(n)] != 0) (*row)[at(g)] = 0;
            }
        }
    }

    // Exposed uses and the modified names into the innermost open level.
    void fold() {
        const int L = lev_.curLevel;
        const int dd = depth();
        const Row& use = lev_.useRows[at(S())];
        const Row& mod = lev_.modRows[at(S())];
        Row& exposed = w_.exposed;
        for (int n = 0; n < N() - 1; ++n) {
            bool covered = w_.defRows[at(dd)][at(n)] != 0 && (!isArray(d_, n) || Sec_modCoversUse(d_, L, S(), n) == 1);
            exposed[at(n)] = use[at(n)] != 0 && !covered;
        }
        exposed[at(control())] = 0;
        Row& levelUse = lev_.useRows[at(L)];
        Row& levelMod = lev_.modRows[at(L)];
        for (int n = 0; n < N(); ++n) {
            if (exposed[at(n)] != 0) levelUse[at(n)] = 1;
            if (n < N() - 1 && mod[at(n)] != 0) levelMod[at(n)] = 1;
        }
        for (int n = mod_.G + 1; n < N() - 1; ++n) {
            if (!isArray(d_, n)) continue;
            if (exposed[at(n)] != 0) Sec_mergeUse(d_, L, S(), n);
            if (mod[at(n)] != 0) Sec_mergeMod(d_, L, S(), n);
        }
        // A statement a jump may skip may leave the name as it was: that
        // value flows on, unless nothing reads it after the loop.
        if (lev_.loopInfo[at(L)].jumpFlag != 0)
            for (int n = 0; n < N() - 1; ++n) {
                if (mod[at(n)] == 0 || deadAfterLoop(n, L)) continue;
                levelUse[at(n)] = 1;
                if (isArray(d_, n)) Sec_modAlsoUse(d_, L, n);
            }
    }

    // A bound variable that changes: the arrays it dimensions no longer have
    // the size the later stages would transfer.
    void dimensionVariables() {
        for (int n = mod_.G + 1; n < N() - 1; ++n) {
            if (mod_.isDimVar[at(n)] == 0 || lev_.modRows[at(S())][at(n)] == 0) continue;
            danMessage(d_, DanMessage::SubscriptVariableModified, Name_text(n));
            const std::string& name = mod_.locNames[at(n - mod_.G)];
            for (int a = mod_.G; a < N(); ++a)
                for (const BoundTexts& t : mod_.boundTexts[at(a)])
                    if (t.lower == name || t.upper == name) mod_.unreliable[at(a)] = 1;
        }
    }

    void times(const InsRecord& ins) {
        const int L = lev_.curLevel;
        Times& t = w_.stmtTimes;
        t.time = w_.stmtTime;
        t.numReps = w_.branchFactor;
        t.numIters = 0;
        if (ins.type == typeIfThen || ins.type == typeElseIf) {
            w_.branchFactor /= 2;
            w_.levelReps[at(L)] /= 2;
        }
        if (ins.type > kLogicalIfType && ins.numCalls != 0) {
            t.balance /= 2;
            t.time /= 2;
        }
        w_.minTime[at(depth())] += w_.levelReps[at(L)] * t.balance;
        w_.sumTime[at(depth())] += w_.levelReps[at(L)] * t.time;
        encodeTimesRecord(w_.timeRecords, t);
    }

    // A branch of an IF block that ends by leaving the innermost loop (an
    // unconditional GO TO past its end, EXIT, RETURN) runs at most once per
    // execution of that loop: a search that stops where it inserts, with
    // the insertion's own loop in that branch. Its time so far moves from
    // the loop's iterations to the loop's once-only time.
    void leavingBranchOnce(const InsRecord& ins) {
        const int L = lev_.curLevel;
        if (L <= 0 || depth() <= w_.levelBlock[at(L)]) return;
        LoopInfo& info = lev_.loopInfo[at(L)];
        bool leaves = ins.type == typeExit || ins.type == typeReturn;
        if (ins.type == typeGoto && ins.lab2 > 0) leaves = Label_line(d_, ins.lab2) > info.endLine;
        if (!leaves) return;
        info.exitTime += w_.sumTime[at(depth())];
        w_.sumTime[at(depth())] = 0;
        // The branch's statements and loops (all closed by now) run as often
        // as it: their repetitions are divided by the loop's count when it
        // is known, at its end.
        for (int k = std::max(w_.branchFirstLevel[at(w_.ifDepth)], L + 1); k <= lev_.levelCount; ++k)
            info.onceLevels.push_back(k);
        info.onceRecords.emplace_back(w_.branchFirstRecord[at(w_.ifDepth)], w_.timeRecords.size());
        // What follows in the branch (past a label) is counted afresh.
        w_.branchFirstRecord[at(w_.ifDepth)] = w_.timeRecords.size();
        w_.branchFirstLevel[at(w_.ifDepth)] = lev_.levelCount + 1;
    }

    void definitions() {
        const int L = lev_.curLevel;
        const int dd = depth();
        Row& use = lev_.useRows[at(S())];
        const Row& mod = lev_.modRows[at(S())];
        if (!w_.unconditional) {
            for (int n = mod_.G; n < N() - 1; ++n) {
                if (mod[at(n)] == 0) continue;
                use[at(n)] = 1;
                if (isArray(d_, n)) Sec_modAlsoUse(d_, S(), n);
            }
        } else if (lev_.loopInfo[at(L)].reachLine <= w_.ins.start) {
            Row& def = w_.defRows[at(dd)];
            for (int n = mod_.G; n < N() - 1; ++n) {
                if (mod[at(n)] == 0) continue;
                if (!isArray(d_, n)) {
                    def[at(n)] = 1;
                } else if (Sec_modsJoin(d_, L, S(), n, dd) == 0) {
                    def[at(n)] = 0;
                } else {
                    def[at(n)] = 1;
                    Sec_mergeMod(d_, L, S(), n);
                }
            }
        }
        Sec_unknownModsUsed(d_, S(), dd);
        for (int n = mod_.G + 1; n < N() - 1; ++n)
            if (isArray(d_, n) && mod[at(n)] != 0) Sec_mergeMod(d_, L, S(), n);
    }

    // The statement's section lists to %d.AR, its rows to %d.IO.
    void output() {
        encodeSectionLists(w_.sectionRecords, levelSectionLists(d_, S()));
        lev_.useSections[at(S())].sections.clear();
        lev_.modSections[at(S())].sections.clear();
        encodePackedRow(w_.statementRows, lev_.useRows[at(S())], N());
        encodePackedRow(w_.statementRows, lev_.modRows[at(S())], N());
    }

    void enterLoop() {
        int& dd = depth();
        ++dd;
        if (at(dd) >= w_.defRows.size()) danSystem(d_, systemInternal);
        clearRow(w_.defRows[at(dd)]);
        w_.constructs.push_back('D');
        Loop_enter(d_, dd);
        const int L = lev_.curLevel;
        Times& t = lev_.levelTimes[at(L)];
        t.numReps = w_.branchFactor;
        t.balance = t.time = 0;
        w_.levelReps[at(L)] = 1.0;
        w_.levelBlock[at(L)] = dd;
        w_.minTime[at(dd)] = w_.sumTime[at(dd)] = 0;
    }

    void openIf() {
        int& dd = depth();
        if (at(dd) + 2 >= w_.defRows.size() || at(w_.ifDepth) + 1 >= w_.ifState.size()) danSystem(d_, systemInternal);
        ++dd;
        w_.defRows[at(dd)] = w_.defRows[at(dd - 1)];
        w_.minTime[at(dd)] = w_.sumTime[at(dd)] = 0;
        ++dd;
        w_.defRows[at(dd)] = w_.defRows[at(dd - 2)];
        w_.minTime[at(dd)] = w_.sumTime[at(dd)] = 0;
        ++w_.ifDepth;
        w_.ifState[at(w_.ifDepth)] = 0;
        w_.branchFirstLevel[at(w_.ifDepth)] = lev_.levelCount + 1;
        w_.branchFirstRecord[at(w_.ifDepth)] = w_.timeRecords.size();
        w_.ifBranches[at(w_.ifDepth)] = 1;
        w_.constructs.push_back('I');
    }

    void closeLoop(bool endDo) {
        // A DO must end inside the construct it began in.
        if (w_.constructs.empty() || w_.constructs.back() != 'D' || depth() < 1) unbalanced();
        w_.constructs.pop_back();
        const int L = lev_.curLevel;
        int& dd = depth();
        Row& levelMod = lev_.modRows[at(L)];
        if (lev_.loopInfo[at(L)].exitFlag != 0) levelMod[at(control())] = 1;
        const std::int32_t step = mod_.loops[at(L)].record.step();
        for (int n = 0; n < N(); ++n) {
            if (levelMod[at(n)] == 0) continue;
            if (step != 1 && step != -1 && isArray(d_, n))
                w_.defRows[at(dd - 1)][at(n)] = w_.defRows[at(dd)][at(n)] = 0;
            // A name the body may leave unassigned (assigned in one branch of
            // a block IF) keeps the value it had before the loop: that value
            // flows into the loop even when the module assigned it earlier.
            // A parallel run moves an array's section back whole, so the
            // elements a worker skips must first carry the master's values;
            // a scalar's last value may come from any iteration, so the loop
            // must stay sequential.
            if (w_.defRows[at(dd)][at(n)] == 0 && !deadAfterLoop(n, L)) {
                lev_.useRows[at(L)][at(n)] = 1;
                if (isArray(d_, n)) Sec_modAlsoUse(d_, L, n);
            }
        }
        --dd;
        if (endDo) w_.afterJump = false;
        Loop_exit(d_, dd, [this](int a, int level) { return deadAfterLoop(a, level); });
        const LoopInfo& e = lev_.loopInfo[at(lev_.curLevel)];
        if (!(e.startLine < e.reachLine))
            for (int n = 0; n < N(); ++n)
                if (w_.defRows[at(dd + 1)][at(n)] != 0) w_.defRows[at(dd)][at(n)] = 1;
    }

    void finish() {
        if (depth() > 0 || !w_.constructs.empty()) unbalanced();
        Times& t0 = lev_.levelTimes[0];
        // The module's body runs once each time the module runs, as a loop's
        // region counts one entry; the later stages scale it by the module's
        // execution count, and a 0 here made the program's time 0.
        t0.numReps = 1.0;
        t0.balance = w_.minTime[0];
        t0.time = w_.sumTime[0];
        for (int n = 0; n < N(); ++n) {
            if (lev_.modRows[0][at(n)] == 0 || w_.defRows[0][at(n)] != 0) continue;
            lev_.useRows[0][at(n)] = 1;
            if (isArray(d_, n)) Sec_modAlsoUse(d_, 0, n);
        }
        Sec_unknownModsUsed(d_, 0, depth());
        Rec_finishLevel(d_, 0);
        Fpr_write(d_, m_);
        Rec_writeFile(d_);
        Position_report(d_);
    }

    Dan& d_;
    int m_;
    ModuleTables& mod_;
    LevelTables& lev_;
    WalkState& w_;
    const ProfileParams& costs_;
    const std::vector<std::uint8_t> empty_;
    std::optional<Liveness> live_;
    std::size_t current_ = 0;  // index of the statement being analysed
};

}  // namespace

void Stmt_analyseModule(Dan& d, int m) { Walk(d, m).run(); }

}  // namespace zarn::dan
