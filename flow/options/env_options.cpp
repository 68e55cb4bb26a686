// The option parser of the programs that load the program model: two passes
// over the command line in the order of their tables, the first match of a
// pass deciding; numbers read with the standard conversions (0 when none).
#include "flow/options/env_options.h"

#include <cstdlib>
#include <string>

#include "base/berror.h"
#include "base/libpath.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"
#include "flow/support/progress.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

// Turns command-line words into fields of the current Env, switches, the table of type lengths and
// the project name. Env_parseOptions sets zarnDir and dava_use, sends the words through
// Env_firstPassWord, sends them all again through Env_secondPassWord, and ends with
// Env_finishOptions. That last step has to follow both passes, because it derives values from the
// directory of -m, the length of -td and the switch of -tm. Within a pass a longer prefix has to
// be tested before a shorter one it begins with.
long numberAfter(std::string_view rest) { return std::strtol(std::string(rest).c_str(), nullptr, 10); }
// The copy gives strtod the terminating zero that a string_view does not promise. Text after the
// number is ignored, so "0.7x" reads as 0.7.
double realAfter(std::string_view rest) { return std::strtod(std::string(rest).c_str(), nullptr); }
bool holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// The type code is the index into the shared length table and is not range-checked here. -tr8
// stores 8 for realDtype, while a bare -tr stores 0.
void setLength(int dtype, std::string_view rest) {
    Dtype_lengths()[static_cast<std::size_t>(dtype)] = static_cast<std::int32_t>(numberAfter(rest));
}

void setText(Str* field, std::string_view rest) { Str_as_s(field, std::string(rest).c_str()); }

}  // namespace

void Env_firstPassWord(Env* env, std::string_view a) {
    if (!a.starts_with("-")) return;
    std::string_view w = a.substr(1);
    if (w == "about") {
        Env_about();
        normalExitWithCode(0);
    } else if (w == "MessageList") {
        berrorMessageList();
        normalExitWithCode(0);
    } else if (w == "f") {
        dava_use = 0;
    } else if (w.starts_with("FS")) {
        setText(&env->funStd, w.substr(2));
    } else if (w == "nocfg") {
        Env_setSwt(EnvSwt_nocfg);
    } else if (w.starts_with("FU")) {
        setText(&env->funUsr, w.substr(2));
    } else if (w.starts_with("m")) {
        setText(&env->tmpDir, w.substr(1));
    } else if (w == "ide") {
    } else if (w == "fs") {
        Env_setSwt(EnvSwt_fs);
    } else if (w == "draft") {
        Env_setSwt(EnvSwt_draft);
    } else if (w.starts_with("npm")) {
        // Tested before "np", which also matches this word: there -npm8 would leave "m8" to
        // convert, giving 0 processors.
        env->maxNumProcs = static_cast<std::int32_t>(numberAfter(w.substr(3)));
    } else if (w.starts_with("np")) {
        env->numProcs = static_cast<std::int32_t>(numberAfter(w.substr(2)));
    } else if (w.starts_with("Pn")) {
        env->nPrag = static_cast<std::int32_t>(numberAfter(w.substr(2)));
    } else if (w.starts_with("Pp")) {
        env->pPrag = realAfter(w.substr(2));
    } else if (w.starts_with("1src") || w.starts_with("1sf")) {
        env->fgc = env->oriFgc = EnvModel_dynamic;
    } else if (w.starts_with("2src") || w.starts_with("2sf")) {
        env->fgc = env->oriFgc = EnvModel_flow;
    } else if (w.starts_with("swap")) {
        Env_setSwt(EnvSwt_swap);
    } else if (w == "?") {
        Env_usage();
    }
}

// A word already used by the first pass arrives here again, which is how -ide, accepted there
// without effect, switches progress on here. prog may be null, since only an "&" word uses it.
void Env_secondPassWord(Env* env, Prog* prog, std::string_view a) {
    if (a.starts_with("&")) {
        Path* path = Path_new_s(std::string(a.substr(1)).c_str());
        if (prog) Str_as_s(&prog->prj->name, path ? Path_extfile(path) : "");
        Path_del(path);
        return;
    }
    if (!a.starts_with("-")) return;
    std::string_view w = a.substr(1);
    if (w.starts_with("pio")) {
        Env_setSwt(EnvSwt_pio);
        // Both suffix letters are decided afresh by each -pio word, so the last one wins: -pioe
        // clears pioNotExtended and pioFrame, and a later plain -pio sets pioNotExtended again.
        if (holds(w.substr(1), 'e')) Env_unsetSwt(EnvSwt_pioNotExtended);
        else Env_setSwt(EnvSwt_pioNotExtended);
        if (holds(w, 'f')) Env_setSwt(EnvSwt_pioFrame);
        else Env_unsetSwt(EnvSwt_pioFrame);
    } else if (w == "ide") {
        Progress_enable();
    } else if (w.starts_with("tm")) {
        Env_setSwt(EnvSwt_tm);
        // The letters may come in any order and combine. Printing and saving each bring integral
        // time with them, so -tmp sets tmPrint and tmIntegral.
        if (holds(w, 'p')) {
            Env_setSwt(EnvSwt_tmPrint);
            Env_setSwt(EnvSwt_tmIntegral);
        }
        if (holds(w, 's')) {
            Env_setSwt(EnvSwt_tmSave);
            Env_setSwt(EnvSwt_tmIntegral);
        }
        if (holds(w, 'i')) Env_setSwt(EnvSwt_tmIntegral);
    } else if (w.starts_with("Fc") || w.starts_with("fc")) {
        setText(&env->compiler, w.substr(2));
    } else if (w.starts_with("pvm")) {
        Env_setSwt(EnvSwt_pvm);
    } else if (w.starts_with("ls")) {
        Env_setSwt(EnvSwt_ls);
        if (holds(w, 'e')) Env_setSwt(EnvSwt_lsExtended);
        else Env_unsetSwt(EnvSwt_lsExtended);
    } else if (w.starts_with("lr")) {
        Env_setSwt(EnvSwt_lr);
        if (holds(w, 'e')) Env_setSwt(EnvSwt_lrExtended);
        else Env_unsetSwt(EnvSwt_lrExtended);
    } else if (w == "cb") {
        Env_setSwt(EnvSwt_cb);
    } else if (w == "cu") {
        Env_setSwt(EnvSwt_cu);
    } else if (w == "vm") {
        Env_setSwt(EnvSwt_vm);
    } else if (w == "vw") {
        Env_setSwt(EnvSwt_vw);
    } else if (w == "im") {
        Env_setSwt(EnvSwt_im);
    } else if (w == "an") {
        Env_setSwt(EnvSwt_an);
    } else if (w.starts_with("ds")) {
        if (holds(w.substr(1), '-')) Env_unsetSwt(EnvSwt_ds);
        else Env_setSwt(EnvSwt_ds);
    } else if (w.starts_with("nods")) {
        Env_unsetSwt(EnvSwt_ds);
    } else if (w.starts_with("BL")) {
        setText(&env->libZARN, w.substr(2));
    } else if (w.starts_with("tg")) {
        setText(&env->tgDir, w.substr(2));
    } else if (w.starts_with("ps")) {
        // Kilobytes become bytes: -ps4 gives 4096. Without a readable number the size is 0, which
        // Env_finishOptions raises to one element.
        env->maxPackSize = static_cast<std::int32_t>(numberAfter(w.substr(2)) * 1024);
    } else if (w.starts_with("ios")) {
        env->ioBufSize = static_cast<std::int32_t>(numberAfter(w.substr(3)) * 1024);
    } else if (w == "R" || w == "N") {
    } else if (w.starts_with("tl")) {
        setLength(logicalDtype, w.substr(2));
    } else if (w.starts_with("tr")) {
        setLength(realDtype, w.substr(2));
    } else if (w.starts_with("ti")) {
        setLength(integerDtype, w.substr(2));
    } else if (w.starts_with("tdc")) {
        // Has to precede "td", or -tdc16 would set the doublePrecision length from "c16", which
        // converts to 0.
        setLength(doubleComplex, w.substr(3));
    } else if (w.starts_with("td")) {
        setLength(doublePrecision, w.substr(2));
    } else if (w.starts_with("tc")) {
        setLength(complexDtype, w.substr(2));
    } else if (w.starts_with("shmem")) {
        Env_setSwt(EnvSwt_shmem);
    } else if (w.starts_with("rpdt")) {
        Env_setSwt(EnvSwt_rpdt);
        env->numDataTransReps = static_cast<std::int32_t>(numberAfter(w.substr(4)));
    }
}

void Env_finishOptions(Env* env) {
    std::string src = Str_s(&env->tmpDir);
    // An empty directory gets no slash, so the path stays the relative "0.src" instead of pointing
    // at the root.
    if (!src.empty() && src.back() != '/') src += '/';
    Str_as_s(&env->src, (src + "0.src").c_str());
    std::int32_t unit = Dtype_length(doublePrecision);
    // A length of 0, as a bare -td leaves, would divide by zero below; the packet size is then
    // left as it is.
    if (unit > 0) {
        std::int32_t size = env->maxPackSize;
        // Rounds up by integer division. With a unit of 8, 4100 gives 4107 / 8 = 513 and so 4104,
        // while 4096 stays 4096.
        std::int32_t rounded = size <= 0 ? unit : ((size + unit - 1) / unit) * unit;
        env->maxPackSize = rounded;
    }
    // Switch and count are cleared together, and only now, because -rpdt may come before -tm on
    // the command line.
    if (Env_isNotSwt(EnvSwt_tm) && Env_isSwt(EnvSwt_rpdt)) {
        Env_unsetSwt(EnvSwt_rpdt);
        env->numDataTransReps = 0;
    }
}

int Env_parseOptions(Prog* prog, int argc, char** argv) {
    Env* env = Env_current();
    if (!Env_check(env)) return 0;
    const char* zarn = std::getenv("ZARN");
    if (!zarn) Err_prn(AppErr_zarnNotSet);
    Str_as_s(&env->zarnDir, zarn ? zarn : "");
    // Set before the first pass, where -f turns it off again; set later, it would undo that
    // option.
    dava_use = 1;
    for (int i = 1; i < argc; ++i) Env_firstPassWord(env, argv[i]);
    for (int i = 1; i < argc; ++i) Env_secondPassWord(env, prog, argv[i]);
    Env_finishOptions(env);
    return 1;
}

}  // namespace zarn
