// The information forms of the module and level browsers: names, lines,
// parts, times and speed-ups as the fields show them.
#include "xgui/browse/browser_info.h"

#include "xgui/browse/model.h"
#include "zivid/formatted.h"

namespace zarn::xgui {

ModuleInfo Module_Info(Model& model, const Mod* mod) {
    const double seq = DynMod_seqTime(mod);
    const double gain = DynMod_gain(mod);
    ModuleInfo info;
    info.name = DynMod_name(model, mod);
    info.file = DynPrj_fileName(model, DynMod_firstLine(mod));
    info.seqTime = Time_Text(Seconds(model, seq));
    info.parTime = Time_Text(Seconds(model, seq - gain));
    info.prize = Speedup_Text_Of(seq, gain);
    return info;
}

LevelInfo Level_Info(Model& model, const Lev* lev) {
    const double seq = DynLev_seqTime(lev);
    const double gain = DynLev_gain(lev);
    LevelInfo info;
    info.start = formatted("%d", DynPrj_oriLine(model, DynLev_start(lev)));
    info.end = formatted("%d", DynPrj_oriLine(model, DynLev_end(lev)));
    info.parts = formatted("%u", Node_Parts(lev));
    info.seqTime = Time_Text(Seconds(model, seq));
    info.parTime = Time_Text(Seconds(model, seq - gain));
    info.prize = Speedup_Text_Of(seq, gain);
    return info;
}

}  // namespace zarn::xgui
