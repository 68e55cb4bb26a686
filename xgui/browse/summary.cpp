// The summary's walk, its field texts and its explanation sentences.
#include "xgui/browse/summary.h"

#include <algorithm>
#include <cstdio>

#include "flow/lpf/lb.h"
#include "flow/lpf/nodes.h"
#include "flow/prog/count_reach.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "xgui/browse/model.h"
#include "zivid/formatted.h"

namespace zarn::xgui {
namespace {

void collectLevel(Lev* lev, std::vector<Ins*>& out) {
    for (Ins* ins : DynLev_inss(lev)) {
        out.push_back(ins);
        for (Lev* nested : DynIns_levs(ins)) collectLevel(nested, out);
    }
}

bool mentions(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

}  // namespace

std::string Pragma_Advice(const std::string& inhibitors, bool concurrent, const std::vector<std::string>& guessed) {
    constexpr const char* repeated = "C$ZARN DO REPEATED(n)";
    const bool unknownCount = mentions(inhibitors, "depends on boundary values");
    const bool doWhile = mentions(inhibitors, "DO WHILE");
    std::string advice;
    if (!guessed.empty()) {
        advice += "ZARN guessed how often these loops run:\n";
        for (const std::string& loop : guessed) advice += "  " + loop + "\n";
        advice += formatted("Give each its usual number of iterations n in the pragma line %s\n%s of that loop.\n",
                            repeated, kLoopPragmaPlace);
    } else if (concurrent || unknownCount) {
        advice += formatted("When the loop runs more iterations than ZARN can tell, give their usual number n\n"
                            "in the pragma line %s %s of the loop.\n",
                            repeated, kLoopPragmaPlace);
    }
    // Every other inhibitor is a dependence, a call or an exit that ZARN could
    // not rule out; the user who knows better says so.
    std::string rest = inhibitors;
    for (const char* known : {"Efficiency of DO loop depends on boundary values", "DO WHILE loop is never concurrent"})
        if (const std::size_t at = rest.find(known); at != std::string::npos) rest.erase(at, std::string(known).size());
    const bool dependence = rest.find_first_not_of(" \t\n") != std::string::npos;
    if (!concurrent && dependence)
        advice += formatted("When you know that the iterations do not depend on each other, say so in the\n"
                            "pragma line C$ZARN PARDO %s of the loop (C$ZARN PARDO REPEATED(n)\n"
                            "when the number of iterations is not known either).\n",
                            kLoopPragmaPlace);
    if (doWhile) advice += "A DO WHILE loop becomes parallel only once it is written as a counted DO loop.\n";
    return advice;
}

std::vector<std::string> Guessed_Count_Loops(Model& model, Ins* ins) {
    const auto guessed = [](const Stat* stat, std::int32_t) {
        return stat->ins && (LB_isFlag(stat->ins->lb.get(), LBFlag_countUnstated) != 0 ||
                             LB_isFlag(stat->ins->lb.get(), LBFlag_countCarriesEstimate) != 0);
    };
    CountReach reach(model.prog, guessed, guessed);
    std::vector<std::string> loops;
    for (const std::int32_t line : reach.inLines(DynIns_start(ins), DynIns_end(model, ins)))
        loops.push_back(Prog_loopText(model.prog, line));
    return loops;
}

void Collect_Summary(Model& model, SummaryState& state) {
    state.all.clear();
    state.shown.clear();
    state.current = 0;
    for (Mod* mod : model.modules)
        for (Lev* lev : DynMod_levs(mod)) collectLevel(lev, state.all);
    Resort_Summary(model, state);
}

void Resort_Summary(Model& model, SummaryState& state) {
    Ins* remembered = state.shown.empty() ? nullptr : state.shown[std::min(state.current, state.shown.size() - 1)];
    state.current = 0;
    Sort_Statements(model, state.all, state.sortMode);
    state.shown.clear();
    for (Ins* ins : state.all)
        if (!Filter_Statement(model, ins, state.filter)) state.shown.push_back(ins);
    const auto found = std::find(state.shown.begin(), state.shown.end(), remembered);
    if (remembered != nullptr && found != state.shown.end())
        state.current = static_cast<std::size_t>(found - state.shown.begin());
}

Mod* Find_Statement_Module(Model& model, Ins* ins) {
    const int start = DynIns_start(ins);
    const int end = DynIns_end(model, ins);
    for (Mod* mod : model.modules)
        if (DynMod_firstLine(mod) <= start && DynMod_lastLine(mod) >= end) return mod;
    return nullptr;
}

SummaryFields Summary_Fields(Model& model, const SummaryState& state) {
    SummaryFields f;
    f.max = formatted("%d", static_cast<int>(state.shown.size()));
    f.num = formatted("%d", static_cast<int>(state.current) + 1);
    if (state.shown.empty()) return f;
    Ins* ins = state.shown[std::min(state.current, state.shown.size() - 1)];
    const double seq = DynIns_seqTime(ins);
    const double gain = DynIns_gain(ins);
    switch (DynIns_savedType(ins)) {
        case InsType_seqDo:
        case InsType_placedSeqDo:
            f.type = "Loop";
            f.seqpar = "sequential";
            break;
        case InsType_parDo:
        case InsType_placedParDo:
            f.type = "Loop";
            f.seqpar = "parallel";
            break;
        case InsType_notDo:
            f.type = "Block";
            f.seqpar = "sequential";
            break;
        case InsType_undef:
            f.type = "none";
            f.seqparWritten = false;
            break;
        default:
            f.type = "strange statement";
            f.seqparWritten = false;
            break;
    }
    f.module = DynMod_name(model, Find_Statement_Module(model, ins));
    f.start = formatted("%d", DynPrj_oriLine(model, DynIns_start(ins)));
    f.end = formatted("%d", DynPrj_oriLine(model, DynIns_end(model, ins)));
    f.weight = formatted("%.2f%%", Percent(seq, DynProg_seqTime(model)));
    f.gain = Speedup_Text_Of(seq, gain);
    f.time = Time_Text(Seconds(model, seq));
    static constexpr const char* places[] = {"master", "workers", "master and workers", "None"};
    const int place = DynIns_place(ins);
    f.place = place >= 0 && place <= 3 ? places[place] : "Strange";
    f.explanation = Summary_Explanation(model, ins);
    return f;
}

std::string Summary_Explanation(Model& model, Ins* ins) {
    const double seq = DynIns_seqTime(ins);
    const int n = DynProg_numProcs(model);
    std::string text;
    if (DynIns_isPar(ins)) {
        const double gain = DynIns_gain(ins);
        text = DynIns_utype(ins) == InsUType_undef ? "This statement has been parallelized by ZARN.\n"
                                                   : "This statement has been parallelized by user pragma.\n";
        text += formatted("Using dataflow parallelization this loop is expected to be %s\n",
                       Efficiency_Word(Efficiency_Class(seq, gain, n)));
        text += formatted("and contribute to an overall expected performance increase of %.2f%%\n",
                       Percent(gain, DynProg_gain(model)));
        return text;
    }
    const std::string inhibitors = DynIns_inhibitors(model, ins);
    switch (DynIns_savedType(ins)) {
        case InsType_parDo:
            text = "This loop is concurrent, but has NOT been parallelized by ZARN\nbecause it is not efficient using "
                   "dataflow parallelization.\n";
            if (!inhibitors.empty())
                text += "If following inhibitors:\n" + inhibitors +
                        "\ncan be resolved by code changes or pragma comments,\neffectiveness of this loop may increase.\n";
            text += Pragma_Advice(inhibitors, true, Guessed_Count_Loops(model, ins));
            break;
        case InsType_notDo:
            text = "This block has NOT been parallelized by ZARN";
            if (!inhibitors.empty())
                text += "ZARN was unable to parallelize this block \ndue to parallelization inhibitors:\n" + inhibitors +
                        "\nTry to resolve this inhibitors by code changes or pragma comments.";
            break;
        case InsType_seqDo: {
            text = "This loop is NOT concurrent due to parallelization inhibitors:\n" + inhibitors +
                   "\nIf these inhibitors can be resolved by code changes or pragma comments,\n";
            const double ifPar = DynIns_gainIfPar(ins);
            if (ifPar > 0)
                text += formatted("the loop is expected to be %s and contribute to overall\ndataflow performance increase of "
                               "%.2f%%.\n",
                               Efficiency_Word(Efficiency_Class(seq, ifPar, n)), Percent(ifPar, DynProg_seqTime(model)));
            else
                text += "it may be possible to parallelize this loop.\n";
            text += Pragma_Advice(inhibitors, false, Guessed_Count_Loops(model, ins));
            break;
        }
        default:
            break;
    }
    return text;
}

}  // namespace zarn::xgui
