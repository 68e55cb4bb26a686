// What the statement browser's fields say about one instruction: its lines,
// the kind and scheduling decisions, the efficiency class it would have if
// it were parallel, its times and gains, and the inhibitors of its DO loop.
// No X here; the window writes these texts into its fields.
#pragma once

#include <string>

#include "xgui/browse/filters.h"

namespace zarn {
struct Ins;
}

namespace zarn::xgui {

class Model;

struct StatementInfo {
    std::string start, end;  // source lines
    std::string parallel;    // "YES", "NO", "None"
    std::string reps;        // empty without a time profile
    std::string efficiency;
    std::string scheduling, pragma, split, place;
    std::string seqTime, parTime, gain, weight, gainWeight;
    std::string inhibitors;
};

StatementInfo Statement_Info(Model& model, Ins* ins);
// A count of repetitions, which may be an average: whole from a hundred on
// ("37920000", never "3.792e+07"), else with at most two decimals.
std::string Count_Text(double count);

// The words of the fields, by the model's codes; "Strange" for a code the
// model does not define.
const char* Parallel_Loop_Word(int savedType);
const char* Pragma_Word(int utype);
const char* Scheduling_Word(int wtype);
const char* Split_Word(int split);
const char* Place_Word(int place);
// "EXTRA", "HIGH", "MEDIUM", "LOW", "INEFF".
const char* Efficiency_Short_Word(Efficiency e);

}  // namespace zarn::xgui
