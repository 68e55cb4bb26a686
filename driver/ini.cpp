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

namespace zarn {
namespace {

bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string iniGetString(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback) {
    std::string text;
    if (!readWholeFile(path, text)) return fallback;
    bool inSection = false;
    for (std::string line : splitLines(text)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t comment = line.find(';');
        if (comment != std::string::npos) line.erase(comment);
        if (inSection) {
            if (!line.empty() && line[0] == '[') return fallback;
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos && line.compare(0, equals, key) == 0 && equals == key.size()) {
                return line.substr(equals + 1);
            }
        } else if (!line.empty() && line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string::npos && line.compare(1, close - 1, section) == 0 &&
                close - 1 == section.size()) {
                inSection = true;
            }
        }
    }
    return fallback;
}

int iniGetInt(const std::string& path, const std::string& section, const std::string& key, int fallback) {
    const std::string value = iniGetString(path, section, key, std::to_string(fallback));
    const char* text = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (end == text || errno != 0 || number < INT_MIN || number > INT_MAX) return fallback;
    return static_cast<int>(number);
}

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
    const std::string section = "Options";
    auto text = [&](const char* key, std::string& field, const std::string& fallback) {
        field = iniGetString(path, section, key, fallback);
    };
    auto number = [&](const char* key, int& field, int fallback) {
        field = iniGetInt(path, section, key, fallback);
    };
    auto flag = [&](const char* key, bool& field, bool fallback) {
        field = (iniGetInt(path, section, key, fallback ? 1 : 0) & 0xFF) != 0;
    };
    text("makePath", o.makePath, builtIn.makePath);
    text("libPath", o.libPath, builtIn.libPath);
    if (state.profileNumber == 0) text("stdProf", o.stdProf, builtIn.stdProf);
    text("userProf", o.userProf, builtIn.userProf);
    text("fc", o.fc, builtIn.fc);
    text("ff", o.ff, builtIn.ff);
    text("cc", o.cc, builtIn.cc);
    text("cf", o.cf, builtIn.cf);
    text("cpp", o.cpp, builtIn.cpp);
    text("cppf", o.cppf, builtIn.cppf);
    text("ld", o.ld, builtIn.cc);
    text("ldf", o.ldf, builtIn.ldf);
    flag("useDava", o.useDava, builtIn.useDava);
    flag("ldopt", o.ldopt, builtIn.ldopt);
    text("ar", o.ar, builtIn.ar);
    text("arf", o.arf, builtIn.arf);
    flag("ranlib", o.ranlib, builtIn.ranlib);
    text("name", o.name, builtIn.name);
    text("def", o.def, builtIn.def);
    flag("savetmp", o.savetmp, builtIn.savetmp);
    number("nCont", o.nCont, builtIn.nCont);
    flag("extend", o.extend, builtIn.extend);
    flag("autosave", o.autosave, builtIn.autosave);
    flag("call", o.call, builtIn.call);
    flag("dbnd", o.dbnd, builtIn.dbnd);
    flag("sunrg", o.subrg, builtIn.subrg);
    flag("round", o.round, builtIn.round);
    number("parBlocks", o.parBlocks, builtIn.parBlocks);
    flag("autoPar", o.autoPar, builtIn.autoPar);
    flag("rw", o.rw, builtIn.rw);
    flag("fs", o.fs, builtIn.fs);
    number("op", o.op, builtIn.op);
    flag("tm", o.tm, builtIn.tm);
    flag("tmp", o.tmp, builtIn.tmp);
    flag("tms", o.tms, builtIn.tms);
    flag("tmi", o.tmi, builtIn.tmi);
    flag("cb", o.cb, builtIn.cb);
    flag("cu", o.cu, builtIn.cu);
    flag("vm", o.vm, builtIn.vm);
    flag("vw", o.vw, builtIn.vw);
    flag("ds", o.ds, builtIn.ds);
    // The settings files store the model as the GUI numbers it: 1 for the
    // DATAFLOW model, 2 for DYNAMIC (SPMD); the record numbers them the other way.
    switch (iniGetInt(path, section, "1sf", 0) & 0xFF) {
        case 1: o.model = 2; break;
        case 2: o.model = 1; break;
        default: o.model = 0; break;
    }
    number("ps", o.ps, builtIn.ps);
    number("ios", o.ios, builtIn.ios);
    flag("im", o.im, builtIn.im);
    flag("inc", o.inc, builtIn.inc);
    flag("lib", o.lib, builtIn.lib);
    number("np", o.np, builtIn.np);
    number("npm", o.npm, builtIn.npm);
    number("pn", o.Pn, builtIn.Pn);
    o.Pp = static_cast<float>(iniGetInt(path, section, "pp", static_cast<int>(builtIn.Pp)));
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
    const DriverOptions builtIn;
    DriverOptions& o = state.options;
    const std::string path = state.installDir + "/config/" + chosenTriplet(state).name + "/tools.cfg";
    const int index = state.profileNumber > 0 ? state.profileNumber - 1 : 0;
    debugPrint(3, "Config file file = %s, index = %d\n", path.c_str(), index);
    if (!absolutePath(path)) driverMessage(DriverMessage::InstallationFileMissing, path.c_str());
    const std::string section = "Options";
    auto text = [&](const char* key, std::string& field, const std::string& fallback) {
        field = iniGetString(path, section, key, fallback);
    };
    auto flag = [&](const char* key, bool& field, bool fallback) {
        field = (iniGetInt(path, section, key, fallback ? 1 : 0) & 0xFF) != 0;
    };
    text("fc", o.fc, builtIn.fc);
    text("ff", o.ff, builtIn.ff);
    text("cc", o.cc, builtIn.cc);
    text("cf", o.cf, builtIn.cf);
    text("cpp", o.cpp, builtIn.cpp);
    text("cppf", o.cppf, builtIn.cppf);
    text("ld", o.ld, builtIn.cc);
    text("ldf", o.ldf, builtIn.ldf);
    flag("ldopt", o.ldopt, builtIn.ldopt);
    text("ar", o.ar, builtIn.ar);
    text("arf", o.arf, builtIn.arf);
    flag("ranlib", o.ranlib, builtIn.ranlib);
    text("name", o.name, builtIn.name);
    text("def", o.def, builtIn.def);
    flag("inc", o.inc, builtIn.inc);
    flag("lib", o.lib, builtIn.lib);
}

std::vector<std::string> readProjectList(const std::string& path) {
    std::string text;
    if (!readWholeFile(path, text)) driverMessage(DriverMessage::CannotOpenFile, path.c_str());
    std::vector<std::string> files;
    for (std::string line : splitLines(text)) {
        std::erase(line, ' ');
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (access(line.c_str(), R_OK) != 0) continue;
        files.push_back(line);
    }
    return files;
}

}  // namespace zarn
