// Module end.
#include "dan/walk/module_end.h"

#include "dan/load/loader.h"
#include "dan/program/db_files.h"
#include "dan/program/position.h"

namespace zarn::dan {

void Module_end(Dan& d, int m) {
    Position_report(d);
    Module_free(d);
    if (d.passNo != 2) return;
    Db_remove(moduleFile(m, "ALS"));
    auto& lengths = d.prog.nameLengths[static_cast<std::size_t>(m)];
    if (lengths.size() > static_cast<std::size_t>(d.prog.G)) lengths.resize(static_cast<std::size_t>(d.prog.G));
}

}  // namespace zarn::dan
