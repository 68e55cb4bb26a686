// The summary's walk, its field texts and its explanation sentences.
#include "xgui/browse/summary.h"

#include <algorithm>
#include <cstdio>

#include "flow/lpf/lb.h"
#include "flow/lpf/nodes.h"
#include "flow/prog/count_reach.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "stage/msg.h"
#include "xgui/browse/model.h"
#include "zivid/formatted.h"

namespace zarn::xgui {
namespace {

// Walks depth first through recursion: an instruction is appended before the levels nested in it
// are entered. A loop A holding B and C, where C holds D, gives A, B, C, D. The function only
// appends, so the caller starts with an empty vector or gathers several levels into the same one.
void collectLevel(Lev* lev, std::vector<Ins*>& out) {
    for (Ins* ins : DynLev_inss(lev)) {
        out.push_back(ins);
        for (Lev* nested : DynIns_levs(ins)) collectLevel(nested, out);
    }
}

bool mentions(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// The analysis notes a loop whose bounds are not constants; once the user's
// REPEATED gives its count, the note asks for nothing more.
constexpr const char* kBoundaryNote = "Efficiency of DO loop depends on boundary values";

// Removes the first occurrence of a line together with the newlines behind it, so no gap stays
// between its neighbours: "A\nnote\nB" becomes "A\nB". When the line stood last, the newline
// before it is trimmed too, so "A\nnote" becomes "A" and a text holding nothing but the line
// becomes empty. A text without the line comes back unchanged, trailing newlines included.
std::string withoutLine(std::string text, const char* line) {
    const std::size_t at = text.find(line);
    if (at == std::string::npos) return text;
    // The std::string is built just to measure the line; the loop below then moves past every
    // newline that follows it.
    std::size_t end = at + std::string(line).size();
    while (end < text.size() && text[end] == '\n') ++end;
    text.erase(at, end - at);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The findings of a user-parallel loop, one a line, each with the message
// the analysis printed for it at the pragma's line, as its note records it
// (a note of an older analysis records none).
std::string overriddenFindings(Model& model, Ins* ins) {
    std::string lines;
    // Blank findings and the boundary note are skipped, so a loop with nothing else yields an
    // empty string. Both callers rely on that to leave out their warning altogether.
    for (const InsFinding& finding : DynIns_findings(model, ins)) {
        // The note is matched as the whole finding, not searched for within it, so a longer
        // finding that quotes it is still listed.
        if (finding.text.find_first_not_of(" \t") == std::string::npos || finding.text == kBoundaryNote) continue;
        lines += "  " + Msg_findingText(finding.text, finding.code) + "\n";
    }
    return lines;
}

// What the summary says of a loop whose count the user's pragma gave: the
// count it takes, so that a user who placed the pragma sees it was read.
std::string givenCountSentence(Model& model, Ins* ins) {
    const std::optional<long> count = DynStat_iterations(model, ins);
    if (!count) return "ZARN takes the count of this loop from your pragma's REPEATED.\n";
    return formatted("ZARN takes the count of this loop from your pragma: REPEATED(%ld), %ld iterations\n"
                     "each time the loop starts.\n",
                     *count, *count);
}

}  // namespace

// Finishes the sentence that Summary_Explanation began with the efficiency word, hence the leading
// "and". The sign of the loop's own gain is tested before the program's, so a slowing loop never
// reaches the share computation. With a gain of -50 and a program time of 1000, the percentage is
// taken of 50 in 1000; with a gain of 50 and a program gain of 200, of 50 in 200.
std::string Parallel_Gain_Sentence(double gain, double programGain, double programTime) {
    // A loop that takes longer in parallel than in sequence slows the
    // program, whatever the program gains elsewhere: its share of the
    // program's gain would read as an increase (two negative figures make
    // 100%).
    if (gain <= 0)
        return "and to slow the program down: it adds " + Percent_Text(Percent(-gain, programTime)) +
               " to the program's time.\n";
    // Only a positive program gain can serve as the base of a share. Otherwise the base falls back
    // to the program's sequential time.
    if (programGain > 0)
        return "and contribute to an overall expected performance increase of " +
               Percent_Text(Percent(gain, programGain)) + ".\n";
    // The loop gains, but the program as a whole does not: a share of a
    // gain at or below zero says nothing.
    return "and to save " + Percent_Text(Percent(gain, programTime)) +
           " of the program's time, though the program as a whole\nis not expected to run faster.\n";
}

std::string Statement_Execution_Word(int savedType, bool parallel) {
    // The field reads with its type "Loop is ...": a loop the analysis found
    // concurrent but the scheduler kept sequential is not parallel, and one
    // the user's pragma made parallel is.
    if (parallel) return "parallel";
    // This is reached only for statements that do not run in parallel, so a concurrent saved type
    // here means a loop that was kept sequential. Blocks and undefined types fall through to
    // "sequential".
    if (savedType == InsType_parDo || savedType == InsType_placedParDo) return "concurrent";
    return "sequential";
}

// The given flag is tested first, so it wins should a node carry both flags. A node with neither
// counts as stated, which draws no advice about its count.
LoopCount Loop_Count_Origin(const Ins* ins) {
    if (Node_Is_Flag(ins, LBFlag_countGiven)) return LoopCount::Given;
    if (Node_Is_Flag(ins, LBFlag_countGuessed)) return LoopCount::Guessed;
    return LoopCount::Stated;
}

std::string Pragma_Advice(const std::string& inhibitors, bool concurrent, LoopCount count,
                          const std::vector<std::string>& guessed) {
    constexpr const char* repeated = "C$ZARN DO REPEATED(n)";
    // A DO WHILE loop is kept out of the REPEATED advice for its own count and gets the sentence
    // about rewriting it instead. The guessed loops listed within it are still named.
    const bool doWhile = mentions(inhibitors, "DO WHILE");
    std::string advice;
    if (!guessed.empty()) {
        advice += "ZARN guessed how often these loops run:\n";
        for (const std::string& loop : guessed) advice += "  " + loop + "\n";
        advice += formatted("Give each its usual number of iterations n in the pragma line %s\n%s of that loop.\n",
                            repeated, kLoopPragmaPlace);
    } else if (count == LoopCount::Guessed && !doWhile) {
        advice += formatted("When the loop runs more iterations than ZARN can tell, give their usual number n\n"
                            "in the pragma line %s %s of the loop.\n",
                            repeated, kLoopPragmaPlace);
    }
    // Every other inhibitor is a dependence, a call or an exit that ZARN could
    // not rule out; the user who knows better says so.
    std::string rest = inhibitors;
    for (const char* known : {kBoundaryNote, "DO WHILE loop is never concurrent"})
        if (const std::size_t at = rest.find(known); at != std::string::npos) rest.erase(at, std::string(known).size());
    const bool dependence = rest.find_first_not_of(" \t\n") != std::string::npos;
    // A loop already found concurrent needs no assurance from the user that its iterations are
    // independent, so this advice is kept for the others.
    if (!concurrent && dependence)
        advice += formatted("When you know that the iterations do not depend on each other, say so in the\n"
                            "pragma line C$ZARN PARDO %s of the loop%s.\n",
                            kLoopPragmaPlace,
                            count == LoopCount::Guessed
                                ? " (C$ZARN PARDO REPEATED(n)\nwhen the number of iterations is not known either)"
                                : "");
    if (doWhile) advice += "A DO WHILE loop becomes parallel only once it is written as a counted DO loop.\n";
    return advice;
}

// Tests each statement's own node for a count that is unstated or carries an estimate, and lets
// CountReach find the matching lines within the instruction's range. The same test serves as both
// of the reach's conditions, and its second parameter is ignored. Statements without an
// instruction never match.
std::vector<std::string> Guessed_Count_Loops(Model& model, Ins* ins) {
    const auto guessed = [](const Stat* stat, std::int32_t) {
        return stat->ins && (LB_isFlag(stat->ins->lb.get(), LBFlag_countUnstated) != 0 ||
                             LB_isFlag(stat->ins->lb.get(), LBFlag_countCarriesEstimate) != 0);
    };
    CountReach reach(model.prog, guessed, guessed);
    std::vector<std::string> loops;
    // The range uses the model's own line numbers, not the original ones shown in the fields,
    // because the reach works on the program itself.
    for (const std::int32_t line : reach.inLines(DynIns_start(ins), DynIns_end(model, ins)))
        loops.push_back(Prog_loopText(model.prog, line));
    return loops;
}

// Rebuilds the list from the model, then leaves sorting and filtering to Resort_Summary. The sort
// mode and the filter are kept, so a newly loaded program is shown under the user's present
// settings.
void Collect_Summary(Model& model, SummaryState& state) {
    state.all.clear();
    // Emptied before the resort, so Resort_Summary finds no statement to remember and starts at
    // the first one. Otherwise it would look for an instruction of the earlier list.
    state.shown.clear();
    state.current = 0;
    for (Mod* mod : model.modules)
        for (Lev* lev : DynMod_levs(mod)) collectLevel(lev, state.all);
    Resort_Summary(model, state);
}

// Sorts the full list in place and filters it into the shown one, which therefore keeps the sorted
// order. The current position is an index and means nothing after a resort, so the instruction
// itself is remembered and looked up again. If it was third and now stands first, the index goes
// from 2 to 0; if the filter hides it, the index stays 0.
void Resort_Summary(Model& model, SummaryState& state) {
    // Must be read before the index is reset and the shown list cleared. The clamp keeps an index
    // past the end on the last statement.
    Ins* remembered = state.shown.empty() ? nullptr : state.shown[std::min(state.current, state.shown.size() - 1)];
    state.current = 0;
    Sort_Statements(model, state.all, state.sortMode);
    state.shown.clear();
    for (Ins* ins : state.all)
        if (!Filter_Statement(model, ins, state.filter)) state.shown.push_back(ins);
    // Searching for a null pointer finds nothing here, but the test below also guards the case
    // where no statement was remembered.
    const auto found = std::find(state.shown.begin(), state.shown.end(), remembered);
    if (remembered != nullptr && found != state.shown.end())
        state.current = static_cast<std::size_t>(found - state.shown.begin());
}

// The module must cover the whole instruction, first line to last. Both sides are compared in the
// model's own line numbers, without conversion to original lines. The result is null when no
// module covers it.
Mod* Find_Statement_Module(Model& model, Ins* ins) {
    const int start = DynIns_start(ins);
    const int end = DynIns_end(model, ins);
    for (Mod* mod : model.modules)
        if (DynMod_firstLine(mod) <= start && DynMod_lastLine(mod) >= end) return mod;
    return nullptr;
}

// Turns the current statement into display texts without changing the state. An empty list returns
// early with "1" and "0" in the counters and every other text empty.
SummaryFields Summary_Fields(Model& model, const SummaryState& state) {
    SummaryFields f;
    f.max = formatted("%d", static_cast<int>(state.shown.size()));
    // The index counts from zero and the field from one: index 0 of 12 statements shows as 1 from
    // 12.
    f.num = formatted("%d", static_cast<int>(state.current) + 1);
    if (state.shown.empty()) return f;
    Ins* ins = state.shown[std::min(state.current, state.shown.size() - 1)];
    const double seq = DynIns_seqTime(ins);
    const double gain = DynIns_gain(ins);
    const int savedType = DynIns_savedType(ins);
    // The type word comes from the saved type alone, while the execution word also asks whether
    // the statement really runs in parallel. For undefined and unknown types seqparWritten is
    // cleared, which makes the panel leave that field alone.
    switch (savedType) {
        case InsType_seqDo:
        case InsType_placedSeqDo:
        case InsType_parDo:
        case InsType_placedParDo:
            f.type = "Loop";
            f.seqpar = Statement_Execution_Word(savedType, DynIns_isPar(ins));
            break;
        case InsType_notDo:
            f.type = "Block";
            f.seqpar = Statement_Execution_Word(savedType, DynIns_isPar(ins));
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
    // Lines are converted to original ones only here, for display; the lookups above need the
    // unconverted numbers.
    f.start = formatted("%d", DynPrj_oriLine(model, DynIns_start(ins)));
    f.end = formatted("%d", DynPrj_oriLine(model, DynIns_end(model, ins)));
    f.weight = Percent_Text(Percent(seq, DynProg_seqTime(model)));
    f.gain = Speedup_Text_Of(seq, gain);
    f.time = Time_Text(Seconds(model, seq));
    // Indexed by the place code, so the order of the words must follow the codes 0 to 3. Code 2
    // gives "master and workers"; a code outside the range gives "Strange" instead of reading past
    // the array.
    static constexpr const char* places[] = {"master", "workers", "master and workers", "None"};
    const int place = DynIns_place(ins);
    f.place = place >= 0 && place <= 3 ? places[place] : "Strange";
    f.explanation = Summary_Explanation(model, ins);
    return f;
}

// Statements that run in parallel are dealt with first and return early; the rest are explained by
// their saved type. Both ways end with the GO TO sentences, so each piece before them has to close
// its own line.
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
        text += Parallel_Gain_Sentence(gain, DynProg_gain(model), DynProg_seqTime(model));
        if (Loop_Count_Origin(ins) == LoopCount::Given) text += givenCountSentence(model, ins);
        text += User_Parallel_Dependences(model, ins);
        return text + Goto_Loop_Sentences(model, ins);
    }
    const LoopCount count = Loop_Count_Origin(ins);
    std::string inhibitors = DynIns_inhibitors(model, ins);
    // Dropped before the emptiness tests below, so a concurrent loop whose only inhibitor was this
    // note does not announce a list with nothing in it.
    if (count == LoopCount::Given) inhibitors = withoutLine(inhibitors, kBoundaryNote);
    switch (DynIns_savedType(ins)) {
        case InsType_parDo:
            text = "This loop is concurrent, but has NOT been parallelized by ZARN\nbecause it is not efficient using "
                   "dataflow parallelization.\n";
            if (!inhibitors.empty())
                text += "If following inhibitors:\n" + inhibitors +
                        "\ncan be resolved by code changes or pragma comments,\neffectiveness of this loop may increase.\n";
            if (count == LoopCount::Given) text += givenCountSentence(model, ins);
            text += Pragma_Advice(inhibitors, true, count, Guessed_Count_Loops(model, ins));
            break;
        case InsType_notDo:
            // Every sentence ends its line: what follows (the inhibitors'
            // sentence, a GO TO loop's) starts a line of its own.
            text = "This block has NOT been parallelized by ZARN.\n";
            if (!inhibitors.empty())
                text += "ZARN was unable to parallelize this block \ndue to parallelization inhibitors:\n" + inhibitors +
                        "\nTry to resolve this inhibitors by code changes or pragma comments.\n";
            break;
        case InsType_seqDo: {
            text = "This loop is NOT concurrent due to parallelization inhibitors:\n" + inhibitors +
                   "\nIf these inhibitors can be resolved by code changes or pragma comments,\n";
            // The gain the loop would have if it were parallel. Its efficiency and percentage are
            // stated only when it is positive, and the percentage is taken of the program's
            // sequential time rather than of the program's gain.
            const double ifPar = DynIns_gainIfPar(ins);
            if (ifPar > 0)
                text += formatted("the loop is expected to be %s and contribute to overall\ndataflow performance increase of ",
                                  Efficiency_Word(Efficiency_Class(seq, ifPar, n))) +
                        Percent_Text(Percent(ifPar, DynProg_seqTime(model))) + ".\n";
            else
                text += "it may be possible to parallelize this loop.\n";
            if (count == LoopCount::Given) text += givenCountSentence(model, ins);
            text += Pragma_Advice(inhibitors, false, count, Guessed_Count_Loops(model, ins));
            break;
        }
        // Other saved types, the placed ones among them, have no text of their own here; only GO
        // TO sentences can follow.
        default:
            break;
    }
    return text + Goto_Loop_Sentences(model, ins);
}

std::string User_Parallel_Dependences(Model& model, Ins* ins) {
    if (!DynIns_isPar(ins) || DynIns_utype(ins) == InsUType_undef) return {};
    const std::string findings = overriddenFindings(model, ins);
    if (findings.empty()) return {};
    return "Your pragma makes this loop parallel over what ZARN's analysis found in it:\n" + findings +
           "If one of these dependences is real, the parallel program computes other\n"
           "results than your sequential program, and the speed-up above means nothing.\n";
}

// Collects the loops' sections first and adds the heading only if there is at least one, so an
// empty result means there is nothing to warn of. It walks the model directly rather than a
// SummaryState, so the user's filter cannot hide a loop from the warning.
std::string User_Parallel_Warning(Model& model) {
    std::string text;
    for (Mod* mod : model.modules)
        for (Lev* lev : DynMod_levs(mod)) {
            std::vector<Ins*> all;
            collectLevel(lev, all);
            for (Ins* ins : all) {
                if (!DynIns_isPar(ins) || DynIns_utype(ins) == InsUType_undef) continue;
                const std::string findings = overriddenFindings(model, ins);
                if (!findings.empty()) text += Prog_loopText(model.prog, DynIns_start(ins)) + "\n" + findings;
            }
        }
    if (text.empty()) return text;
    return "Your PARDO pragmas make these loops parallel over dependences\nZARN's analysis found in them:\n\n" + text +
           "\nIf one of them is real, the parallel program computes other results than\n"
           "your sequential program, whatever speed-up the estimate shows.";
}

std::string Goto_Loop_Sentences(Model& model, Ins* ins) {
    Mod* mod = DynStat_mod(model, ins);
    if (mod == nullptr) return {};
    const int start = DynIns_start(ins);
    const int end = DynIns_end(model, ins);
    std::string around, within;
    for (const GotoLoop& loop : Prog_gotoLoops(model.prog, mod)) {
        // Positions are compared in the model's line numbers; only the printed text uses original
        // lines and the file name.
        const std::string lines = formatted("lines %d to %d of %s", DynPrj_oriLine(model, loop.first),
                                            DynPrj_oriLine(model, loop.last), DynPrj_fileName(model, loop.first).c_str());
        if (loop.first < start && loop.last >= end) around += "  " + lines + "\n";
        else if (loop.first >= start && loop.last <= end) within += "  " + lines + "\n";
    }
    // A routine called from within such a loop: its loops carry the time
    // the loop's one pass counts.
    std::string calling;
    for (const GotoLoop& loop : Prog_gotoLoopsCalling(model.prog, mod))
        calling += formatted("  lines %d to %d of %s\n", DynPrj_oriLine(model, loop.first), DynPrj_oriLine(model, loop.last),
                             DynPrj_fileName(model, loop.first).c_str());
    std::string text;
    if (!around.empty())
        text += "This statement lies in a loop made with GO TO:\n" + around +
                "No DO pragma can give how often such a loop runs. ZARN counts one pass\n"
                "through it, so this statement's time and the program's estimated time are\n"
                "those of one pass, however often the program goes round.\n";
    if (!calling.empty())
        text += "This statement's routine is called from within a loop made with GO TO:\n" + calling +
                "No DO pragma can give how often such a loop runs. ZARN counts one pass\n"
                "through it, so this statement's time and the program's estimated time are\n"
                "those of one pass, however often the program goes round.\n";
    if (!within.empty())
        text += "A loop made with GO TO lies within this statement:\n" + within +
                "No DO pragma can give how often such a loop runs. ZARN counts one pass\n"
                "through it, so this statement's time is that of one pass, however often\n"
                "the program goes round.\n";
    // The closing advice is added once, however many of the three paragraphs came before it.
    if (!text.empty())
        text += formatted("Written as a DO loop, with the pragma line C$ZARN DO REPEATED(n)\n%s,\n"
                          "the loop is counted as often as it runs.\n",
                          kLoopPragmaPlace);
    return text;
}

}  // namespace zarn::xgui
