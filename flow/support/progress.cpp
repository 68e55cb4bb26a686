// Progress messages by code, over the stage library's token writer. The
// module, file and line announced last are remembered for the run so that
// repeated announcements write nothing.
#include "flow/support/progress.h"

#include <string>

#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"

namespace zarn {

namespace {

// Turns progress codes into tokens for Progress_put, with one Mes_progress overload for each kind
// of argument. An overload accepts only its own codes; any other raises an internal error and
// writes nothing. The module, file and line overloads compare their argument with this record,
// found through the run of `prog`, and update it before writing, so that a repeat stays silent.
// The action and pass overloads keep no memory and write on each valid call.
struct Announced : RunPart {
    bool module = false;
    std::int32_t lastModule = 0;
    std::string lastFile;
    unsigned long lastLine = 0;
};

Announced& announced(const Prog* prog) { return Run_of(prog).part<Announced>(); }

const char* const actions[] = {
    "Analyzing data",   "Scheduling",      "Reading source program", "Writing %s.LPF file",
    "Writing %s.SCH file", "Writing *.SPS files", "Writing MASTER",       "Writing WORKER",
    "Done",             "Reading database", "Analysing MASTER",      "Analysing WORKER",
    "Writing MASTER support", "Writing WORKER support", "Writing support", "Writing pragmas",
};

void wrongCode() { Flow_internal(unitUtil, "Fals"); }

}  // namespace

void Mes_progress(const Prog* prog, int code) {
    if (code < MesProgress_analyzingData || code > MesProgress_writingPragmas) {
        wrongCode();
        return;
    }
    const char* action = actions[code - MesProgress_analyzingData];
    // These two texts carry the project's name. Without a program or project the name is empty,
    // giving "Writing .LPF file".
    if (code == MesProgress_writingLpf || code == MesProgress_writingSch) {
        Str* text = Str_new();
        const char* project = prog && prog->prj ? Str_s(&prog->prj->name) : "";
        Str_printf(text, code == MesProgress_writingLpf ? "Writing %s.LPF file" : "Writing %s.SCH file", project);
        Progress_put(progressAction, Str_s(text));
        Str_del(text);
        return;
    }
    Progress_put(progressAction, action);
}

void Mes_progress(const Prog* prog, int code, const Mod* mod) {
    if (code != MesProgress_module || !Mod_check(mod)) {
        wrongCode();
        return;
    }
    Announced& last = announced(prog);
    // The flag tells "none announced yet" from module number 0, which lastModule also starts with.
    if (last.module && last.lastModule == mod->num) return;
    last.module = true;
    last.lastModule = mod->num;
    Progress_put(progressModule, Mod_name(mod, prog));
}

void Mes_progress(const Prog* prog, int code, const char* file) {
    if (code != MesProgress_file) {
        wrongCode();
        return;
    }
    std::string text = file ? file : "";
    Announced& last = announced(prog);
    // lastFile starts empty, so a null or empty name writes nothing until some other name has been
    // announced.
    if (text == last.lastFile) return;
    last.lastFile = text;
    Progress_put(progressFile, text.c_str());
}

void Mes_progress(const Prog* prog, int code, long line, int mode) {
    if (code != MesProgress_line) {
        wrongCode();
        return;
    }
    auto n = static_cast<unsigned long>(line);
    Announced& last = announced(prog);
    if (n == last.lastLine || n == 0) return;
    bool announce = mode == 1 || (mode == 0 && (n % 7 == 0 || n % 12 == 0 || n % 50 == 0));
    // A skipped line is not remembered: after 14 is announced in mode 0 (divisible by 7), 15 is
    // skipped, and a second 14 still counts as a repeat.
    if (!announce) return;
    last.lastLine = n;
    Progress_put(progressLine, line);
}

void Mes_progress(const Prog*, int code, long pass) {
    if (code != MesProgress_pass) {
        wrongCode();
        return;
    }
    Progress_put(progressPass, std::to_string(pass + 5).c_str());
}

}  // namespace zarn
