// Test support for whole runs of zarn.pan: a Fortran project in a scratch
// directory, the real zarn.san over it, the data-usage files from the real
// zarn.dan (or from the stand-in, where a test needs chosen inputs), zarn.pan
// with the test profile, and text dumps of what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/data/times_record.h"
#include "formats/parallel/call_record.h"
#include "formats/parallel/des_record.h"
#include "formats/parallel/lpf_record.h"
#include "formats/parallel/prag_text_record.h"
#include "pan/tests/usage_fixture.h"
#include "san/tests/support.h"

namespace zarn::test {

inline std::string panProgram() { return std::string(ZARN_TREE_DIR) + "/zarn.pan"; }
inline std::string danProgram() { return std::string(ZARN_TREE_DIR) + "/zarn.dan"; }
inline std::string panProfile() { return (fs::path(ZARN_SOURCE_DIR) / "pan" / "tests" / "profile.txt").string(); }

// One dump line per record, or the damage.
template <class T, class Dump>
std::string dumpLines(const Decoded<std::vector<T>>& records, Dump dump) {
    if (!records) return "damaged: " + describe(records.error()) + "\n";
    std::string out;
    for (const T& r : records.value()) out += dump(r) + "\n";
    return out;
}

inline std::string numbered(const Decoded<std::vector<TimesRecord>>& records) {
    if (!records) return "damaged: " + describe(records.error()) + "\n";
    std::string out;
    for (std::size_t i = 0; i < records.value().size(); ++i)
        out += std::to_string(i) + ": " + dumpTimesRecord(records.value()[i]) + "\n";
    return out;
}

inline std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::string text = readText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// One project: its sources in `dir`, the database in dir/db, the listing in
// dir/out.
class PanProject {
public:
    explicit PanProject(const fs::path& dir) : dir_(dir) {}

    void source(const std::string& name, const std::string& text) {
        writeText(dir_ / name, text);
        files_.push_back(name);
    }
    // zarn.san and the stand-in's data-usage files; false (with the output
    // recorded) when zarn.san fails. The project list names the sources
    // relative to the project directory, where every program runs, so that
    // messages and listings name them as the user wrote them.
    bool analyse(const UsageOptions& usage = {}) {
        if (!syntax()) return false;
        writeUsageFiles(db().string(), usage);
        return true;
    }
    // zarn.san and then the real zarn.dan, as the driver runs them; false
    // (with the output recorded) when either fails.
    bool analyseWithStages() {
        if (!syntax()) return false;
        RunResult dan = runIn(dir_, stageArguments(danProgram()));
        danOutput = dan.output;
        return dan.status == 0;
    }
    RunResult pan(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = stageArguments(panProgram());
        argv.insert(argv.end(), extra.begin(), extra.end());
        return runIn(dir_, argv);
    }
    fs::path db() const { return dir_ / "db"; }
    fs::path out() const { return dir_ / "out"; }
    std::string listing() const { return readText(out() / "project.prj.PAR"); }
    std::vector<std::uint8_t> file(const std::string& name) const { return readBytes(db() / name); }
    // The global name number of a module, from 0.gn.
    int module(const std::string& name) const {
        std::istringstream in(readText(db() / "0.gn"));
        int n = 0;
        for (std::string line; std::getline(in, line); ++n)
            if (line == name) return n;
        return -1;
    }
    std::string lpf(const std::string& m) const { return dumpLines(decodeLpfRecords(moduleFile(m, "lpf")), dumpLpfRecord); }
    std::string cal(const std::string& m) const { return dumpLines(decodeCallRecords(moduleFile(m, "cal")), dumpCallRecord); }
    std::string txt(const std::string& m) const {
        return dumpLines(decodePragTextRecords(moduleFile(m, "txt")), dumpPragTextRecord);
    }
    std::string tm(const std::string& m) const { return numbered(decodeTimesRecords(moduleFile(m, "tm"))); }
    std::string dtm(const std::string& m) const { return numbered(decodeTimesRecords(moduleFile(m, "dtm"))); }
    std::string des(const std::string& m) const {
        auto d = decodeDesFile(moduleFile(m, "des"));
        return d ? dumpDesFile(d.value()) : "damaged: " + describe(d.error());
    }
    std::vector<std::uint8_t> moduleFile(const std::string& m, const std::string& ext) const {
        return file(std::to_string(module(m)) + "." + ext);
    }

    std::string sanOutput;
    std::string danOutput;

private:
    std::vector<std::string> stageArguments(const std::string& program) const {
        return {program, "&" + (db() / "project.prj").string(), "-m" + db().string(), "-tg" + out().string(),
                "-FS" + panProfile(), "-f"};
    }
    bool syntax() {
        fs::create_directories(db());
        fs::create_directories(out());
        std::string list;
        for (const auto& f : files_) list += f + "\n";
        writeText(db() / "project.prj", list);
        RunResult san = runIn(dir_, stageArguments(sanProgram()));
        sanOutput = san.output;
        return san.status == 0;
    }

    fs::path dir_;
    std::vector<std::string> files_;
};

// Every project the earlier stages are tried on: the front end's fixture
// projects and each program of its corpus of old-style Fortran 77, by name.
struct FixtureProject {
    std::string name;
    fs::path dir;
    std::vector<std::string> inputs;
    // The front end refuses this project on purpose (its fixture of wrong pragmas).
    bool refusedOnPurpose = false;
};

inline std::vector<FixtureProject> fixtureProjects() {
    std::vector<FixtureProject> out;
    fs::path fixtures = fs::path(ZARN_SOURCE_DIR) / "san" / "tests" / "projects";
    for (const auto& entry : fs::directory_iterator(fixtures))
        if (entry.is_directory()) out.push_back({entry.path().filename().string(), entry.path(), projectInputs(entry.path())});
    fs::path corpus = fs::path(ZARN_SOURCE_DIR) / "san" / "tests" / "robust_corpus";
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".f")
            out.push_back({entry.path().filename().string(), corpus, {entry.path().filename().string()}});
    std::sort(out.begin(), out.end(), [](const FixtureProject& a, const FixtureProject& b) { return a.name < b.name; });
    for (FixtureProject& project : out) project.refusedOnPurpose = project.name == "pragma_errors";
    return out;
}

// A test name of a fixture project.
inline std::string fixtureTestName(const ::testing::TestParamInfo<FixtureProject>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace zarn::test
