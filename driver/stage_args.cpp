// Argument builders of the seven stages, in the order the stages expect them.
#include "driver/stage_args.h"

#include "driver/directories.h"
#include "driver/messages.h"

namespace zarn {
namespace {

struct Builder {
    const DriverState& state;
    StageArguments args;

    void add(const std::string& argument) { args.push_back(argument); }
    void addIf(bool condition, const char* argument) {
        if (condition) args.emplace_back(argument);
    }
    std::string installed(const std::string& path) const { return substituteInstallDir(state, path); }

    void projectList() { add("&" + projectListPath(state)); }
    void databaseAndTarget() {
        add("-m" + installed(state.options.databaseDir));
        add("-tg" + installed(state.options.targetDir));
    }
    void profile() { add("-FS" + installed(state.options.stdProf)); }
    void plainFiles() { addIf(!state.options.useDava, "-f"); }
    void pragmaCopy() {
        if (!state.options.pio) return;
        std::string option = "-pio";
        if (state.options.pioe) option += "e";
        if (state.options.piof) option += "f";
        add(option);
    }
    // The start of the data analysis and the scheduler.
    void projectPathsProfileAndFiles() {
        projectList();
        databaseAndTarget();
        profile();
        plainFiles();
    }
    void model() {
        addIf(state.options.oneSf == 2, "-1sf");
        addIf(state.options.oneSf == 1, "-2sf");
    }
};

}  // namespace

StageArguments syntaxAnalysisArguments(const DriverState& state, const std::string& program) {
    Builder b{state, {program}};
    b.projectList();
    b.databaseAndTarget();
    b.profile();
    b.add("-cont" + std::to_string(state.options.nCont));
    b.plainFiles();
    b.addIf(state.options.extend, "-extend");
    return b.args;
}

StageArguments dataAnalysisArguments(const DriverState& state, const std::string& program) {
    const DriverOptions& o = state.options;
    Builder b{state, {program}};
    b.projectPathsProfileAndFiles();
    b.addIf(o.full, "-full");
    b.addIf(o.autosave, "-autosave");
    b.addIf(o.call, "-call");
    b.addIf(o.dbnd, "-dbnd");
    b.add(o.subrg ? "-subrg" : "-nosubrg");
    b.addIf(o.round, "-round");
    b.add("-op" + std::to_string(o.op));
    return b.args;
}

StageArguments parallelAnalysisArguments(const DriverState& state, const std::string& program) {
    const DriverOptions& o = state.options;
    Builder b{state, {program}};
    b.projectList();
    b.databaseAndTarget();
    b.plainFiles();
    b.profile();
    b.pragmaCopy();
    b.addIf(o.dbnd, "-dbnd");
    b.addIf(o.parBlocks == 1, "-frm");
    b.addIf(o.parBlocks == 2, "-loop");
    b.addIf(o.full, "-full");
    b.addIf(o.info, "-info");
    b.add(o.autoPar ? "-par" : "-nopar");
    b.add(o.rw ? "-rw" : "-norw");
    b.add("-op" + std::to_string(o.op));
    b.add("-np" + std::to_string(o.np));
    return b.args;
}

StageArguments schedulingArguments(const DriverState& state, const std::string& program) {
    const DriverOptions& o = state.options;
    Builder b{state, {program}};
    b.projectPathsProfileAndFiles();
    b.addIf(state.analyseOnly, "-an");
    // Like -an: a program kept sequential is then no failure, so the run
    // goes on to the generator, which writes the pragma copies.
    b.pragmaCopy();
    b.addIf(o.fs, "-fs");
    // -full asks for both reports in their extended form; otherwise the
    // reports the user asked for, as asked.
    b.addIf(o.full, "-lse");
    b.addIf(o.full, "-lre");
    if (!o.full && !state.scheduleReport.empty()) b.add(state.scheduleReport);
    if (!o.full && !state.resultReport.empty()) b.add(state.resultReport);
    b.model();
    b.addIf(o.swap, "-swap");
    b.add("-np" + std::to_string(o.np));
    return b.args;
}

StageArguments collectingInformationArguments(const DriverState& state, const std::string& program) {
    Builder b{state, {program}};
    b.add("-n");
    b.add(std::to_string(state.options.Pn));
    b.add("-p");
    b.add(b.installed(state.options.targetDir));
    return b.args;
}

StageArguments sourcesGenerationArguments(const DriverState& state, const std::string& program) {
    const DriverOptions& o = state.options;
    Builder b{state, {program}};
    b.databaseAndTarget();
    b.plainFiles();
    b.addIf(state.analyseOnly, "-an");
    b.profile();
    if (!state.analyseOnly) {
        b.add("-BL" + b.installed(o.libPath));
        b.add("-Fc" + o.fc);
        b.pragmaCopy();
        if (o.tm) {
            std::string option = "-tm";
            if (o.tmp) option += "p";
            if (o.tms) option += "s";
            if (o.tmi) option += "i";
            b.add(option);
        }
        b.addIf(o.cb, "-cb");
        b.addIf(o.cu, "-cu");
        b.addIf(o.vm, "-vm");
        b.addIf(o.vw, "-vw");
        b.add(o.ds ? "-ds" : "-nods");
        b.add("-ps" + std::to_string(o.ps));
        b.add("-ios" + std::to_string(o.ios));
        b.addIf(o.im, "-im");
        b.addIf(o.pvm, "-pvm");
        b.addIf(o.shmem, "-shmem");
        b.addIf(o.swap, "-swap");
        b.add("-Pn" + std::to_string(o.Pn));
        b.add(formatText("-Pp%f", static_cast<double>(o.Pp)));
    }
    b.model();
    b.add("-np" + std::to_string(o.np));
    b.add("-npm" + std::to_string(o.npm));
    return b.args;
}

StageArguments makefileGenerationArguments(const DriverState& state, const std::string& program) {
    const DriverOptions& o = state.options;
    Builder b{state, {program}};
    const std::string target = b.installed(o.targetDir);
    auto pair = [&](const char* option, const std::string& value) {
        b.add(option);
        b.add(value);
    };
    // zarn.mak reads Makefile.cfg first and lets its command line win: a
    // setting nobody gave (empty) is left out, so what the generator wrote
    // there (its compiler, the PVM flags of -ldf) holds.
    auto setting = [&](const char* option, const std::string& value) {
        if (!value.empty()) pair(option, value);
    };
    pair("-p", target);
    setting("-fc", o.fc);
    setting("-ff", o.ff);
    setting("-cc", o.cc);
    setting("-cf", o.cf);
    setting("-cppc", o.cpp);
    setting("-cppf", o.cppf);
    setting("-ld", o.ld);
    setting("-ldf", o.ldf);
    b.addIf(o.ldopt, "-ld:opt");
    setting("-ar", o.ar);
    setting("-arf", o.arf);
    b.addIf(o.ranlib, "-ar:ranlib");
    setting("-name", o.name);
    // An empty item (",," or a trailing comma) defines nothing.
    std::size_t start = 0;
    while (start <= o.def.size()) {
        std::size_t comma = o.def.find(',', start);
        if (comma == std::string::npos) comma = o.def.size();
        if (comma > start) pair("-D", o.def.substr(start, comma - start));
        start = comma + 1;
    }
    b.add(o.inc ? "-inc+" : "-inc-");
    b.add(o.lib ? "-lib+" : "-lib-");
    pair("-cfg", target + (!target.empty() && target.back() == '/' ? "Makefile.cfg" : "/Makefile.cfg"));
    return b.args;
}

}  // namespace zarn
