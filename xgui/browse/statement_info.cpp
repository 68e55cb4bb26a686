// The texts of the statement browser's fields.
#include "xgui/browse/statement_info.h"

#include <cmath>

#include "flow/lpf/nodes.h"
#include "xgui/browse/model.h"
#include "zivid/formatted.h"

namespace zarn::xgui {

// Placed loops count like plain ones. A statement that is no DO loop answers "NO", and only the
// undefined type gives "None".
const char* Parallel_Loop_Word(int savedType) {
    switch (savedType) {
        case InsType_parDo:
        case InsType_placedParDo:
            return "YES";
        case InsType_seqDo:
        case InsType_notDo:
        case InsType_placedSeqDo:
            return "NO";
        case InsType_undef:
            return "None";
        default:
            return "Strange";
    }
}

// The words stand in the order of the user type, the same as in User_Type_Kind of the statement
// rows, so a new type has to be added to both.
const char* Pragma_Word(int utype) {
    static constexpr const char* words[] = {"block",        "sequential DO",      "parallel DO", "placed sequential DO",
                                            "placed parallel DO", "none"};
    return utype >= 0 && utype < 6 ? words[utype] : "Strange";
}

const char* Scheduling_Word(int wtype) {
    static constexpr const char* words[] = {"parallel block", "placed worker", "parallel loop", "sequential"};
    return wtype >= 0 && wtype < 4 ? words[wtype] : "Strange";
}

const char* Split_Word(int split) {
    static constexpr const char* words[] = {"ZARN", "user", "Run-time"};
    return split >= 0 && split < 3 ? words[split] : "Strange";
}

// Codes 2 and 3 read "Both" and "None" here, while the statement rows call them "Mixed" and
// "Undef".
const char* Place_Word(int place) {
    static constexpr const char* words[] = {"Master", "Worker", "Both", "None"};
    return place >= 0 && place < 4 ? words[place] : "Strange";
}

// Inefficient leaves the switch to share the final return, which also catches a value outside the
// enumeration. Without a default branch, compilers can warn when a new class is not handled.
const char* Efficiency_Short_Word(Efficiency e) {
    switch (e) {
        case Efficiency::Extra:
            return "EXTRA";
        case Efficiency::High:
            return "HIGH";
        case Efficiency::Medium:
            return "MEDIUM";
        case Efficiency::Low:
            return "LOW";
        case Efficiency::Inefficient:
            break;
    }
    return "INEFF";
}

std::string Count_Text(double count) {
    // Infinity and NaN show as "0". From 100 up the fraction is dropped, so 1234.56 gives "1235";
    // 2.5 is first printed as "2.50" and then goes through Decimal_Text. A tiny negative count
    // such as -0.001 prints as "-0.00", and the last line keeps a "-0" from being shown.
    if (!std::isfinite(count)) return "0";
    if (std::fabs(count) >= 100) return formatted("%.0f", count);
    const std::string text = Decimal_Text(formatted("%.2f", count));
    return text == "-0" ? "0" : text;
}

StatementInfo Statement_Info(Model& model, Ins* ins) {
    StatementInfo info;
    const double seq = DynIns_seqTime(ins);
    const double gain = DynIns_gain(ins);
    info.start = formatted("%d", DynPrj_oriLine(model, DynIns_start(ins)));
    info.end = formatted("%d", DynPrj_oriLine(model, DynIns_end(model, ins)));
    // Seconds, Speedup and Percent give the defined displays of a time unit
    // that is not positive, of nothing left to gain and of a whole of 0.
    info.seqTime = Time_Text(Seconds(model, seq));
    // The parallel time is what remains after the gain: 10 less a gain of 6 gives 4, and a
    // negative gain makes it longer than the sequential time.
    info.parTime = Time_Text(Seconds(model, seq - gain));
    info.gain = Speedup_Text_Of(seq, gain);
    info.weight = Percent_Text(Percent(seq, DynProg_seqTime(model)), 7);
    info.gainWeight = Percent_Text(Percent(gain, DynProg_gain(model)), 7);
    // The class is judged by the gain the statement would have if parallel, not by the gain shown
    // above.
    info.efficiency = Efficiency_Short_Word(Efficiency_Class(seq, DynIns_gainIfPar(ins), DynProg_numProcs(model)));
    // Without a known count the text stays empty, and the browser then shows an empty field rather
    // than a 0.
    if (const std::optional<double> reps = DynStat_numReps(model, ins)) info.reps = Count_Text(*reps);
    info.place = Place_Word(DynIns_place(ins));
    info.parallel = Parallel_Loop_Word(DynIns_savedType(ins));
    info.pragma = Pragma_Word(DynIns_utype(ins));
    const int wtype = DynIns_wtype(ins);
    info.scheduling = Scheduling_Word(wtype);
    // The split is filled in only for a parallel loop; for the other kinds it stays empty.
    if (wtype == InsWType_loopWrk) info.split = Split_Word(DynIns_split(ins));
    info.inhibitors = DynIns_inhibitors(model, ins);
    return info;
}

}  // namespace zarn::xgui
