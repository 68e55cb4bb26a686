// DO-loop analysis: decides whether the iterations of a loop may run in
// parallel, honours PARDO and SEQDO, reports every reason against it, lists
// reductions and inductions, has the loop described for the generator, walks
// the loop body and records the loop in <n>.lpf. The DO statement's own rows
// are widened by the whole loop, so that the enclosing segment sees the loop
// as one statement.
#include "pan/loops/loops.h"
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
                              loop.texts[1].c_str(), loop.texts[0].c_str(), loop.texts[2].c_str(), loop.texts[2].c_str(),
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

}  // namespace

bool Pan_analyseDoLoop(PanState& s, Row& stmtIn, Row& stmtOut, std::int32_t first) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T(), R = s.R();

    // 1-4. Region, execution count, forefront row and the loop's node.
    Pan_locate(s, first);
    int k = ++m.regionPos;
    if (k >= R) Pan_databaseError(s, ": " + std::to_string(s.curModule) + ".dt0");
    for (int i = 0; i < T; ++i)
        if (Pan_recKind(s, k, i) == recNone) Pan_setRecKind(s, k, i, recUntouched);
    TimesRecord& times = m.regions[static_cast<std::size_t>(k)];
    double savedCount = m.execCount;
    m.execCount = savedCount * times.numReps * times.numIters;
    times.numReps = m.execCount;
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(k)];
    int v = loop.variable;

    FlagVector row(static_cast<std::size_t>(T), 0);
    row[0] = 1;
    FlagVector* enclosing = s.forefront;
    if ((*enclosing)[1] < 255) ++(*enclosing)[1];
    std::size_t node = Pan_appendNode(s);
    ++s.lpfDepth;

    LoopAnalysis a(s);
    a.region = k;
    a.row = &row;
    a.enclosing = enclosing;

    // 5-7. The loop's rows, its sections, and the DO statement as an
    //      instruction of the enclosing level.
    a.loopIn = Pan_readRow(s, s.dio);
    a.loopOut = Pan_readRow(s, s.dio);
    Pan_removeEmptyGlobals(s, a.loopIn);
    Pan_removeEmptyGlobals(s, a.loopOut);
    bool jumpsOut = rowHas(a.loopOut, T - 1);
    for (int i = 0; i <= T - 2; ++i) {
        if (rowHas(a.loopIn, i)) rowSet(stmtIn, i);
        if (rowHas(a.loopOut, i)) rowSet(stmtOut, i);
    }
    Pan_loadLoopSections(s, k);
    Pan_summariseLoopSections(s, k, a.loopIn, a.loopOut, stmtIn, stmtOut);
    Pan_describeConstruct(s, s.blockOpen != 0 ? 2 : 0, R, first, stmtIn, stmtOut, 0);

    // 8-10. A PARDO or SEQDO of the loop.
    takeLoopPragma(s);
    if (s.pardoScope == 0 && s.pendingPardo != 0) s.pardoScope = s.rec.start;
    a.pardo = s.pendingPardo != 0;
    a.seqdo = s.pendingSeqdo != 0;
    if (a.pardo) {
        for (int side : {1, 0}) {
            Row& r = side == 1 ? a.loopIn : a.loopOut;
            if (s.prag.given[side]) {
                std::fill(r.begin(), r.end(), 0);
            } else {
                for (int i = 0; i < T; ++i)
                    if (s.prag.flagsB[side][static_cast<std::size_t>(i)]) rowClear(r, i);
            }
        }
    }

    // 11-12. Progress and the listing head.
    if (a.pardo) Progress_put(progressAction, "Analyzing DO loop");
    Pan_progressPosition(s);
    bool listLoops = s.opt.listing && s.opt.infoLoops;
    if (listLoops) {
        long line = 0;
        const char* file = Src_locate(first, line);
        Pan_listLine(s, "\n %s:  %s %ld ", file != nullptr ? file : "", kParLineLabel, line);
        Pan_listSeparator(s);
        Pan_listf(s, "\nACTION:\n       Processing DO loop. ");
        if (s.opt.text && s.opt.haveFirstFileName) {
            std::string text;
            int n = first;
            if (Src_getline(s.opt.firstFileName.c_str(), text, n))
                Pan_listf(s, "\n %s (%ld)| %s", s.curFile.c_str(), static_cast<long>(s.curStatement), text.c_str());
        }
    }

    // 13-25. The reasons against parallel execution.
    a.common = a.loopIn;
    andInto(a.common, a.loopOut);
    if (a.seqdo) {
        a.refuse();
    } else {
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

        // 20. Equivalenced names written in the loop.
        for (int i = 2; i <= T - 2; ++i) {
            if (!rowHas(a.loopOut, i)) continue;
            auto pairs = [&](const FlagVector& group, PanMessage message, const char* word) {
                for (int j = 2; j <= T - 2; ++j) {
                    if (j == i || !group[static_cast<std::size_t>(j)]) continue;
                    bool readOnly = rowHas(a.loopIn, j) && !rowHas(a.loopOut, j);
                    bool laterWrite = rowHas(a.loopOut, j) && j > i;
                    if (!readOnly && !laterWrite) continue;
                    a.refuse();
                    Pan_setRecKind(s, k, i, recUntouched);
                    Pan_setRecKind(s, k, j, 0);
                    std::string it = Name_text(i), jt = Name_text(j);
                    a.finding(message, std::string("NOTE:   ") + word + "(" + it + "," + jt + ") prevents parallelization",
                              [&] { Pan_diag(s, message, it, jt); });
                }
            };
            int g = m.eqGroup[static_cast<std::size_t>(i)];
            if (g >= 0) pairs(m.eqMembers[static_cast<std::size_t>(g)], panEquivalence, "Equivalence ");
            int al = m.aliasGroup[static_cast<std::size_t>(i)];
            if (al >= 0 && m.aliasMembers[static_cast<std::size_t>(al)][static_cast<std::size_t>(i)])
                pairs(m.aliasMembers[static_cast<std::size_t>(al)], panImplicitEquivalence, "Implicit equivalence ");
        }

        if (std::string(Name_text(v)).size() > 22) {
            std::string note = "NOTE:   Loop parameter '" + std::string(Name_text(v)) + "' has too long name";
            Pan_notef(s, "%s\n", note.c_str());
            if (s.opt.infoLoops) Pan_listf(s, "\n%s", note.c_str());
            a.refuse();
        }

        // 22. Reductions and inductions are no dependences.
        a.common = a.loopIn;
        andInto(a.common, a.loopOut);
        for (int i = 0; i < T; ++i) {
            int kind = Pan_recKind(s, k, i);
            if (kind == recNone) kind = recUntouched;
            if (a.pardo) {
                if (s.prag.flagsB[2][static_cast<std::size_t>(i)]) kind = recUserReduction;
                else if (s.prag.given[2]) kind = recUntouched;
                if (!Pan_isArray(s, i) && s.prag.flagsB[1][static_cast<std::size_t>(i)] &&
                    s.prag.flagsB[0][static_cast<std::size_t>(i)])
                    rowSet(a.common, i);
            }
            if (kind == recUntouched) clearClass(s, k, i);
            else Pan_setRecKind(s, k, i, kind);
            if (kind != recUntouched) {
                rowClear(a.common, i);
                if (std::string(Name_text(i)).size() > 22) {
                    std::string note = "NOTE:   Reduction/induction variable '" + std::string(Name_text(i)) + "' has too long name";
                    Pan_notef(s, "%s\n", note.c_str());
                    if (s.opt.infoLoops) Pan_listf(s, "\n%s", note.c_str());
                    a.refuse();
                }
            }
        }

        // 23. Scalars read and written, arrays written without sections.
        for (int i = 2; i <= T - 2; ++i) {
            if (Pan_recKind(s, k, i) != recUntouched) continue;
            bool array = Pan_isArray(s, i);
            if (rowHas(a.common, i) && !array) {
                a.refuse();
                a.kill();
                if (s.opt.infoLoops) {
                    std::string name = Name_text(i);
                    bool module = i < G && s.isModule[static_cast<std::size_t>(i)];
                    if (!module) Pan_notef(s, "NOTE:   Possibly recursive variable: '%s'\n", name.c_str());
                    if (a.pardo) Pan_diag(s, panRecursiveVariable, name);
                    else Pan_listf(s, "\nNOTE:   Possibly recursive variable: '%s'", name.c_str());
                }
            } else if (rowHas(a.loopOut, i) && array) {
                bool listed = false;
                for (const SectionRecord& e : m.loopMod)
                    if (e.array == i) listed = true;
                if (!listed) {
                    std::string name = Name_text(i);
                    a.refuse();
                    Pan_notef(s, "NOTE:   No information on array '%s'\n", name.c_str());
                    Pan_listf(s, "\nNOTE:   No information on array '%s'", name.c_str());
                    if (a.pardo) Pan_diag(s, panNotEnoughInformation, name);
                }
            }
        }

        // 24. The array subscript test.
        Pan_arrayTest(s, a);

        // 25. Modules with SAVE data called in the loop.
        for (int i = 2; i < G; ++i) {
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
        Pan_asteriskChecks(s, a);
    }

    // 26-27. The verdict.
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

    // 28. Forefront candidacy.
    for (int i = G; i < T; ++i)
        if (Pan_isArray(s, i) && rowHas(a.common, i) && !row[static_cast<std::size_t>(i)]) a.kill();
    for (int i = G; i < T; ++i)
        if (row[static_cast<std::size_t>(i)] != (*enclosing)[static_cast<std::size_t>(i)]) {
            (*enclosing)[0] = 0;
            break;
        }
    s.forefront = &row;
    s.blockOpen = 0;

    // 29-31. Switched off, unknown bounds, end of the loop's block.
    if (!a.pardo && (!s.modulePar || !s.opt.loops)) {
        if (r && s.opt.infoLoops) Pan_listf(s, "\nNOTE:   AUTOMATIC PARALLELIZATION IS SWITCHED OFF");
        r = false;
    }
    if (loop.start == notConstant || loop.end == notConstant)
        Pan_notef(s, "NOTE:   Efficiency of DO loop depends on boundary values\n");
    if (listLoops) Pan_listSeparator(s);

    // 32-33. The loop body's description, described once.
    int userType = a.pardo ? 3 : 1;
    if (r) {
        r = Pan_describeConstruct(s, userType, k, first, a.loopIn, a.loopOut, 0) != 0;
    } else {
        Pan_describeConstruct(s, a.pardo ? 3 : (a.seqdo ? 4 : 1), k, first, a.loopIn, a.loopOut, 1);
    }
    Pan_writeNote(s);
    s.prag.pardoText.reset();
    Pan_freeSections(s, k);
    s.pendingPardo = s.pendingSeqdo = 0;

    // 34-36. The body, then the loop's record.
    Pan_walkStatements(s, loop.label);
    s.blockOpen = s.blockStart;
    if (r) s.lpfNodes[node].values = {1, first, s.rec.start};
    if (a.pardo) s.pendingPardo = s.pardoScope = 0;

    // 37. The loop variable stays an output of the DO statement unless it is
    //     provably dead after the loop, so a later read is ordered after it.
    if (!rowHas(m.localRow, v)) rowClear(stmtOut, v);

    // 38-39. Forefront possibility; back to the enclosing level.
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
