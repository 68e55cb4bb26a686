// DO-loop analysis: decides whether the iterations of a loop may run in
// parallel, honours PARDO and SEQDO, reports every reason against it, lists
// reductions and inductions, has the loop described for the generator, walks
// the loop body and records the loop in <n>.lpf. The DO statement's own rows
// are widened by the whole loop, so that the enclosing segment sees the loop
// as one statement.
#include "pan/loops/loops.h"

#include <algorithm>
#include <set>

#include "formats/parallel/report_markers.h"
#include "stage/names.h"
#include "stage/progress.h"
#include "stage/source.h"

namespace zarn {

namespace {

std::string dashes() { return std::string(72, '-'); }

void andInto(Row& target, const Row& other) {
    for (std::size_t i = 0; i < target.size(); ++i) target[i] &= i < other.size() ? other[i] : 0;
}

// The PARDO or SEQDO right after a DO statement belongs to it.
void takeLoopPragma(PanState& s) {
    auto next = s.ins.peek(kInsRecordSize);
    InsRecord r;
    ByteReader reader(next);
    if (next.size() != kInsRecordSize || !decodeInsRecord(reader, r)) return;
    if (r.type != pragmaPardo && r.type != pragmaSeqdo) return;
    Pan_nextInsRecord(s);
    Pan_progressPosition(s);
    Pan_readStatement(s);
}

void listReductionVariables(PanState& s, LoopAnalysis& a) {
    const DoLoop& loop = s.m.doLoops[static_cast<std::size_t>(a.region)];
    bool first = true;
    for (int k = 0; k < s.T(); ++k) {
        int kind = Pan_recKind(s, a.region, k);
        if (kind == recUntouched) continue;
        if (first) Pan_listf(s, "\nREDUCTION VARAIBLES:\n");
        first = false;
        Pan_listf(s, "        %s : ", Name_text(k));
        switch (kind) {
            case recAdditive: Pan_listf(s, "SUM\n"); break;
            case recProduct: Pan_listf(s, "MUL\n"); break;
            case recUserReduction: Pan_listf(s, "USER DEFINED\n"); break;
            default:
                if (kind < kRecurrenceFormKind) Pan_fatal(s, systemInternal);
                Pan_listf(s, "INDUCTION");
                if (kind == recInductionRead) {
                    Pan_listf(s, " (CHANGED BEFORE USE)");
                } else if (kind == recInductionCarried) {
                    Pan_listf(s, " (CHANGED AFTER USE)");
                } else if (kind == recInduction) {
                    auto it = s.m.recText[static_cast<std::size_t>(a.region)].find(k);
                    std::string inc = it != s.m.recText[static_cast<std::size_t>(a.region)].end() ? it->second : "";
                    std::string name = Name_text(k);
                    Pan_listf(s, " (%s = %s + (%s - (%s) + (%s)) / (%s) * (%s))", name.c_str(), name.c_str(),
                              loop.record.endText().c_str(), loop.record.startText().c_str(), loop.record.stepText().c_str(),
                              loop.record.stepText().c_str(),
                              inc.c_str());
                }
                Pan_listf(s, "\n");
                break;
        }
    }
}

void clearClass(PanState& s, int region, int k) {
    Pan_setRecKind(s, region, k, 0);
    s.m.recText[static_cast<std::size_t>(region)].erase(k);
    s.m.recSet[static_cast<std::size_t>(region)].erase(k);
}

// The loop's region: every name starts untouched in it, and its execution
// count is the enclosing one's times its own repetitions and iterations.
// Returns the region.
int openRegion(PanState& s, std::int32_t first) {
    ModuleTables& m = s.m;
    Pan_locate(s, first);
    int k = ++m.regionPos;
    if (k >= s.R()) Pan_databaseError(s, ": " + std::to_string(s.curModule) + ".dt0");
    for (int i = 0; i < s.T(); ++i)
        if (Pan_recKind(s, k, i) == recNone) Pan_setRecKind(s, k, i, recUntouched);
    TimesRecord& times = m.regions[static_cast<std::size_t>(k)];
    m.execCount = m.execCount * times.numReps * times.numIters;
    times.numReps = m.execCount;
    return k;
}

// The loop's rows and sections, and the DO statement described as an
// instruction of the enclosing level, whose rows take in the whole loop.
// Returns whether the loop jumps out (its MOD row holds the GOTO
// pseudo-name).
bool readLoopRows(PanState& s, LoopAnalysis& a, Row& stmtIn, Row& stmtOut, std::int32_t first) {
    int T = s.T();
    a.loopIn = Pan_readRow(s, s.dio);
    a.loopOut = Pan_readRow(s, s.dio);
    Pan_removeEmptyGlobals(s, a.loopIn);
    Pan_removeEmptyGlobals(s, a.loopOut);
    bool jumpsOut = rowHas(a.loopOut, T - 1);
    for (int i = 0; i <= T - 2; ++i) {
        if (rowHas(a.loopIn, i)) rowSet(stmtIn, i);
        if (rowHas(a.loopOut, i)) rowSet(stmtOut, i);
    }
    Pan_loadLoopSections(s, a.region);
    Pan_summariseLoopSections(s, a.region, a.loopIn, a.loopOut, stmtIn, stmtOut);
    Pan_describeConstruct(s, s.blockOpen != 0 ? desUserInstruction : desInstruction, s.R(), first, stmtIn, stmtOut, 0);
    return jumpsOut;
}

// A PARDO or SEQDO of the loop. A PARDO takes over the loop's data: a row
// whose list the pragma gives is emptied (the list stands for it), and
// otherwise each name the pragma describes leaves the row.
void applyLoopPragma(PanState& s, LoopAnalysis& a) {
    takeLoopPragma(s);
    if (s.pardoScope == 0 && s.pendingPardo != 0) s.pardoScope = s.rec.start;
    a.pardo = s.pendingPardo != 0;
    a.seqdo = s.pendingSeqdo != 0;
    if (!a.pardo) return;
    s.prag.loopWrites.assign(static_cast<std::size_t>(s.T()), 0);
    for (int i = 0; i < s.T(); ++i)
        if (rowHas(a.loopOut, i)) s.prag.loopWrites[static_cast<std::size_t>(i)] = 1;
    for (int side : {1, 0}) {
        Row& r = side == 1 ? a.loopIn : a.loopOut;
        if (s.prag.given[side]) {
            std::fill(r.begin(), r.end(), 0);
        } else {
            for (int i = 0; i < s.T(); ++i)
                if (s.prag.flagsB[side][static_cast<std::size_t>(i)]) rowClear(r, i);
        }
    }
}

// Progress and the listing's head of the loop. Returns whether the loop's
// findings are listed.
bool listLoopHead(PanState& s, const LoopAnalysis& a, std::int32_t first) {
    if (a.pardo) Progress_put(progressAction, "Analyzing DO loop");
    Pan_progressPosition(s);
    bool listLoops = s.opt.listing && s.opt.infoLoops;
    if (listLoops) {
        long line = 0;
        const char* file = Src_locate(s.source, first, line);
        Pan_listLine(s, "\n %s:  %s %ld ", file != nullptr ? file : "", kParLineLabel, line);
        Pan_listSeparator(s);
        Pan_listf(s, "\nACTION:\n       Processing DO loop. ");
        if (s.opt.text && s.opt.haveFirstFileName) {
            std::string text;
            int n = first;
            if (Src_getline(s.source, s.opt.firstFileName.c_str(), text, n))
                Pan_listf(s, "\n %s (%ld)| %s", s.curFile.c_str(), static_cast<long>(s.curStatement), text.c_str());
        }
    }
    return listLoops;
}

// What the loop's control flow rules out: STOP, file operations, jumps, a
// DO WHILE, a control variable the body modifies.
void controlFlowReasons(PanState& s, LoopAnalysis& a, int v) {
    int T = s.T();
    if (rowHas(a.common, 1)) {
        a.finding(panStopInPragma, "NOTE:   Loop contains STOP instructions", [&] { Pan_diag(s, panStopInPragma); });
        a.refuse();
    }
    if (rowHas(a.common, 0)) {
        a.finding(panFileOperationsInPragma, "NOTE:   Loop contains file operations",
                  [&] { Pan_diag(s, panFileOperationsInPragma); });
        a.refuse();
    }
    // A jump out of the loop (its MOD row holds the GOTO pseudo-name) or
    // one inside it (both rows hold it).
    if (rowHas(a.common, T - 1) || rowHas(a.loopOut, T - 1)) {
        Pan_notef(s, "NOTE:   Loop contains GOTOs\n");
        if (!a.pardo && s.opt.infoLoops) Pan_listf(s, "\nNOTE:   Loop contains GOTOs");
        a.refuse();
    }
    if (!a.concurrent) a.kill();
    if (v == T - 1) {
        // DO WHILE: its control variable and condition tie every
        // iteration to the one before, whatever the body.
        Pan_notef(s, "NOTE:   DO WHILE loop is never concurrent\n");
        if (!a.pardo && s.opt.infoLoops) Pan_listf(s, "\nNOTE:   DO WHILE loop is never concurrent");
        a.refuse();
        a.kill();
    } else if (rowHas(a.loopOut, v)) {
        std::string vt = Name_text(v);
        a.finding(panLoopParameterModified, "NOTE:   Loop parameter: '" + vt + "' is modifyed in the DO loop",
                  [&] { Pan_diag(s, panLoopParameterModified, vt); });
        a.refuse();
        a.kill();
    }
}

// A COMMON member of the module, or a global (a block or a member this
// module reaches only through its callees).
bool inCommon(const PanState& s, int i) {
    return i < s.G() || s.m.commonOf[static_cast<std::size_t>(i)] >= 0;
}

// Names written in the loop that share storage (EQUIVALENCE, or dummies
// bound to one actual) with a name read, or written later, in it.
void equivalenceReasons(PanState& s, LoopAnalysis& a) {
    ModuleTables& m = s.m;
    int T = s.T();
    for (int i = 2; i <= T - 2; ++i) {
        if (!rowHas(a.loopOut, i)) continue;
        auto pairs = [&](const FlagVector& group, PanMessage message, const char* word) {
            bool alias = message == panImplicitEquivalence;
            for (int j = 2; j <= T - 2; ++j) {
                if (j == i || !group[static_cast<std::size_t>(j)]) continue;
                bool readOnly = rowHas(a.loopIn, j) && !rowHas(a.loopOut, j);
                bool laterWrite = rowHas(a.loopOut, j) && j > i;
                if (!readOnly && !laterWrite) continue;
                // Two names of one array: the subscript test compares
                // them as it compares an array with itself.
                if (alias && Pan_oneArray(s, i, j)) {
                    a.oneArray.emplace_back(i, j);
                    continue;
                }
                a.refuse();
                Pan_setRecKind(s, a.region, i, recUntouched);
                Pan_setRecKind(s, a.region, j, 0);
                std::string it = Name_text(i), jt = Name_text(j);
                a.finding(message, std::string("NOTE:   ") + word + "(" + it + "," + jt + ") prevents parallelization",
                          [&] { Pan_diag(s, message, it, jt); });
                // A dummy that a caller binds to COMMON storage this loop
                // also reaches through the block: nothing in the routine
                // shows it, so the warning names both at the loop's line.
                if (alias && !a.pardo && (inCommon(s, i) || inCommon(s, j))) Pan_diag(s, message, it, jt);
            }
        };
        int g = m.eqGroup[static_cast<std::size_t>(i)];
        if (g >= 0) pairs(m.eqMembers[static_cast<std::size_t>(g)], panEquivalence, "Equivalence ");
        int al = m.aliasGroup[static_cast<std::size_t>(i)];
        if (al >= 0 && m.aliasMembers[static_cast<std::size_t>(al)][static_cast<std::size_t>(i)])
            pairs(m.aliasMembers[static_cast<std::size_t>(al)], panImplicitEquivalence, "Implicit equivalence ");
    }
}

// Members of one COMMON block follow one another in storage: a section
// that runs past a member's end lies in the next member, and dummies that
// calls bind to two members of one block are two windows on it. A name
// whose sections in the loop provably reach past its own storage (a range
// of known ends past a declared bound, a dummy declared longer than a call
// passes) may touch any name of its block, so a pair of them, one written,
// is refused as an alias pair, with warning 3419 at the loop's line. A
// reach nothing bounds (an end that does not compare with the bound, an
// index array, a product) is taken to stay in its member: Fortran keeps a
// subscript inside its array, and the sparse products and the strided
// reads over blocks of arrays that scientific codes are built on read
// through such subscripts. Pairs that EQUIVALENCE or an alias group
// already relate are equivalenceReasons' own.
void blockReachReasons(PanState& s, LoopAnalysis& a) {
    ModuleTables& m = s.m;
    const int T = s.T();
    std::vector<int> touched;
    for (int i = 2; i <= T - 2; ++i)
        if ((rowHas(a.loopIn, i) || rowHas(a.loopOut, i)) && !m.storageBlocks[static_cast<std::size_t>(i)].empty())
            touched.push_back(i);
    if (touched.size() < 2) return;
    auto shareBlock = [&](int i, int j) {
        for (int b : m.storageBlocks[static_cast<std::size_t>(i)]) {
            const auto& other = m.storageBlocks[static_cast<std::size_t>(j)];
            if (std::find(other.begin(), other.end(), b) != other.end()) return true;
        }
        return false;
    };
    auto related = [&](int i, int j) {
        int g = m.eqGroup[static_cast<std::size_t>(i)];
        if (g >= 0 && m.eqMembers[static_cast<std::size_t>(g)][static_cast<std::size_t>(j)]) return true;
        int al = m.aliasGroup[static_cast<std::size_t>(i)];
        return al >= 0 && m.aliasMembers[static_cast<std::size_t>(al)][static_cast<std::size_t>(j)];
    };
    std::set<std::pair<int, int>> reported;
    for (int i : touched) {
        if (!Pan_isArray(s, i) || !Pan_pastOwnStorage(s, a, i)) continue;
        for (int j : touched) {
            if (j == i || !shareBlock(i, j) || related(i, j)) continue;
            if (!rowHas(a.loopOut, i) && !rowHas(a.loopOut, j)) continue;
            if (!reported.insert({std::min(i, j), std::max(i, j)}).second) continue;
            a.refuse();
            std::string it = Name_text(i), jt = Name_text(j);
            a.finding(panImplicitEquivalence, "NOTE:   Implicit equivalence (" + it + "," + jt + ") prevents parallelization",
                      [&] { Pan_diag(s, panImplicitEquivalence, it, jt); });
            if (!a.pardo) Pan_diag(s, panImplicitEquivalence, it, jt);
        }
    }
}

// A name longer than the generated program can carry with its suffixes.
void tooLongName(PanState& s, LoopAnalysis& a, const char* what, int name) {
    if (std::string(Name_text(name)).size() <= 22) return;
    std::string note = std::string("NOTE:   ") + what + " '" + Name_text(name) + "' has too long name";
    Pan_notef(s, "%s\n", note.c_str());
    if (s.opt.infoLoops) Pan_listf(s, "\n%s", note.c_str());
    a.refuse();
}

// Reductions and inductions (found, or given by a PARDO) are no
// dependences: they leave the names read and written.
void classifyRecurrences(PanState& s, LoopAnalysis& a) {
    int k = a.region, T = s.T();
    a.common = a.loopIn;
    andInto(a.common, a.loopOut);
    for (int i = 0; i < T; ++i) {
        int kind = Pan_recKind(s, k, i);
        if (kind == recNone) kind = recUntouched;
        if (a.pardo) {
            // The pragma's own induction variables keep the class the
            // analysis found: they are no reductions and no dependences.
            bool userInduction = s.prag.flagsB[3][static_cast<std::size_t>(i)] && kind >= kRecurrenceFormKind;
            if (s.prag.flagsB[2][static_cast<std::size_t>(i)]) kind = recUserReduction;
            else if (s.prag.given[2] && !userInduction) kind = recUntouched;
            if (!Pan_isArray(s, i) && s.prag.flagsB[1][static_cast<std::size_t>(i)] &&
                s.prag.flagsB[0][static_cast<std::size_t>(i)])
                rowSet(a.common, i);
        }
        if (kind == recUntouched) clearClass(s, k, i);
        else Pan_setRecKind(s, k, i, kind);
        if (kind != recUntouched) {
            rowClear(a.common, i);
            tooLongName(s, a, "Reduction/induction variable", i);
        }
    }
}

// Scalars both read and written, and arrays written without sections.
void scalarAndArrayReasons(PanState& s, LoopAnalysis& a) {
    int G = s.G(), T = s.T();
    for (int i = 2; i <= T - 2; ++i) {
        if (Pan_recKind(s, a.region, i) != recUntouched) continue;
        bool array = Pan_isArray(s, i);
        if (rowHas(a.common, i) && !array) {
            a.refuse();
            a.kill();
            if (s.opt.infoLoops) {
                std::string name = Name_text(i);
                bool module = i < G && s.isModule[static_cast<std::size_t>(i)];
                if (!module) a.noteOf(panRecursiveVariable, "NOTE:   Possibly recursive variable: '" + name + "'");
                if (a.pardo) Pan_diag(s, panRecursiveVariable, name);
                else Pan_listf(s, "\nNOTE:   Possibly recursive variable: '%s'", name.c_str());
            }
        } else if (rowHas(a.loopOut, i) && array) {
            bool listed = false;
            for (const SectionRecord& e : s.m.loopMod)
                if (e.array == i) listed = true;
            if (!listed) {
                std::string name = Name_text(i);
                a.refuse();
                a.noteOf(panNotEnoughInformation, "NOTE:   No information on array '" + name + "'");
                Pan_listf(s, "\nNOTE:   No information on array '%s'", name.c_str());
                if (a.pardo) Pan_diag(s, panNotEnoughInformation, name);
            }
        }
    }
}

// Modules with SAVE data that the loop calls.
void savedModuleReasons(PanState& s, LoopAnalysis& a) {
    for (int i = 2; i < s.G(); ++i) {
        if (!rowHas(a.loopIn, i) || !rowHas(a.loopOut, i) || !s.isModule[static_cast<std::size_t>(i)] ||
            s.globalLength[static_cast<std::size_t>(i)] <= 0)
            continue;
        a.refuse();
        std::string name = Name_text(i);
        if (a.pardo) {
            Pan_diag(s, panSaveInModule, name);
        } else if (s.opt.infoLoops) {
            Pan_notef(s, "NOTE:   Usage of SAVE in module %s inhibits parallelism\n", name.c_str());
            Pan_listf(s, "\nNOTE:   Usage of SAVE in module %s inhibits parallelism", name.c_str());
        }
    }
}

// Every reason against running the iterations in parallel, each noted and
// reported; a SEQDO refuses the loop without looking.
void findReasons(PanState& s, LoopAnalysis& a, int v) {
    a.common = a.loopIn;
    andInto(a.common, a.loopOut);
    if (a.seqdo) {
        a.refuse();
        return;
    }
    controlFlowReasons(s, a, v);
    equivalenceReasons(s, a);
    blockReachReasons(s, a);
    tooLongName(s, a, "Loop parameter", v);
    classifyRecurrences(s, a);
    scalarAndArrayReasons(s, a);
    Pan_arrayTest(s, a);
    savedModuleReasons(s, a);
    Pan_asteriskChecks(s, a);
}

// The verdict as the listing gives it: a pragma's, else the analysis's.
bool verdict(PanState& s, LoopAnalysis& a) {
    bool r;
    if (s.opt.infoLoops) Pan_listf(s, "\nRESULT:");
    if (a.seqdo) {
        if (s.opt.infoLoops) Pan_listf(s, "\n       Parallelization is prohibited by pragma\n");
        r = false;
    } else if (a.pardo) {
        r = true;
        if (s.opt.infoLoops) Pan_listf(s, "\n       Loop is parallelized by pragma\n");
    } else {
        r = a.concurrent;
        if (s.opt.infoLoops) Pan_listf(s, r ? "\n       Loop is concurrent\n" : "\n       Loop is not concurrent\n");
    }
    if (r && s.opt.infoLoops) listReductionVariables(s, a);
    return r;
}

// Whether the loop, and the level around it, stay candidates of the
// forefront method; the loop's row becomes the forefront of its body.
void updateForefront(PanState& s, LoopAnalysis& a) {
    FlagVector& row = *a.row;
    for (int i = s.G(); i < s.T(); ++i)
        if (Pan_isArray(s, i) && rowHas(a.common, i) && !row[static_cast<std::size_t>(i)]) a.kill();
    for (int i = s.G(); i < s.T(); ++i)
        if (row[static_cast<std::size_t>(i)] != (*a.enclosing)[static_cast<std::size_t>(i)]) {
            (*a.enclosing)[0] = 0;
            break;
        }
    s.forefront = a.row;
    s.blockOpen = 0;
}

// Automatic parallelization switched off for the module or the run turns a
// concurrent loop sequential (a PARDO still counts); the loop body is then
// described once, as parallel or with the reasons it is not. Returns the
// final verdict.
bool describeLoopBody(PanState& s, LoopAnalysis& a, bool r, std::int32_t first, bool listLoops) {
    const DoLoop& loop = s.m.doLoops[static_cast<std::size_t>(a.region)];
    if (!a.pardo && (!s.modulePar || !s.opt.loops)) {
        if (r && s.opt.infoLoops) Pan_listf(s, "\nNOTE:   AUTOMATIC PARALLELIZATION IS SWITCHED OFF");
        r = false;
    }
    if (loop.record.start() == notConstant || loop.record.end() == notConstant)
        Pan_notef(s, "NOTE:   Efficiency of DO loop depends on boundary values\n");
    if (listLoops) Pan_listSeparator(s);

    int userType = a.pardo ? desUserLoopBody : desLoopBody;
    if (r) {
        r = Pan_describeConstruct(s, userType, a.region, first, a.loopIn, a.loopOut, 0) != 0;
    } else {
        int type = a.pardo ? desUserLoopBody : (a.seqdo ? desUserSequentialLoopBody : desLoopBody);
        Pan_describeConstruct(s, type, a.region, first, a.loopIn, a.loopOut, 1);
    }
    Pan_writeNote(s);
    s.prag.pardoText.reset();
    Pan_freeSections(s, a.region);
    s.pendingPardo = s.pendingSeqdo = 0;
    return r;
}

}  // namespace

bool Pan_analyseDoLoop(PanState& s, Row& stmtIn, Row& stmtOut, std::int32_t first) {
    ModuleTables& m = s.m;
    double savedCount = m.execCount;
    int k = openRegion(s, first);
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(k)];
    int v = loop.variable;

    // The loop's forefront row and its node of <n>.lpf.
    FlagVector row(static_cast<std::size_t>(s.T()), 0);
    row[0] = 1;
    FlagVector* enclosing = s.forefront;
    if ((*enclosing)[1] < 255) ++(*enclosing)[1];
    std::size_t node = Pan_appendNode(s);
    ++s.lpfDepth;

    LoopAnalysis a(s);
    a.region = k;
    a.row = &row;
    a.enclosing = enclosing;

    bool jumpsOut = readLoopRows(s, a, stmtIn, stmtOut, first);
    applyLoopPragma(s, a);
    bool listLoops = listLoopHead(s, a, first);
    findReasons(s, a, v);
    bool r = verdict(s, a);
    updateForefront(s, a);
    r = describeLoopBody(s, a, r, first, listLoops);

    // The body, then the loop's record.
    s.openDoLabels.push_back(std::max(loop.record.label, 0));
    s.openRegions.push_back(k);
    Pan_walkStatements(s);
    s.openRegions.pop_back();
    s.openDoLabels.pop_back();
    if (s.loopsToClose > 0) --s.loopsToClose;  // this loop is left; an enclosing one may end here too
    s.blockOpen = s.blockStart;
    if (r) s.lpfNodes[node].values = {1, first, s.rec.start};
    if (a.pardo) s.pendingPardo = s.pardoScope = 0;

    // The loop variable stays an output of the DO statement unless it is
    // provably dead after the loop, so a later read is ordered after it.
    if (!rowHas(m.localRow, v)) rowClear(stmtOut, v);

    // The forefront method's chance; back to the enclosing level.
    if (!r && row[0] == 1 && row[1] == 1) {
        Pan_listf(s, "\nPOSSIBILITIES:\n       Loop line: %d is parallelizable by the forefront method", static_cast<int>(first));
        Pan_listf(s, "\n%s", dashes().c_str());
    }
    m.recText[static_cast<std::size_t>(k)].clear();
    m.recSet[static_cast<std::size_t>(k)].clear();
    s.forefront = enclosing;
    --s.lpfDepth;
    m.execCount = savedCount;
    return jumpsOut;
}


}  // namespace zarn
