// INI and project-list readers. The INI files are written by the GUI; the
// driver only reads them, one key per query, the file reopened each time.
#include "driver/ini.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "driver/directories.h"
#include "driver/messages.h"
#include "driver/option_limits.h"
#include "stage/project_list.h"

namespace zarn {
namespace {

const char* const kOptionsSection = "Options";

// Reads keys of the Options section into fields; a missing key gives the
// fallback, which is always the field's built-in default.
struct OptionsReader {
    std::string path;

    void text(const char* key, std::string& field, const std::string& fallback) const {
        field = iniGetString(path, kOptionsSection, key, fallback);
    }
    // A number no stage may be given (a hand-edited file, an old one) is
    // read as the default, as the GUI reads the same file, so that both send
    // the stages the same switches.
    void number(const char* key, int& field, int fallback) const {
        field = iniGetInt(path, kOptionsSection, key, fallback);
        if (const NumberOptionLimit* limit = findNumberOptionLimit(key); limit != nullptr && !limit->accepts(field))
            field = fallback;
    }
    // A flag keeps the low byte of the number.
    void flag(const char* key, bool& field, bool fallback) const {
        field = (iniGetInt(path, kOptionsSection, key, fallback ? 1 : 0) & 0xFF) != 0;
    }
};

// The keys of a profile's tools.cfg, which the settings files hold too: the
// compilers, linker and archiver and the Makefile settings. A missing key
// takes its value from `fallback`.
void readToolKeys(const OptionsReader& read, DriverOptions& o, const DriverOptions& fallback) {
    read.text("fc", o.fc, fallback.fc);
    read.text("ff", o.ff, fallback.ff);
    read.text("cc", o.cc, fallback.cc);
    read.text("cf", o.cf, fallback.cf);
    read.text("cpp", o.cpp, fallback.cpp);
    read.text("cppf", o.cppf, fallback.cppf);
    read.text("ld", o.ld, fallback.ld);
    read.text("ldf", o.ldf, fallback.ldf);
    read.flag("ldopt", o.ldopt, fallback.ldopt);
    read.text("ar", o.ar, fallback.ar);
    read.text("arf", o.arf, fallback.arf);
    read.flag("ranlib", o.ranlib, fallback.ranlib);
    read.text("name", o.name, fallback.name);
    read.text("def", o.def, fallback.def);
    read.flag("inc", o.inc, fallback.inc);
    read.flag("lib", o.lib, fallback.lib);
}

// The built-in tool settings, where a missing ld takes the C compiler.
DriverOptions builtInTools() {
    DriverOptions tools;
    tools.ld = tools.cc;
    return tools;
}

std::string toolsConfigPath(const DriverState& state) {
    return state.installDir + "/config/" + chosenTriplet(state).name + "/tools.cfg";
}

// What a settings file that leaves a tool key out means: the chosen
// profile's tools.cfg, which names tools this installation has; the built-in
// names (f77, cc) only when the installation has no such file.
DriverOptions profileTools(const DriverState& state) {
    DriverOptions tools = builtInTools();
    const std::string path = toolsConfigPath(state);
    if (!state.installDir.empty() && std::ifstream(path)) readToolKeys(OptionsReader{path}, tools, builtInTools());
    return tools;
}

}  // namespace

void findDefaultsFile(DriverState& state) {
    const std::string fileName = "/default.xzarn";
    state.defaultsFoundElsewhere = false;
    auto tryCandidate = [&](const std::string& path, bool elsewhere) {
        state.defaultsPath = path;
        if (!std::ifstream(path)) return false;
        driverMessage(DriverMessage::ReadDefaults, path.c_str());
        state.defaultsFoundElsewhere = elsewhere;
        return true;
    };
    if (tryCandidate("." + fileName, false)) return;
    if (const char* home = std::getenv("HOME")) {
        if (tryCandidate(home + fileName, true)) return;
    } else {
        driverMessage(DriverMessage::HomeNotDefined);
    }
    const char* zarn = std::getenv("ZARN");
    tryCandidate((zarn != nullptr ? zarn : "") + fileName, true);
}

void readOptionsSection(DriverState& state, const std::string& path) {
    const DriverOptions builtIn;
    DriverOptions& o = state.options;
    OptionsReader read{path};
    read.text("makePath", o.makePath, builtIn.makePath);
    read.text("libPath", o.libPath, builtIn.libPath);
    if (state.profileNumber == 0) read.text("stdProf", o.stdProf, builtIn.stdProf);
    read.text("userProf", o.userProf, builtIn.userProf);
    readToolKeys(read, o, profileTools(state));
    read.flag("useDava", o.useDava, builtIn.useDava);
    read.flag("savetmp", o.savetmp, builtIn.savetmp);
    read.number("nCont", o.nCont, builtIn.nCont);
    read.flag("extend", o.extend, builtIn.extend);
    read.flag("autosave", o.autosave, builtIn.autosave);
    read.flag("call", o.call, builtIn.call);
    read.flag("dbnd", o.dbnd, builtIn.dbnd);
    read.flag("sunrg", o.subrg, builtIn.subrg);
    read.flag("round", o.round, builtIn.round);
    read.number("parBlocks", o.parBlocks, builtIn.parBlocks);
    read.flag("autoPar", o.autoPar, builtIn.autoPar);
    read.flag("rw", o.rw, builtIn.rw);
    read.flag("fs", o.fs, builtIn.fs);
    read.number("op", o.op, builtIn.op);
    read.flag("tm", o.tm, builtIn.tm);
    read.flag("tmp", o.tmp, builtIn.tmp);
    read.flag("tms", o.tms, builtIn.tms);
    read.flag("tmi", o.tmi, builtIn.tmi);
    read.flag("cb", o.cb, builtIn.cb);
    read.flag("cu", o.cu, builtIn.cu);
    read.flag("vm", o.vm, builtIn.vm);
    read.flag("vw", o.vw, builtIn.vw);
    read.flag("ds", o.ds, builtIn.ds);
    // The settings files store the model as the GUI numbers it: 1 for the
    // DATAFLOW model, 2 for DYNAMIC (SPMD); the record numbers them the other way.
    switch (iniGetInt(path, kOptionsSection, "1sf", 0) & 0xFF) {
        case 1: o.model = 2; break;
        case 2: o.model = 1; break;
        default: o.model = 0; break;
    }
    read.number("ps", o.ps, builtIn.ps);
    read.number("ios", o.ios, builtIn.ios);
    read.flag("im", o.im, builtIn.im);
    read.number("np", o.np, builtIn.np);
    read.number("npm", o.npm, builtIn.npm);
    read.number("pn", o.Pn, builtIn.Pn);
    int percent = 0;
    read.number("pp", percent, static_cast<int>(builtIn.Pp));
    o.Pp = static_cast<float>(percent);
}

void readProjectFiles(DriverState& state, const std::string& path) {
    const int count = iniGetInt(path, "Files", "number", 0);
    if (count <= 0) driverMessage(DriverMessage::ProjectWithoutFiles, path.c_str());
    state.xzpFiles.clear();
    for (int i = 0; i < count; ++i) {
        state.xzpFiles.push_back(iniGetString(path, "Files", "file" + std::to_string(i), "unknown.f"));
    }
}

void readToolsConfig(DriverState& state) {
    const std::string path = toolsConfigPath(state);
    const int index = state.profileNumber > 0 ? state.profileNumber - 1 : 0;
    debugPrint(3, "Config file file = %s, index = %d\n", path.c_str(), index);
    if (!absolutePath(path)) driverMessage(DriverMessage::InstallationFileMissing, path.c_str());
    readToolKeys(OptionsReader{path}, state.options, builtInTools());
}

std::vector<std::string> readProjectList(const std::string& path) {
    std::vector<std::string> lines;
    if (access(path.c_str(), R_OK) != 0) driverMessage(DriverMessage::CannotOpenFile, path.c_str());
    if (const std::string refusal = Prj_readLines(path, lines); !refusal.empty()) {
        driverMessage(DriverMessage::FileUnusable, path.c_str(), refusal.c_str());
    }
    std::vector<std::string> files;
    auto readable = [](const std::string& name) { return access(name.c_str(), R_OK) == 0; };
    for (const std::string& line : lines) {
        const auto name = Prj_lineName(line, readable);
        if (!name) continue;
        // A listed source that is not there would be left out of the run
        // without a word: the user must hear of it.
        if (!readable(*name)) driverMessage(DriverMessage::CannotOpenFile, name->c_str());
        files.push_back(*name);
    }
    return files;
}

}  // namespace zarn
