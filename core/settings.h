// The settings record that both front doors keep, `Settings`, stored as the
// INI section "Options" of default.xzarn, of a GUI project (.xzp) and of a
// profile's tools.cfg: its fields, the built-in defaults of each program,
// reading and writing it through the INI store.
#pragma once

#include <string>

#include "core/ini_store.h"

namespace zarn {

// Which front door a record's built-in defaults are those of.
enum class FrontDoor { driver, gui };

// Every field that a stage's command line is built from and that the
// settings files hold. The key of a field in the Options section is its name
// except where a comment names the key. A default-constructed record holds
// the GUI's built-in defaults; the driver starts from
// builtInSettings(FrontDoor::driver), which differs in seven fields:
//
//   field        driver         GUI
//   databaseDir  "./zarn.tmp/"  "./tmp/"
//   targetDir    "./ZARN/"      "./par/"
//   ld           "cc"           "f77"
//   nCont        26             17
//   tms          false          true
//   ps           4              8
//   Pp           50             10
//
// These are the defaults each program has always had and that its users'
// habits and scripts rest on (a zarn run without -cont takes 26
// continuation lines and links with the C compiler; a GUI project with time
// profiling saves the .PRF file); a settings file that holds the key makes
// both programs agree. Only a value missing from every file can differ
// between them. The GUI's userProf is also prefixed with the installation
// directory when its defaults are resolved (core/resolution.h).
struct Settings {
    std::string databaseDir = "./tmp/";  // key tempPath; the driver reads it from -m only
    std::string targetDir = "./par/";    // key genPath; the driver reads it from -tg only
    std::string makePath = "./";         // kept in the files, used by no switch
    std::string libPath = "libZARN.a";
    std::string stdProf = "$ZARN/fun.std/Generic/f77";
    std::string userProf = "user.std";  // kept in the files, used by no switch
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
    bool subrg = false;  // key sunrg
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
    // Key 1sf, the scheduling model as the GUI's menu numbers it:
    // 0 automatic, 1 DATAFLOW (-2sf), 2 DYNAMIC (SPMD) (-1sf).
    int oneSf = 0;
    int ps = 8;
    int ios = 65;
    bool im = false;
    bool inc = true;
    bool lib = false;
    int np = 8;
    int npm = 1024;
    int Pn = 10;  // key pn
    // Key pp. The files hold whole percents; the driver's -Pp also takes a
    // fraction above 0.
    double Pp = 10;

    bool operator==(const Settings&) const = default;
};

Settings builtInSettings(FrontDoor frontDoor);

inline constexpr const char* kOptionsSection = "Options";

// Reads every key of the Options section of `path` into `record`; a missing
// key, one that is not a number where a number belongs, and a number the
// option limits refuse, take the value of `fallback`. A flag is on when its
// number is not 0. A processor count above the maximal count read is
// refused too: it becomes the fallback's count, or the maximal count when
// that is lower still.
void readSettingsKeys(IniStore& ini, const std::string& path, Settings& record, const Settings& fallback);

// Sets every key of the Options section in the cached file, in record order.
void Write_Settings(IniStore& ini, const std::string& path, const Settings& record);

// Reads the keys a profile's tools.cfg may hold (the compilers, linker and
// archiver, their flags and the Makefile settings) into `record`: each key
// missing there takes the value of `fallback`, except ld, which then takes
// fallback's cc.
void readToolsKeys(IniStore& ini, const std::string& path, Settings& record, const Settings& fallback);

// Copies the tool keys of `from` into `record`.
void copyToolKeys(const Settings& from, Settings& record);

// "<installDir>config/<triplet>/tools.cfg".
std::string toolsConfigPath(const std::string& installDir, const std::string& triplet);

}  // namespace zarn
