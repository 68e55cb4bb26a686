// The Options keys of the Settings record, one table for reading and writing,
// and the built-in defaults of the two front doors.
#include "core/settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "core/option_limits.h"

namespace zarn {
namespace {

// A flag is written as 0 or 1 and read back as "not 0"; numbers as "%d".
struct Flag {
    bool Settings::*field;
};
struct Number {
    int Settings::*field;
};
// A percentage: held as a double, kept in the files as a whole number.
struct Percent {
    double Settings::*field;
};
struct Text {
    std::string Settings::*field;
};
using Field = std::variant<Text, Flag, Number, Percent>;

struct Key {
    const char* name;
    Field field;
};

// Every key in the order it is written.
const Key kKeys[] = {
    {"tempPath", Text{&Settings::databaseDir}}, {"genPath", Text{&Settings::targetDir}},
    {"makePath", Text{&Settings::makePath}},    {"libPath", Text{&Settings::libPath}},
    {"stdProf", Text{&Settings::stdProf}},      {"userProf", Text{&Settings::userProf}},
    {"fc", Text{&Settings::fc}},                {"ff", Text{&Settings::ff}},
    {"cc", Text{&Settings::cc}},                {"cf", Text{&Settings::cf}},
    {"cpp", Text{&Settings::cpp}},              {"cppf", Text{&Settings::cppf}},
    {"ld", Text{&Settings::ld}},                {"ldf", Text{&Settings::ldf}},
    {"useDava", Flag{&Settings::useDava}},      {"ldopt", Flag{&Settings::ldopt}},
    {"ar", Text{&Settings::ar}},                {"arf", Text{&Settings::arf}},
    {"ranlib", Flag{&Settings::ranlib}},        {"name", Text{&Settings::name}},
    {"def", Text{&Settings::def}},              {"savetmp", Flag{&Settings::savetmp}},
    {"nCont", Number{&Settings::nCont}},        {"extend", Flag{&Settings::extend}},
    {"autosave", Flag{&Settings::autosave}},    {"call", Flag{&Settings::call}},
    {"dbnd", Flag{&Settings::dbnd}},            {"sunrg", Flag{&Settings::subrg}},
    {"round", Flag{&Settings::round}},          {"parBlocks", Number{&Settings::parBlocks}},
    {"autoPar", Flag{&Settings::autoPar}},      {"rw", Flag{&Settings::rw}},
    {"fs", Flag{&Settings::fs}},                {"op", Number{&Settings::op}},
    {"tm", Flag{&Settings::tm}},                {"tmp", Flag{&Settings::tmp}},
    {"tms", Flag{&Settings::tms}},              {"tmi", Flag{&Settings::tmi}},
    {"cb", Flag{&Settings::cb}},                {"cu", Flag{&Settings::cu}},
    {"vm", Flag{&Settings::vm}},                {"vw", Flag{&Settings::vw}},
    {"ds", Flag{&Settings::ds}},                {"1sf", Number{&Settings::oneSf}},
    {"ps", Number{&Settings::ps}},              {"ios", Number{&Settings::ios}},
    {"im", Flag{&Settings::im}},                {"inc", Flag{&Settings::inc}},
    {"lib", Flag{&Settings::lib}},              {"np", Number{&Settings::np}},
    {"npm", Number{&Settings::npm}},            {"pn", Number{&Settings::Pn}},
    {"pp", Percent{&Settings::Pp}},
};

// The keys a profile's tools.cfg may hold.
const char* const kToolKeys[] = {"fc",  "ff", "cc",  "cf",     "cpp",  "cppf", "ld",  "ldf",
                                 "ldopt", "ar", "arf", "ranlib", "name", "def",  "inc", "lib"};

// A number no stage may be given (a hand-edited file, an old one) is read as
// the fallback, as a value that is no number is, so that neither program
// sends a stage a switch such as -np1.
int checkedNumber(const char* key, int value, int fallback) {
    const NumberOptionLimit* limit = findNumberOptionLimit(key);
    return limit == nullptr || limit->accepts(value) ? value : fallback;
}

void readKey(IniStore& ini, const std::string& path, const Key& key, Settings& record, const Settings& fallback) {
    std::visit(
        [&](const auto& f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Text>) {
                record.*f.field = ini.Get_Ini_String(path, kOptionsSection, key.name, fallback.*f.field);
            } else if constexpr (std::is_same_v<F, Flag>) {
                record.*f.field = ini.Get_Ini_Int(path, kOptionsSection, key.name, fallback.*f.field ? 1 : 0) != 0;
            } else if constexpr (std::is_same_v<F, Number>) {
                record.*f.field = checkedNumber(
                    key.name, ini.Get_Ini_Int(path, kOptionsSection, key.name, fallback.*f.field), fallback.*f.field);
            } else {
                // A fraction a driver run was given is no whole percent; the
                // file's number replaces it only when the file has the key.
                const int missing = INT_MIN;
                const int value = ini.Get_Ini_Int(path, kOptionsSection, key.name, missing);
                const NumberOptionLimit& limit = numberOptionLimit(key.name);
                record.*f.field = value != missing && limit.accepts(value) ? value : fallback.*f.field;
            }
        },
        key.field);
}

const Key& keyNamed(std::string_view name) {
    for (const Key& key : kKeys)
        if (name == key.name) return key;
    throw std::logic_error("no settings key " + std::string(name));
}

}  // namespace

Settings builtInSettings(FrontDoor frontDoor) {
    Settings settings;
    if (frontDoor == FrontDoor::driver) {
        settings.databaseDir = "./zarn.tmp/";
        settings.targetDir = "./ZARN/";
        settings.ld = "cc";
        settings.nCont = 26;
        settings.tms = false;
        settings.ps = 4;
        settings.Pp = 50;
    }
    return settings;
}

void readSettingsKeys(IniStore& ini, const std::string& path, Settings& record, const Settings& fallback) {
    for (const Key& key : kKeys) readKey(ini, path, key, record, fallback);
    // A processor count above the maximal count is refused as a count below
    // two is: the scheduler would end the build with it.
    if (record.np > record.npm) record.np = std::min(fallback.np, record.npm);
}

void Write_Settings(IniStore& ini, const std::string& path, const Settings& record) {
    for (const Key& key : kKeys) {
        std::visit(
            [&](const auto& f) {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, Text>)
                    ini.Set_Ini_String(path, kOptionsSection, key.name, record.*f.field);
                else if constexpr (std::is_same_v<F, Percent>)
                    ini.Set_Ini_Int(path, kOptionsSection, key.name, static_cast<int>(std::lround(record.*f.field)));
                else
                    ini.Set_Ini_Int(path, kOptionsSection, key.name, static_cast<int>(record.*f.field));
            },
            key.field);
    }
}

void readToolsKeys(IniStore& ini, const std::string& path, Settings& record, const Settings& fallback) {
    Settings tools = fallback;
    tools.ld = fallback.cc;
    for (const char* name : kToolKeys) readKey(ini, path, keyNamed(name), record, tools);
}

void copyToolKeys(const Settings& from, Settings& record) {
    for (const char* name : kToolKeys) {
        std::visit([&](const auto& f) { record.*f.field = from.*f.field; }, keyNamed(name).field);
    }
}

std::string toolsConfigPath(const std::string& installDir, const std::string& triplet) {
    return installDir + "config/" + triplet + "/tools.cfg";
}

}  // namespace zarn
