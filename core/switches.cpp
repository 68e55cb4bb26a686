// The switch builders of the stages, one per stage program, in the order the
// stages are given their switches.
#include "core/switches.h"

#include <cstdio>

namespace zarn {
namespace {

struct Builder {
    const Settings& s;
    const StageRequest& request;
    Switches out;

    std::string path(const std::string& value) const { return Expand_Install_Variable(value, request.installDir); }
    void add(std::string word) { out.push_back(std::move(word)); }
    void addIf(bool condition, const char* word) {
        if (condition) out.emplace_back(word);
    }
    void number(const char* option, int value) { add(option + std::to_string(value)); }
    void model() {
        addIf(s.oneSf == 2, "-1sf");
        addIf(s.oneSf == 1, "-2sf");
    }
    void pragmaCopy() {
        if (!request.pragmaCopy.empty()) add(request.pragmaCopy);
    }

    // The head of the first four stages and the generator.
    void head(bool generator) {
        if (!generator && !request.projectList.empty()) add("&" + request.projectList);
        addIf(request.plainFiles, "-f");
        addIf(request.ide, "-ide");
        if (generator) addIf(request.draft, "-draft");
        add("-m" + path(s.databaseDir));
        add("-tg" + path(s.targetDir));
        if (generator) addIf(request.analyseOnly, "-an");
        add("-FS" + path(s.stdProf));
    }
};

// "%f": the generator reads the percentage as a number with a fraction.
std::string percentText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

Switches syntaxAnalysisSwitches(const Settings& settings, const StageRequest& request) {
    Builder b{settings, request, {}};
    b.head(false);
    b.number("-cont", settings.nCont);
    b.addIf(settings.extend, "-extend");
    return b.out;
}

Switches dataAnalysisSwitches(const Settings& settings, const StageRequest& request) {
    const Settings& s = settings;
    Builder b{settings, request, {}};
    b.head(false);
    b.addIf(request.full, "-full");
    b.addIf(s.autosave, "-autosave");
    b.addIf(s.call, "-call");
    b.addIf(s.dbnd, "-dbnd");
    b.add(s.subrg ? "-subrg" : "-nosubrg");
    b.addIf(s.round, "-round");
    b.number("-op", s.op);
    return b.out;
}

Switches parallelAnalysisSwitches(const Settings& settings, const StageRequest& request) {
    const Settings& s = settings;
    Builder b{settings, request, {}};
    b.head(false);
    b.pragmaCopy();
    b.addIf(s.dbnd, "-dbnd");
    b.addIf(s.parBlocks == 1, "-frm");
    b.addIf(s.parBlocks == 2, "-loop");
    b.addIf(request.full, "-full");
    b.addIf(request.info, "-info");
    b.add(s.autoPar ? "-par" : "-nopar");
    b.add(s.rw ? "-rw" : "-norw");
    b.number("-op", s.op);
    b.number("-np", s.np);
    return b.out;
}

Switches schedulingSwitches(const Settings& settings, const StageRequest& request) {
    const Settings& s = settings;
    Builder b{settings, request, {}};
    b.head(false);
    b.addIf(request.analyseOnly, "-an");
    // Like -an: a program kept sequential is then no failure, so the run
    // goes on to the generator, which writes the pragma copies.
    b.pragmaCopy();
    b.addIf(s.fs, "-fs");
    // -full asks for both reports in their extended form; otherwise the
    // reports asked for, as asked.
    b.addIf(request.full, "-lse");
    b.addIf(request.full, "-lre");
    if (!request.full)
        for (const std::string& report : request.reports) b.add(report);
    b.model();
    b.addIf(request.swap, "-swap");
    b.number("-np", s.np);
    return b.out;
}

Switches collectingInformationSwitches(const Settings& settings, const StageRequest& request) {
    Builder b{settings, request, {}};
    b.add("-n");
    b.add(std::to_string(settings.Pn));
    b.add("-p");
    b.add(b.path(settings.targetDir));
    return b.out;
}

Switches sourcesGenerationSwitches(const Settings& settings, const StageRequest& request) {
    const Settings& s = settings;
    Builder b{settings, request, {}};
    b.head(true);
    // Given with -an too: the GUI's model reader, which parses these
    // switches, takes the packet sizes and processor counts of its figures
    // from them; the generator with -an writes no program.
    b.add("-BL" + b.path(s.libPath));
    // A blank compiler leaves the generator's own default.
    if (!Is_Blank(s.fc)) b.add("-Fc" + s.fc);
    if (!request.analyseOnly) b.pragmaCopy();
    if (s.tm) {
        std::string option = "-tm";
        if (s.tmp) option += "p";
        if (s.tms) option += "s";
        if (s.tmi) option += "i";
        b.add(option);
    }
    b.addIf(s.cb, "-cb");
    b.addIf(s.cu, "-cu");
    b.addIf(s.vm, "-vm");
    b.addIf(s.vw, "-vw");
    b.add(s.ds ? "-ds" : "-nods");
    b.number("-ps", s.ps);
    b.number("-ios", s.ios);
    b.addIf(s.im, "-im");
    b.addIf(request.pvm, "-pvm");
    b.addIf(request.shmem, "-shmem");
    b.addIf(request.swap, "-swap");
    b.number("-Pn", s.Pn);
    b.add("-Pp" + percentText(s.Pp));
    b.model();
    b.number("-np", s.np);
    b.number("-npm", s.npm);
    return b.out;
}

Switches makefileGenerationSwitches(const Settings& settings, const StageRequest& request) {
    const Settings& s = settings;
    Builder b{settings, request, {}};
    const std::string target = b.path(s.targetDir);
    auto pair = [&](const char* option, const std::string& value) {
        b.add(option);
        b.add(value);
    };
    // zarn.mak reads Makefile.cfg first and lets its command line win: a
    // setting nobody gave (blank) is left out, so what the generator wrote
    // there (its compiler, the PVM flags of -ldf) holds.
    auto setting = [&](const char* option, const std::string& value) {
        if (!Is_Blank(value)) pair(option, value);
    };
    pair("-p", target);
    setting("-fc", s.fc);
    setting("-ff", s.ff);
    setting("-cc", s.cc);
    setting("-cf", s.cf);
    setting("-cppc", s.cpp);
    setting("-cppf", s.cppf);
    setting("-ld", s.ld);
    setting("-ldf", s.ldf);
    b.addIf(s.ldopt, "-ld:opt");
    setting("-ar", s.ar);
    setting("-arf", s.arf);
    b.addIf(s.ranlib, "-ar:ranlib");
    setting("-name", s.name);
    // A blank item (",," or a trailing comma) defines nothing; the setting
    // keeps its text.
    std::size_t start = 0;
    while (start <= s.def.size()) {
        std::size_t comma = s.def.find(',', start);
        if (comma == std::string::npos) comma = s.def.size();
        setting("-D", s.def.substr(start, comma - start));
        start = comma + 1;
    }
    b.add(s.inc ? "-inc+" : "-inc-");
    b.add(s.lib ? "-lib+" : "-lib-");
    pair("-cfg", target + (!target.empty() && target.back() == '/' ? "Makefile.cfg" : "/Makefile.cfg"));
    return b.out;
}

std::string Expand_Install_Variable(std::string_view text, std::string_view installDir) {
    std::string result(text);
    for (std::string_view token : {std::string_view("$ZARN"), std::string_view("$(ZARN)")}) {
        const std::size_t at = result.find(token);
        if (at == std::string::npos) continue;
        // The installation directory ends in "/": "$ZARN/fun.std" would
        // otherwise name "<dir>//fun.std".
        const bool slashFollows = at + token.size() < result.size() && result[at + token.size()] == '/';
        const std::size_t length = token.size() + (installDir.ends_with('/') && slashFollows ? 1 : 0);
        return result.replace(at, length, installDir);
    }
    return result;
}

bool Is_Blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

bool Is_Blank(const char* text) { return text == nullptr || Is_Blank(std::string_view(text)); }

}  // namespace zarn
