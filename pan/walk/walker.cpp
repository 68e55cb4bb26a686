// The statement walker: reads a module's statement records in order, keeps
// <n>.ins, <n>.ni and <n>.io in step, recognises PARBEGIN ... PAREND, hands
// runs of linear statements to the segment analysis and, at module level,
// writes the level-parallel form <n>.lpf that the scheduler reads.
#include "pan/pan.h"
#include "stage/progress.h"

namespace zarn {

bool Pan_isLinearKind(std::int32_t type) {
    switch (type) {
        case typeAssignment:
        case typeDo:
        case typeContinue:
        case typeCall:
        case typeIo:
        case kLogicalIfType + typeAssignment:
        case kLogicalIfType + typeContinue:
        case kLogicalIfType + typeCall:
        case kLogicalIfType + typeIo: return true;
        default: return false;
    }
}

bool Pan_readRecord(PanState& s) {
    if (!Pan_nextInsRecord(s)) return false;
    std::int32_t kind = s.rec.type;
    if (kind == pragmaPardo || kind == pragmaSeqdo) {
        // A PARDO or SEQDO that no DO statement took.
        Pan_diag(s, panMisplacedPragma);
        Pan_skipStatementNames(s);
    } else {
        Pan_readStatement(s);
    }
    return true;
}

std::size_t Pan_appendNode(PanState& s) {
    s.lpfNodes.push_back(LpfRecord{s.lpfDepth + 1, {}});
    return s.lpfNodes.size() - 1;
}

void Pan_walkStatements(PanState& s) {
    for (;;) {
        if (s.blockOpen != 0) Pan_segment(s);
        Progress_put(progressAction, "Analyzing dependencies");
        if (!s.pendingRecord) {
            if (!Pan_readRecord(s)) break;
            std::int32_t kind = s.rec.type;
            if (kind == pragmaParbegin && s.blockStart == 0 && s.pardoScope == 0) s.blockStart = s.blockOpen = s.rec.start;
            if ((kind == pragmaParend || kind == pragmaParOn || kind == pragmaParOff) && s.blockOpen != 0) {
                if (kind != pragmaParend) Pan_diag(s, panParendExpected);
                s.blockStart = s.blockOpen = 0;
            }
            if (kind == typeNoStatement || kind == typeNoStatementToo || isPragmaRange(kind)) continue;
            s.pendingRecord = true;
        }
        if (Pan_isLinearKind(s.rec.type) || s.blockOpen != 0) {
            Pan_segment(s);
        } else {
            s.pendingRecord = false;
            Pan_readRow(s, s.io);
            Pan_readRow(s, s.io);
            if (s.rec.numCalls > 0) {
                std::size_t node = Pan_appendNode(s);
                s.lpfNodes[node].values = {1, s.rec.start, s.rec.start};
            }
        }
        if (s.loopsToClose > 0 && !s.pendingRecord) break;
    }
    if (s.lpfDepth == 0) {
        Progress_put(progressAction, "Writing database");
        for (const LpfRecord& node : s.lpfNodes) {
            encodeLpfRecord(s.lpf.buffer, node);
            s.lpf.flushIfLarge();
        }
        s.lpfNodes.clear();
    }
}

}  // namespace zarn
