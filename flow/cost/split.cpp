// The loop-splitting estimate over the statement's descriptors and the
// network cost rows. Packet sizes and iteration counts are 64-bit, so a
// large loop never wraps into a small or negative size.
#include "flow/cost/split.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"

namespace zarn {

namespace {

double send(std::int64_t bytes) { return Env_sendTime(bytes); }

bool allDigits(const char* text) {
    if (!*text) return false;
    for (const char* c = text; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    return true;
}

// The number of parts a user pragma asks for, 0 for "0".
std::int64_t digitsValue(const char* text) {
    std::int64_t value = 0;
    for (const char* c = text; *c; ++c) {
        value = value * 10 + (*c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    }
    return value;
}

}  // namespace

SplitTimes Stat_splitTimes(const Stat* stat, const Prog* prog, int useOptimum) {
    SplitTimes st;
    if (!Stat_check(stat)) return st;
    bool dynamic = is1src();
    if (!(dynamic || is2src())) {
        Flow_internal(unitStat, "is1src() || is2src()");
        return st;
    }
    const Times* times = Stat_times(stat);
    const double R = times->numReps;
    const double T = times->time;
    const double B = times->balance;
    const Des* des = Stat_des(stat);
    double whole = send(Des_outSize(des, prog, 1, DesSelect_all));
    if (!dynamic) whole += send(Des_inSize(des, prog, 1, DesSelect_all));
    st.wholeSendTime = R * whole;

    const Ins* ins = stat->ins;
    if (!ins || !(ins->type == InsType_parDo || ins->utype == InsUType_userParDo)) return st;
    if (!Dol_check(stat->dol.get())) return st;
    if (!(Node_isLoop(ins) && ins->lb->numParts > 0)) {
        Flow_internal(unitStat, "Node_isLoop(stat->ins) && stat->ins->lb->numParts > 0");
        return st;
    }
    const Dol* dol = stat->dol.get();
    const Des* loopDes = dol->des.get();
    const std::int64_t P = Env_current()->numProcs;
    const std::int64_t N = dol->times->numIters;

    const std::int64_t I0 = Des_inSize(loopDes, prog, 0, DesSelect_fixed);
    const std::int64_t O0 = Des_outSize(loopDes, prog, 0, DesSelect_fixed);
    // The fixed cost of one part in one execution is a round trip between
    // the master and a worker, whatever the part computes: in DYNAMIC the
    // 16-byte message that starts it and its result, in FLOW its input and
    // its result.
    const double perPart = dynamic ? send(16) + send(O0) : send(I0) + send(O0);
    const double W = R * perPart;

    std::int64_t opt;
    const char* sparts = Str_s(&dol->sparts);
    if (ins->utype == InsUType_userParDo && *sparts) {
        opt = allDigits(sparts) ? digitsValue(sparts) : P - 1;
        if (opt == 0) {
            // A pragma that asks for no parts is the user's to mend.
            const char* file = stat->file ? Str_s(&stat->file->name) : "";
            Err_prn(AppErr_zeroUserParts, file, static_cast<long>(stat->oriStart));
            return st;
        }
    } else if (W == 0) {
        opt = P - 1;
    } else {
        if (!(W > 0)) {
            Flow_internal(unitStat, "wholeWalkTime > 0");
            return st;
        }
        double x = std::sqrt(Stat_time(stat) / W) + 0.5;
        if (x > static_cast<double>(P - 1)) x = static_cast<double>(P - 1);
        if (x > static_cast<double>(N)) x = static_cast<double>(N);
        if (x < 1) x = 1;
        opt = static_cast<std::int64_t>(x);
    }
    st.optNumParts = static_cast<std::int32_t>(opt);

    const std::int64_t n = useOptimum ? opt : static_cast<std::int64_t>(ins->lb->numParts);
    if (!(n > 0)) {
        Flow_internal(unitStat, "numParts > 0");
        return st;
    }
    const std::int64_t k = (N + n - 1) / n;  // iterations of one part
    if (k == 0) return st;

    const std::int64_t Op = Des_outSize(loopDes, prog, k, DesSelect_all);
    // In DYNAMIC every node holds the input already: a 16-byte message
    // starts a part.
    st.partSendTime = dynamic ? R * (send(16) + send(Op))
                              : R * (send(Des_inSize(loopDes, prog, k, DesSelect_all)) + send(Op));
    // The generated program cuts the loop into timeFactor x sqrt(its
    // iterations) parts when it runs. That is the optimum above at the
    // iterations it meets when the factor is the root of the time of one
    // iteration over the fixed cost of one part in one execution: a loop
    // cut where the estimate chose fewer parts pays for every part it
    // adds, and one that ran for each instance of an outer loop paid a
    // round trip per worker on every instance.
    const double perIteration = static_cast<double>(N) * perPart;
    double b;
    if (perIteration == 0) {
        st.timeFactor = 2147483647;
        b = 2147483647;
    } else {
        st.timeFactor = std::sqrt(T / perIteration);
        b = std::sqrt(B / perIteration);
    }
    st.balanceFactor = st.timeFactor == 0 ? 0 : (st.timeFactor - b) / st.timeFactor;
    return st;
}

}  // namespace zarn
