// Progress messages of the programs that hold the program model, by code:
// each writes one progress token for the GUI's information bar through the
// stage library's token writer (so only after Progress_enable, option -ide).
#pragma once

#include "stage/progress.h"

namespace zarn {

struct Mod;
struct Prog;

enum MesProgress : int {
    MesProgress_module = 0,           // MOD with the module's name, when it changes
    MesProgress_file = 1,             // FIL, when the text changes
    MesProgress_line = 2,             // LIN, throttled
    MesProgress_pass = 3,             // PAS with pass + 5
    MesProgress_analyzingData = 4,    // the rest are ACT tokens
    MesProgress_scheduling = 5,
    MesProgress_readingSource = 6,
    MesProgress_writingLpf = 7,
    MesProgress_writingSch = 8,
    MesProgress_writingSps = 9,
    MesProgress_writingMaster = 10,
    MesProgress_writingWorker = 11,
    MesProgress_done = 12,
    MesProgress_readingDatabase = 13,
    MesProgress_analysingMaster = 14,
    MesProgress_analysingWorker = 15,
    MesProgress_writingMasterSupport = 16,
    MesProgress_writingWorkerSupport = 17,
    MesProgress_writingSupport = 18,
    MesProgress_writingPragmas = 19,
};

// Codes 4..19, which take no argument.
void Mes_progress(const Prog* prog, int code);
// Code 0: a module.
void Mes_progress(const Prog* prog, int code, const Mod* mod);
// Code 1: a file name.
void Mes_progress(const Prog* prog, int code, const char* file);
// Code 2: a line and a mode. Mode 1 announces the line; mode 0 only a line
// divisible by 7, 12 or 50; other modes nothing. A repeated line and line 0
// are never announced.
void Mes_progress(const Prog* prog, int code, long line, int mode);
// Code 3: a pass number.
void Mes_progress(const Prog* prog, int code, long pass);

}  // namespace zarn
