// Schedule attributes: flags, place, stored form and printer.
#include "flow/lpf/lb.h"

#include <cstdio>
#include <iterator>

namespace zarn {

namespace {

// Creates, changes, stores and prints LB records. The accessors run LB_check first and give a
// neutral value when it fails, while the setters hand back their argument so that calls can be
// chained. LB_wrtForm and LB_rd must treat the same fields in the same order and width, because
// the stored form holds bare values. LB_prn looks these names up by bit number, so their order
// must follow LBFlag.
const char* const flagNames[] = {"par",       "empty",    "inWrkPath", "inPragPath", "inInhibPath", "unusedInstruction",
                                 "no_par",    "varParts", "notSched",  "notPar",     "isWrkUpper",  "isWrkLower",
                                 "isEffUpper", "isEffLower", "savedNoPar", "wrtPrag",   "restsOnUnstatedCount",
                                 "countUnstated", "countCarriesEstimate", "countGiven", "countGuessed"};
// Indexed by the place value itself, so the order must follow LBPlace from 0 to 3.
const char* const placeNames[] = {"toMst", "toWrk", "mixed", "noBelong"};

}  // namespace

int LB_check(const Obj* record) { return Flow_checkStamp(record, LBClass, unitLpfb); }

LB* LB_new() { return newRecord<LB>(); }

// Every caller gets the same object, made on first use, so a change made through it shows for all
// of them.
LB* LB_null() {
    static LB* const shared = new LB();
    return shared;
}

void LB_del(LB* lb) {
    // The shared record is recognised by its address, since its stamp is that of an ordinary LB
    // and would not stop the delete.
    if (!lb || lb == LB_null()) return;
    if (LB_check(lb)) delete lb;
}

LB* LB_setFlag(LB* lb, std::uint32_t bits) {
    if (LB_check(lb)) lb->flags |= bits;
    return lb;
}

LB* LB_unsetFlag(LB* lb, std::uint32_t bits) {
    if (LB_check(lb)) lb->flags &= ~bits;
    return lb;
}

std::uint32_t LB_isFlag(const LB* lb, std::uint32_t bits) { return LB_check(lb) ? lb->flags & bits : 0; }

LB* LB_unsetPar(LB* lb) { return LB_unsetFlag(lb, LBFlag_par); }

int LB_place(const LB* lb) { return LB_check(lb) ? static_cast<int>(lb->place) : static_cast<int>(LBPlace_noBelong); }

LB* LB_setPlace(LB* lb, int place) {
    if (LB_check(lb)) lb->place = static_cast<std::int8_t>(place);
    return lb;
}

// Writes without checking lb, so a direct caller must pass a valid record; LB_wrt checks before it
// calls.
void LB_wrtForm(const LB* lb, FormWriter& w) {
    w.i32(lb->isA);
    w.f64(lb->seqTime);
    w.i32(lb->execMode);
    w.f64(lb->gain);
    w.u32(lb->numParts);
    w.f64(lb->gainIfPar);
    w.u32(lb->numPartsIfPar);
    w.u32(lb->flags);
    w.u8(static_cast<std::uint8_t>(lb->place));
}

int LB_wrt(const LB* lb, FS* fs) {
    if (!LB_check(lb) || !FS_check(fs)) return 0;
    FormWriter w(fs);
    LB_wrtForm(lb, w);
    return w.finish() ? 1 : 0;
}

LB* LB_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    FormReader r(fs);
    LB* lb = LB_new();
    if (!lb) return nullptr;
    // The stamp goes into a local, so the new record keeps its own isA whatever was read.
    std::int32_t stamp = r.i32();
    lb->seqTime = r.f64();
    lb->execMode = r.i32();
    lb->gain = r.f64();
    lb->numParts = r.u32();
    lb->gainIfPar = r.f64();
    lb->numPartsIfPar = r.u32();
    lb->flags = r.u32();
    lb->place = static_cast<std::int8_t>(r.u8());
    // One test covers all the reads above, and it comes before the stamp test so that a failed
    // read returns null without an internal error.
    if (!r.good()) {
        delete lb;
        return nullptr;
    }
    // A record of another class is refused here: kept, it could not be freed.
    if (stamp != LBClass) {
        delete lb;
        Flow_internal(unitLpf, "isA == LBClass");
        return nullptr;
    }
    return lb;
}

int LB_prn(const LB* lb) {
    if (!LB_check(lb)) return 0;
    // LB_rd and LB_setPlace accept any byte as place, and a value outside 0 to 3 would index past
    // placeNames below.
    if (lb->place < LBPlace_toMst || lb->place > LBPlace_noBelong) {
        Flow_internal(unitLpfb, "Fals");
        return 0;
    }
    PrintOn_start();
    std::printf("LB: seqTime=%e, execMode=%ld, gain=%e, numParts=%ld, gainIfPar=%e, numPartsIfPar=%ld", lb->seqTime,
                static_cast<long>(lb->execMode), lb->gain, static_cast<long>(lb->numParts), lb->gainIfPar,
                static_cast<long>(lb->numPartsIfPar));
    // Bit n selects flagNames[n]: flags 0x41 has bits 0 and 6 set and prints "par" and "no_par".
    for (int bit = 0; bit < static_cast<int>(std::size(flagNames)); ++bit)
        if (lb->flags & (1u << bit)) std::printf(", %s", flagNames[bit]);
    std::printf(", %s", placeNames[lb->place]);
    return PrintOn_end();
}

}  // namespace zarn
