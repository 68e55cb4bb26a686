// The switch builders of the six stages started from the GUI.
#include "xgui/core/switches.h"

namespace zarn::xgui {
namespace {

struct Builder {
    const SwitchContext& context;
    Switches& out;

    const Settings& s() const { return context.settings; }
    std::string path(const std::string& value) const { return Expand_Install_Variable(value, context.installDir); }
    void add(std::string word) { out.push_back(std::move(word)); }
    void addIf(bool condition, const char* word) {
        if (condition) out.emplace_back(word);
    }
    void number(const char* option, int value) { add(option + std::to_string(value)); }
    void model() {
        addIf(s().oneSf == 1, "-2sf");
        addIf(s().oneSf == 2, "-1sf");
    }

    // The head shared by the first five stages.
    void head(bool generator) {
        addIf(context.skipDava, "-f");
        addIf(context.ide, "-ide");
        if (generator) addIf(context.draft, "-draft");
        add("-m" + path(s().databaseDir));
        add("-tg" + path(s().targetDir));
        if (generator) addIf(context.infoOnly, "-an");
        add("-FS" + path(s().stdProf));
    }
};

}  // namespace

void San_Switches(SwitchContext& context, Switches& out) {
    context.skipDava = !context.settings.useDava;
    Builder b{context, out};
    b.head(false);
    b.number("-cont", b.s().nCont);
    b.addIf(b.s().extend, "-extend");
}

void Dan_Switches(const SwitchContext& context, Switches& out) {
    Builder b{context, out};
    const Settings& s = b.s();
    b.head(false);
    b.addIf(s.autosave, "-autosave");
    b.addIf(s.call, "-call");
    b.addIf(s.dbnd, "-dbnd");
    b.add(s.subrg ? "-subrg" : "-nosubrg");
    b.addIf(s.round, "-round");
    b.number("-op", s.op);
}

void Pan_Switches(const SwitchContext& context, Switches& out) {
    Builder b{context, out};
    const Settings& s = b.s();
    b.head(false);
    b.add("-pioef");
    b.addIf(s.parBlocks == 1, "-frm");
    b.addIf(s.parBlocks == 2, "-loop");
    b.add(s.autoPar ? "-par" : "-nopar");
    b.add(s.rw ? "-rw" : "-norw");
    b.number("-np", s.np);
}

void Tan_Switches(const SwitchContext& context, Switches& out) {
    Builder b{context, out};
    const Settings& s = b.s();
    b.head(false);
    b.addIf(context.infoOnly, "-an");
    b.addIf(s.fs, "-fs");
    b.model();
    b.number("-np", s.np);
}

void Gen_Switches(const SwitchContext& context, Switches& out) {
    Builder b{context, out};
    const Settings& s = b.s();
    b.head(true);
    b.addIf(context.pragma, "-pioef");
    b.add("-BL" + b.path(s.libPath));
    if (!Is_Blank(s.fc)) b.add("-Fc" + s.fc);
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
    b.number("-Pn", s.Pn);
    b.add("-Pp" + std::to_string(static_cast<int>(s.Pp)));
    b.model();
    b.number("-np", s.np);
    b.number("-npm", s.npm);
}

void Mak_Switches(const SwitchContext& context, Switches& out) {
    Builder b{context, out};
    const Settings& s = b.s();
    const std::string target = b.path(s.targetDir);
    auto pair = [&](const char* option, const std::string& value) {
        b.add(option);
        b.add(value);
    };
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
}

std::string Expand_Install_Variable(std::string_view text, std::string_view installDir) {
    std::string result(text);
    for (std::string_view token : {std::string_view("$ZARN"), std::string_view("$(ZARN)")}) {
        const std::size_t at = result.find(token);
        if (at != std::string::npos) return result.replace(at, token.size(), installDir);
    }
    return result;
}

std::string Profile_Triplet(std::string_view profilePath) {
    const std::string_view marker = "fun.std/";
    const std::size_t at = profilePath.find(marker);
    if (at == std::string_view::npos) return {};
    return std::string(profilePath.substr(at + marker.size()));
}

bool Is_Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

bool Is_Blank(const char* text) {
    return text == nullptr || Is_Blank(std::string_view(text));
}

}  // namespace zarn::xgui
