// The scheduler's options in two passes (the second after the profile, so
// that the type-length switches come after it), its machine-profile reader,
// and the texts of its banner, usage and about requests.
#include "tan/options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/berror.h"
#include "base/libpath.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/options/env_options.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"
#include "flow/support/pager.h"
#include "flow/support/progress.h"
#include "zivid/nfile.h"

namespace zarn::tan {

namespace {

// The first pass: what must be known before the profile is read. The
// scheduler answers -about and -? with its own texts; every other word
// means what it means to the other stages that load the program model.
void firstPass(Env* env, std::string_view a) {
    if (a == "-about") {
        printAbout();
        normalExitWithCode(0);
    } else if (a == "-?") {
        PageStream* ps = PageStream_new(1, 25);
        // A write that fails is reported by the stream; the text ends there.
        if (PageStream_puts(ps, usageText().c_str())) static_cast<void>(PageStream_show(ps));
        PageStream_del(ps);
        normalExitWithCode(0);
    }
    Env_firstPassWord(env, a);
}

// The rows of a $NET line, after its first ':': entries
// "<start size>:<start cost>:<cost per byte>" separated by ';'. An entry
// without its second or third ':' ends the line; the rows before it stay.
void netRows(Env* env, std::string_view text) {
    while (!text.empty()) {
        std::size_t semicolon = text.find(';');
        std::string entry(text.substr(0, semicolon));
        std::size_t first = entry.find(':');
        std::size_t second = first == std::string::npos ? first : entry.find(':', first + 1);
        if (second == std::string::npos) return;
        NetDif row;
        row.START_SIZE = static_cast<std::int32_t>(std::strtol(entry.c_str(), nullptr, 10));
        row.SEND_INIT_TIME = std::strtod(entry.c_str() + first + 1, nullptr);
        row.SEND_CONST = std::strtod(entry.c_str() + second + 1, nullptr);
        Env_addNetDif(env, &row);
        if (semicolon == std::string_view::npos) return;
        text.remove_prefix(semicolon + 1);
    }
}

// A number of ticks: a finite number of at least 0 and nothing else.
std::optional<double> ticksIn(std::string_view text) {
    std::string value(text);
    char* end = nullptr;
    double ticks = std::strtod(value.c_str(), &end);
    while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end == value.c_str() || !end || *end != '\0' || !std::isfinite(ticks) || ticks < 0) return std::nullopt;
    return ticks;
}

// The $JOB_START value: "<ticks>" or "<ticks>:<ticks per node>", the
// ticks to start the parallel job, a cost for each of its nodes added. A
// value that is no such pair of finite numbers of at least 0 is a fault of
// the profile: said, and the cost taken as none.
void jobStart(Env* env, std::string_view text) {
    std::size_t colon = text.find(':');
    std::optional<double> base = ticksIn(text.substr(0, colon));
    std::optional<double> perNode = colon == std::string_view::npos ? 0.0 : ticksIn(text.substr(colon + 1));
    if (!base || !perNode) {
        Err_prn(AppErr_funStdFormat);
        env->jobStartTime = 0;
        env->jobStartPerNode = 0;
        return;
    }
    env->jobStartTime = *base;
    env->jobStartPerNode = *perNode;
}

}  // namespace

Env* Env_new() {
    Env* env = zarn::Env_new();
    name_of_me = program_number::scheduler;
    return env;
}

void readProfile(const std::string& path) {
    Env* env = Env_current();
    bool database = path == Str_s(&env->funStd);
    FS* fs = FS_open(path.c_str(), database ? "c" : "r");
    if (!FS_isOpen(fs)) {
        FS_close(&fs);
        return;
    }
    Str line;
    for (;;) {
        int ignored = Err_ignore;
        Err_ignore = 1;
        Str* got = Str_gets(&line, fs);
        Err_ignore = ignored;
        if (!got) break;
        std::string_view text = Str_s(&line);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
        std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) continue;
        if (text.starts_with("$TICKS_PER_SECOND"))
            env->TICKS_PER_SECOND = std::strtod(std::string(text.substr(colon + 1)).c_str(), nullptr);
        else if (text.starts_with("$NET"))
            netRows(env, text.substr(colon + 1));
        else if (text.starts_with("$JOB_START:"))
            jobStart(env, text.substr(colon + 1));
    }
    if (env->TICKS_PER_SECOND == 0) {
        // The analysis stages' clock rate, so that seconds agree across the
        // reports of a run.
        env->TICKS_PER_SECOND = Env_defaultTicksPerSecond();
        Err_prn(AppErr_funStdFormat);
    }
    FS_close(&fs);
}

int Env_parseOptions(Prog* prog, int argc, char** argv) {
    Env* env = Env_current();
    const char* zarn = std::getenv("ZARN");
    if (!zarn) Err_prn(AppErr_zarnNotSet);
    Str_as_s(&env->zarnDir, zarn ? zarn : "");
    std::string dir = zarn ? zarn : "";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    Str_as_s(&env->funStd, (dir + "fun.std").c_str());
    {
        int ignored = Err_ignore;
        Err_ignore = 1;
        std::string usr = dir + "fun.usr";
        FS* fs = FS_open(usr.c_str(), "r");
        if (FS_isOpen(fs)) Str_as_s(&env->funUsr, usr.c_str());
        FS_close(&fs);
        Err_ignore = ignored;
    }
    dava_use = 1;

    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') firstPass(env, argv[i]);
    if (Str_len(&env->funStd) > 0) readProfile(Str_s(&env->funStd));
    if (Str_len(&env->funUsr) > 0) readProfile(Str_s(&env->funUsr));
    for (int i = 1; i < argc; ++i) Env_secondPassWord(env, prog, argv[i]);

    if (static_cast<std::uint32_t>(env->numProcs) <= 1) Err_prn(AppErr_tooFewProcessors);
    if (static_cast<std::uint32_t>(env->maxNumProcs) < static_cast<std::uint32_t>(env->numProcs)) {
        if (env->maxNumProcs != 0) Err_prn(AppErr_tooManyProcessors);
        env->maxNumProcs = env->numProcs;
    }
    Path* src = Path_new_ddfe("", Str_s(&env->tmpDir), "0", ".src");
    Str_as_s(&env->src, src ? Path_merge(src) : "0.src");
    Path_del(src);
    // The packet size is a whole number of DOUBLE PRECISION values; with a
    // length of 0 there is no such number and the size stays as given.
    auto d = static_cast<std::uint32_t>(Dtype_length(doublePrecision));
    if (d > 0) {
        auto size = static_cast<std::uint32_t>(env->maxPackSize);
        std::uint32_t k = size / d + (size % d != 0 ? 1 : 0);
        if (k == 0) k = 1;
        env->maxPackSize = static_cast<std::int32_t>(d * k);
    }
    if (!Env_isSwt(EnvSwt_tm) && Env_isSwt(EnvSwt_rpdt)) {
        Env_unsetSwt(EnvSwt_rpdt);
        env->numDataTransReps = 0;
    }
    return 1;
}

std::string usageText() {
    std::string text;
    text += Env_programName();
    text += " ";
    text += Env_version;
    text += "\nUsage : ";
    text += Env_programName();
    text += " [<options>]\n\n";
    text +=
        "Available options:\n"
        "    -?        = for help\n"
        "    -about    = module information\n"
        "    -npN      = N is number of processors used in network\n"
        "    -m<path>  = database directory\n"
        "    -tg<path> = target directory\n"
        "    -an       = analyze only (not produce generation of parallel sources)\n"
        "    -fs       = fast scheduling\n"
        "    -draft    = draft scheduling\n"
        "    -ls[e]    = generate scheduling information file <project>.SCH [extended]\n"
        "    -lr[e]    = generate LPF information file <project>.LPF [extended]\n"
        "    -1[2]sf   = causes make scheduling for DYNAMIC (SPMD) [FLOW] model\n"
        "                (an automatical model choice by default);\n"
        "    -swap     = use internal swapping of 1/2 RAM.\n"
        "    -MessageList = print message list.\n";
    return text;
}

void printAbout() {
    std::fprintf(stderr, "%s %s\n", Env_programName(), Env_version);
    std::fprintf(stderr, "%s\n", Env_notice);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "        FACILITY: %s\n", "Tasks scheduler.");
    std::fprintf(stderr, "         PURPOSE: %s\n", "Determination instructions for parallel execution.");
    std::fprintf(stderr, "   CREATION DATE: Jun  6 1992\n");
    std::fprintf(stderr, "   REVISION DATE: Nov 18 1993\n");
    std::fprintf(stderr, "COMPILATION DATE: %s\n", "Oct 20 2006");
    std::fprintf(stderr, "           USAGE: %s <fiErrCode_name> [-<options>]\n", Env_programName());
}

void printBanner() { std::fprintf(stderr, "%s %s\n%s\n", Env_programName(), Env_version, Env_notice); }

}  // namespace zarn::tan
