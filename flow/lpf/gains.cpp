// Times and gains of an LPF node as the reports and the GUI show them:
// speed-ups and percentages of the node and of the whole program, as
// scheduled and as they would be if the node ran in parallel.
#include "flow/lpf/tree.h"
#include "flow/prog/prog.h"

namespace zarn {

namespace {

// Turns the times and gains in a node's LB into the ratios and percentages shown to users. The
// node functions divide by the node's own seqTime, the Prog variants by the program's, and both
// take the gain from Node_gain; the IfPar set runs the same formulas on Node_gainIfPar. A node
// without an LB counts as zero time, zero gain and one part, so it shows speed-up 1 and gain 0.
const LB* lbOf(const Obj* node) { return Node_lb(node); }

double seqTimeOf(const Obj* node) {
    const LB* lb = lbOf(node);
    return lb ? lb->seqTime : 0;
}

}  // namespace

// The empty flag rules out instructions only; a module or level with an LB counts as estimated
// even though a new LB starts with that flag set.
bool Node_isEstimated(const Obj* node) {
    const LB* lb = lbOf(node);
    return lb != nullptr && !(node->isA == InsClass && LB_isFlag(lb, LBFlag_empty) != 0);
}

double Node_gain(const Obj* node) {
    const LB* lb = lbOf(node);
    return lb ? lb->gain : 0;
}

double Node_speedup(const Obj* node) {
    double seq = seqTimeOf(node);
    if (seq <= 0) return 1;
    // The gain must stay below the sequential time, or the quotient would be infinite or negative.
    // With seq 100 and gain 75 the result is 100 / 25 = 4.
    if (!(seq - Node_gain(node) > 0)) {
        Flow_internal(unitLpf, "(seqTime - Node_gain(node)) > 0");
        return 1;
    }
    return seq / (seq - Node_gain(node));
}

double Node_relGain(const Obj* node) {
    double seq = seqTimeOf(node);
    return seq <= 0 ? 0 : Node_gain(node) / seq * 100;
}

std::uint32_t Node_numParts(const Obj* node) {
    const LB* lb = lbOf(node);
    return lb ? lb->numParts : 1;
}

double Node_progSpeedup(const Obj* node, const Prog* prog) {
    // There is no early return for a zero time here, so a program time of 0 with gain 0 ends in
    // the internal error.
    if (!(prog->seqTime - Node_gain(node) > 0)) {
        Flow_internal(unitLpf, "prog->seqTime - Node_gain(node) > 0");
        return 1;
    }
    return prog->seqTime / (prog->seqTime - Node_gain(node));
}

double Node_progGain(const Obj* node, const Prog* prog) {
    if (!(prog->seqTime > 0)) {
        Flow_internal(unitLpf, "prog->seqTime > 0");
        return 0;
    }
    return Node_gain(node) / prog->seqTime * 100;
}

double Node_gainIfPar(const Obj* node) {
    const LB* lb = lbOf(node);
    // A module reports no potential gain whatever its LB holds, which gives it speed-up 1 and 0
    // percent in the functions built on this one.
    if (!lb || node->isA == ModClass) return 0;
    return lb->gainIfPar;
}

double Node_speedupIfPar(const Obj* node) {
    double seq = seqTimeOf(node);
    if (seq <= 0) return 1;
    if (!(seq - Node_gainIfPar(node) > 0)) {
        Flow_internal(unitLpf, "(seqTime - Node_gainIfPar(node)) > 0");
        return 1;
    }
    return seq / (seq - Node_gainIfPar(node));
}

double Node_relGainIfPar(const Obj* node) {
    double seq = seqTimeOf(node);
    return seq <= 0 ? 0 : Node_gainIfPar(node) / seq * 100;
}

std::uint32_t Node_numPartsIfPar(const Obj* node) {
    const LB* lb = lbOf(node);
    if (!lb || node->isA == ModClass) return 1;
    return lb->numPartsIfPar;
}

double Node_progSpeedupIfPar(const Obj* node, const Prog* prog) {
    if (!(prog->seqTime - Node_gainIfPar(node) > 0)) {
        Flow_internal(unitLpf, "prog->seqTime - Node_gainIfPar(node) > 0");
        return 1;
    }
    return prog->seqTime / (prog->seqTime - Node_gainIfPar(node));
}

double Node_progGainIfPar(const Obj* node, const Prog* prog) {
    if (!(prog->seqTime > 0)) {
        Flow_internal(unitLpf, "prog->seqTime > 0");
        return 0;
    }
    return Node_gainIfPar(node) / prog->seqTime * 100;
}

}  // namespace zarn
