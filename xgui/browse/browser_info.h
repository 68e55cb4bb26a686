// The texts of the module and level browsers' information forms. No X here,
// so the figures are tested against the reports without a display.
#pragma once

#include <string>

namespace zarn {
struct Mod;
struct Lev;
}  // namespace zarn

namespace zarn::xgui {

class Model;

struct ModuleInfo {
    std::string name, file, seqTime, parTime, prize;
};
struct LevelInfo {
    std::string start, end, parts, seqTime, parTime, prize;
};

// A speed-up whose parallel time is 0 reads 1.00 and a share of a time of
// 0 reads 0.00, as the work area's figures do.
ModuleInfo Module_Info(Model& model, const Mod* mod);
LevelInfo Level_Info(Model& model, const Lev* lev);

}  // namespace zarn::xgui
