// The option record of a project, `Settings`, stored as the INI section
// "Options": its fields and built-in defaults, reading and writing it through
// the INI store, and a profile's tools.cfg.
#pragma once

#include <string>

#include "xgui/core/ini_store.h"

namespace zarn::xgui {

struct Settings {
    std::string tempPath = "./tmp/";
    std::string genPath = "./par/";
    std::string makePath = "./";
    std::string libPath = "libZARN.a";
    std::string stdProf = "$ZARN/fun.std/Generic/f77";
    std::string userProf = "user.std";
    std::string fc = "f77";
    std::string ff;
    std::string cc = "cc";
    std::string cf;
    std::string cpp = "g++";
    std::string cppf;
    std::string ld = "f77";
    std::string ldf;
    bool useDava = false;
    bool ldopt = false;
    std::string ar = "ar";
    std::string arf = "rv";
    bool ranlib = true;
    std::string name = "Makefile";
    std::string def;
    bool savetmp = false;
    int nCont = 17;
    bool extend = false;
    bool autosave = false;
    bool call = true;
    bool dbnd = false;
    bool sunrg = false;
    bool round = false;
    int parBlocks = 0;  // 0 loops and blocks, 1 blocks only, 2 loops only
    bool autoPar = true;
    bool rw = false;
    bool fs = true;
    int op = 1;
    bool tm = false;
    bool tmp = false;
    bool tms = true;
    bool tmi = false;
    bool cb = false;
    bool cu = true;
    bool vm = false;
    bool vw = false;
    bool ds = true;
    int oneSf = 0;  // key "1sf": scheduling model, 0 automatic, 1 gives -2sf, 2 gives -1sf
    int ps = 8;
    int ios = 65;
    bool im = false;
    bool inc = true;
    bool lib = false;
    int np = 8;
    int npm = 1024;
    int pn = 10;
    int pp = 10;

    bool operator==(const Settings&) const = default;
};

inline constexpr const char* kOptionsSection = "Options";

// Reads every key of the Options section of `path` into `record`; a missing
// key (or one that is not a number where a number belongs, or a number the
// option checks refuse) takes the value of `defaults`. libPath is never read: it always comes from `defaults`.
void readSettingsKeys(IniStore& ini, const std::string& path, Settings& record, const Settings& defaults);

// Sets every key of the Options section in the cached file, in record order.
void Write_Settings(IniStore& ini, const std::string& path, const Settings& record);

// Reads a profile's tools.cfg into `record`: each tool key missing there takes
// the value of `defaults`, except ld, which then takes defaults' cc.
void readToolsKeys(IniStore& ini, const std::string& path, Settings& record, const Settings& defaults);

// "<installDir>config/<triplet>/tools.cfg".
std::string toolsConfigPath(const std::string& installDir, const std::string& triplet);

}  // namespace zarn::xgui
