// The output-file manager and the Fortran line writer of the code generator.
// One manager per run keeps a stream, a file number, a nesting depth and
// a character count per output kind; files of a kind are truncated when
// first opened in a run and appended to when the kind comes back.
#include "flow/output/out.h"

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "base/str.h"
#include "flow/options/env.h"
#include "flow/output/comment.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/support/progress.h"
#include "flow/support/util.h"
#include "zivid/directory_mark.h"
#include "zivid/formatted.h"

namespace zarn {

namespace {

inline constexpr const char* unitOut = "source/out";

struct OutManager : Obj {
    std::array<OutCtrl, OutKind__count> outs;
    std::int32_t curType = OutKind_master;
    Prog* prog = nullptr;

    OutManager() : Obj(OutClass) {}
    // The run that owns the manager closes its streams first (OutState);
    // whatever record is left goes with the manager.
    ~OutManager() {
        for (OutCtrl& ctrl : outs) delete ctrl.stream;
    }
    OutManager(const OutManager&) = delete;
    OutManager& operator=(const OutManager&) = delete;
};

// Project-list state of a run: one list of the DYNAMIC model (every kind in
// master.prj) or the two lists of FLOW.
struct ProjectLists {
    bool firstDynamicMaster = true;
    bool firstMaster = true;
    bool firstWorker = true;
    std::set<std::string> master;
    std::set<std::string> worker;
};

void closeStream(OutCtrl& ctrl);

// The writer of one run: its files, project lists, suppression and the
// printf family's text after its last newline. The files still open when
// the run ends are closed with it.
struct OutState : RunPart {
    std::unique_ptr<OutManager> manager;
    ProjectLists lists;
    bool outputOff = false;
    std::string pending;

    ~OutState() override {
        if (manager)
            for (OutCtrl& ctrl : manager->outs) closeStream(ctrl);
    }
};

OutState& out() { return Run_current(unitOut).part<OutState>(); }

const char* const kindNames[] = {"master", "mstspr", "worker", "wrkspr"};

OutCtrl* current() {
    OutState& state = out();
    if (!state.manager) {
        Flow_internal(unitOut, "out != NULL");
        return nullptr;
    }
    return &state.manager->outs[static_cast<std::size_t>(state.manager->curType)];
}

void closeStream(OutCtrl& ctrl) {
    if (ctrl.stream) FS_close(&ctrl.stream);
    ctrl.stream = nullptr;
}

int progressOf(int kind) {
    switch (kind) {
    case OutKind_master: return MesProgress_writingMaster;
    case OutKind_mstspr: return MesProgress_writingMasterSupport;
    case OutKind_worker: return MesProgress_writingWorker;
    case OutKind_wrkspr: return MesProgress_writingWorkerSupport;
    default: return MesProgress_writingSupport;
    }
}

// Appends one line (with its newline) to a project list. A list begun anew
// starts with the generator's tag line, a comment to the Makefile generator,
// by which a list that no record names is known for the generator's.
void appendLine(const char* listName, bool truncate, const std::string& text) {
    std::string path = Out_targetPath(listName);
    FS* fs = FS_open(path.c_str(), truncate ? "w" : "at");
    if (!FS_isOpen(fs)) {
        FS_close(&fs);
        return;
    }
    const std::string written = truncate ? generatorTagLine('#') + text : text;
    FS_write(fs, written.data(), written.size());
    FS_close(&fs);
}

// --- the line writer ----------------------------------------------------

// The length of the token that starts at text[i]: a run of identifier
// characters, a character constant with its quotes (a doubled quote stays
// inside), or one other character. A constant that does not end before the
// line's end runs to it.
std::size_t tokenLength(const std::string& text, std::size_t i) {
    char c = text[i];
    if (Util_isIdChar(static_cast<unsigned char>(c))) {
        std::size_t j = i;
        while (j < text.size() && Util_isIdChar(static_cast<unsigned char>(text[j]))) ++j;
        return j - i;
    }
    if (c == '\'' || c == '"') {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != '\n') {
            if (text[j] == c) {
                if (j + 1 < text.size() && text[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return j - i;
    }
    return 1;
}

void writeLine(OutCtrl& ctrl, const std::string& line) {
    if (out().outputOff || !ctrl.stream) return;
    if (FS_write(ctrl.stream, line.data(), line.size())) ctrl.bytes += static_cast<std::uint32_t>(line.size());
}

}  // namespace

int OutCtrl_check(const Obj* record) { return Flow_checkStamp(record, OutCtrlClass, unitOut); }
int Out_check(const Obj* record) { return Flow_checkStamp(record, OutClass, unitOut); }

std::string Out_targetPath(const char* name) {
    const Env* env = Env_current();
    std::string dir = env ? Str_s(&env->tgDir) : "";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

void Out_open(Prog* prog, int kind, const char* name, const char* mode) {
    OutState& state = out();
    if (!state.manager) state.manager = std::make_unique<OutManager>();
    state.manager->prog = prog;
    if (kind == OutKind_undef) return;
    if (kind < 0 || kind > OutKind_undef || (kind == OutKind_any && !name)) {
        Flow_internal(unitOut, "Fals");
        return;
    }
    Out_close();
    state.manager->curType = kind;
    if (kind <= OutKind_support) Mes_progress(prog, progressOf(kind));
    Out_nextFiles(1);
    OutCtrl& ctrl = state.manager->outs[static_cast<std::size_t>(kind)];
    std::string fileName;
    if (kind <= OutKind_wrkspr) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", ctrl.fileNum);
        fileName = std::string(kindNames[kind]) + number + ".f";
    } else if (kind == OutKind_support) {
        fileName = "support.f";
    }
    if (kind != OutKind_any && Env_isNotSwt(EnvSwt_pio) && Env_isNotSwt(EnvSwt_an)) Out_addPrj(fileName.c_str());
    std::string path = kind == OutKind_any ? std::string(name) : Out_targetPath(fileName.c_str());
    closeStream(ctrl);
    const char* openMode = mode ? mode : (ctrl.opened ? "at" : "w");
    ctrl.stream = FS_open(path.c_str(), openMode);
    if (!FS_isOpen(ctrl.stream)) closeStream(ctrl);
    bool firstOpening = !ctrl.opened;
    ctrl.nest = 0;
    ctrl.omit = 0;
    ctrl.opened = 1;
    if (firstOpening && kind <= OutKind_support) Comment_header(prog, commentMasterFile + kind);
}

void Out_close() {
    OutState& state = out();
    if (!state.manager) return;
    int kind = state.manager->curType;
    if (kind == OutKind_undef) return;
    OutCtrl& ctrl = state.manager->outs[static_cast<std::size_t>(kind)];
    if (!ctrl.stream) return;
    closeStream(ctrl);
    if (kind == OutKind_any) {
        // Every named file starts afresh.
        ctrl.fileNum = 0;
        ctrl.opened = 0;
        ctrl.bytes = 0;
        ctrl.nest = 0;
        ctrl.omit = 0;
    }
    if (!(ctrl.nest == 0 && ctrl.omit == 0))
        Flow_internal(unitOut, "out->outs[out->curType]->nest == 0 && out->outs[out->curType]->omit == 0");
}

void Out_nextFiles(int support) {
    OutState& state = out();
    if (!state.manager) return;
    // support.f has no number: a second file of that kind would restart it,
    // so it never rolls over.
    static constexpr int mainKinds[] = {OutKind_master, OutKind_worker};
    static constexpr int supportKinds[] = {OutKind_mstspr, OutKind_wrkspr};
    auto advance = [&](int kind) {
        OutCtrl& ctrl = state.manager->outs[static_cast<std::size_t>(kind)];
        if (ctrl.bytes <= outFileLimit) return;
        ++ctrl.fileNum;
        ctrl.bytes = 0;
        ctrl.opened = 0;
        if (state.manager->curType == kind && ctrl.stream) {
            // The code of one routine may stand at a nesting depth: keep it.
            std::int32_t nest = ctrl.nest;
            std::int32_t omit = ctrl.omit;
            ctrl.nest = 0;
            ctrl.omit = 0;
            Out_open(state.manager->prog, kind);
            ctrl.nest = nest;
            ctrl.omit = omit;
        }
    };
    if (support)
        for (int kind : supportKinds) advance(kind);
    else
        for (int kind : mainKinds) advance(kind);
}

void Out_addPrj(const char* name) {
    OutState& state = out();
    if (!state.manager || !name) return;
    int kind = state.manager->curType;
    if (kind < OutKind_master || kind > OutKind_wrkspr) return;
    bool toWorker = !is1src() && (kind == OutKind_worker || kind == OutKind_wrkspr);
    std::set<std::string>& written = toWorker ? state.lists.worker : state.lists.master;
    if (!written.insert(name).second) return;
    bool* first = toWorker ? &state.lists.firstWorker : is1src() ? &state.lists.firstDynamicMaster : &state.lists.firstMaster;
    appendLine(toWorker ? "worker.prj" : "master.prj", *first, std::string(name) + "\n");
    *first = false;
}

void Out_endPrj() {
    OutState& state = out();
    const Env* env = Env_current();
    if (!state.manager || !env || Env_isSwt(EnvSwt_an) || !Prog_isWrkLower(state.manager->prog)) return;
    std::string closing = std::string("support.f\n") + Str_s(&env->libZARN) + "\n";
    appendLine("master.prj", false, closing);
    if (!is1src()) appendLine("worker.prj", false, closing);
    if (Env_isSwt(EnvSwt_nocfg)) return;
    std::string compiler = Str_s(&env->compiler);
    // Tagged as the project lists are; the Makefile generator reads a line
    // that starts with '#' as a comment.
    std::string cfg = generatorTagLine('#') + "-fc " + compiler + "\n-ff ";
    if (compiler == "nf77") cfg += " -Ncomm " + std::to_string(env->ioBufSize);
    if (compiler == "fc") cfg += " -O2";
    cfg += "\n";
    bool pvm = Env_isSwt(EnvSwt_pvm) != 0;
    if (compiler != "nf77" || pvm) {
        cfg += "-ldf";
        if (pvm) cfg += " -I$(PVM_ROOT)/include -L$(PVM_ROOT)/lib/$(PVM_ARCH)";
        if (compiler != "nf77") cfg += " ";
        if (pvm) cfg += " -lpvm3 -lfpvm3 -lgpvm3";
        cfg += "\n";
    }
    FS* fs = FS_open(Out_targetPath("Makefile.cfg").c_str(), "w");
    if (FS_isOpen(fs)) FS_write(fs, cfg.data(), cfg.size());
    FS_close(&fs);
}

int Out_fileNum() {
    OutCtrl* ctrl = current();
    return ctrl ? ctrl->fileNum : 0;
}

int Out_isMst() {
    const OutState& state = out();
    return state.manager && (state.manager->curType == OutKind_master || state.manager->curType == OutKind_mstspr);
}


void Out_incNest() {
    OutState& state = out();
    if (!state.manager || state.manager->curType == OutKind_undef) return;
    OutCtrl* ctrl = current();
    if (ctrl->nest < outMaxNest) ++ctrl->nest;
    else ++ctrl->omit;
}

void Out_decNest() {
    OutState& state = out();
    if (!state.manager || state.manager->curType == OutKind_undef) return;
    OutCtrl* ctrl = current();
    if (ctrl->omit > 0) {
        --ctrl->omit;
        return;
    }
    --ctrl->nest;
    if (ctrl->nest < 0) {
        ctrl->nest = 0;
        Flow_internal(unitOut, "out->outs[out->curType]->nest >= 0");
    }
}

void Out_off() { out().outputOff = true; }
void Out_on() { out().outputOff = false; }
int Out_isOff() { return out().outputOff ? 1 : 0; }

int Out_putc(int c) {
    if (out().outputOff) return 0;
    OutCtrl* ctrl = current();
    if (!ctrl || !ctrl->stream) return 0;
    char ch = static_cast<char>(c);
    if (!FS_write(ctrl->stream, &ch, 1)) return 0;
    ++ctrl->bytes;
    return 1;
}

long Out_putRaw(const char* text) {
    if (!text || out().outputOff) return 0;
    OutCtrl* ctrl = current();
    if (!ctrl || !ctrl->stream) return 0;
    std::size_t n = std::char_traits<char>::length(text);
    if (n == 0) return 0;
    if (!FS_write(ctrl->stream, text, n)) return 0;
    ctrl->bytes += static_cast<std::uint32_t>(n);
    return static_cast<long>(n);
}

void Out_line(const char* text, int labelField, int splitAnywhere) {
    (void)splitAnywhere;
    if (!text) {
        Flow_internal(unitOut, "s != NULL");
        return;
    }
    if (out().outputOff) return;
    OutCtrl* ctrl = current();
    if (!ctrl) return;
    std::string s(text);
    if (s.empty() || s == "\n") {
        writeLine(*ctrl, "\n");
        return;
    }
    const std::string indent(static_cast<std::size_t>(2 * ctrl->nest), ' ');
    std::size_t pos = 0;
    bool first = true;
    std::size_t tokenRest = 0;  // characters still to write of a token split over lines
    while (pos < s.size()) {
        std::string line;
        if (first) {
            if (!labelField) {
                line = "      " + indent;
            } else if (ctrl->nest > 0 && s.size() >= 6 && s.find_first_of("\t\n") >= 6) {
                line = s.substr(0, 6) + indent;
                pos = 6;
            }
        } else {
            // Blanks inside a character constant would change it, so the
            // rest of a token broken over lines starts in column 7.
            line = tokenRest ? "     *" : "     *" + indent;
        }
        std::size_t start = line.size();
        while (pos < s.size() && s[pos] != '\n' && line.size() < static_cast<std::size_t>(outLineWidth)) {
            std::size_t room = static_cast<std::size_t>(outLineWidth) - line.size();
            std::size_t length = tokenRest ? tokenRest : tokenLength(s, pos);
            if (length <= room) {
                for (std::size_t k = 0; k < length; ++k) line += s[pos + k] == '\t' ? ' ' : s[pos + k];
                pos += length;
                tokenRest = 0;
                continue;
            }
            // A token that fits on a fresh continuation line waits for it;
            // one that fits on none is broken here.
            std::size_t freshRoom = static_cast<std::size_t>(outLineWidth) - 6 - indent.size();
            if (line.size() > start && length <= freshRoom) break;
            for (std::size_t k = 0; k < room; ++k) line += s[pos + k] == '\t' ? ' ' : s[pos + k];
            pos += room;
            tokenRest = length - room;
        }
        if (pos < s.size() && s[pos] == '\n') ++pos;
        line += '\n';
        writeLine(*ctrl, line);
        first = false;
    }
}

int Out_vprintf(int labelField, int splitAnywhere, const char* format, std::va_list args) {
    OutState& state = out();
    if (!format) return 0;
    std::string text;
    if (!appendFormattedV(text, format, args)) return 0;
    const int n = static_cast<int>(text.size());
    if (state.outputOff) return n;
    state.pending += text;
    std::size_t newline;
    while ((newline = state.pending.find('\n')) != std::string::npos) {
        std::string line = state.pending.substr(0, newline);
        state.pending.erase(0, newline + 1);
        // An empty line is written as one newline.
        Out_line(line.empty() ? "\n" : line.c_str(), labelField, splitAnywhere);
    }
    return n;
}

int Out_printf(int labelField, int splitAnywhere, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = Out_vprintf(labelField, splitAnywhere, format, args);
    va_end(args);
    return n;
}

#define ZARN_OUT_PRINTF(name, label, split)              \
    int name(const char* format, ...) {                  \
        std::va_list args;                               \
        va_start(args, format);                          \
        int n = Out_vprintf(label, split, format, args); \
        va_end(args);                                    \
        return n;                                        \
    }
ZARN_OUT_PRINTF(Out_stat_printf, 1, 1)
ZARN_OUT_PRINTF(Out_code_printf, 0, 1)
ZARN_OUT_PRINTF(Out_stat_printfTok, 1, 0)
ZARN_OUT_PRINTF(Out_code_printfTok, 0, 0)
#undef ZARN_OUT_PRINTF

int Out_stat_puts(const char* text) { return Out_printf(1, 1, "%s\n", text ? text : ""); }
int Out_code_puts(const char* text) { return Out_printf(0, 1, "%s\n", text ? text : ""); }
int Out_stat_putsTok(const char* text) { return Out_printf(1, 0, "%s\n", text ? text : ""); }
int Out_code_putsTok(const char* text) { return Out_printf(0, 0, "%s\n", text ? text : ""); }

}  // namespace zarn
