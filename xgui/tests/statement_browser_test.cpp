// The statement browser and its input/output list window under a private X
// server, over a real run of the bundled example: the figures of a parallel
// DO loop, of the sequential loop inside it and of a statement without
// time, each against the schedule and parallelism reports; the input/output
// lists against the report and against the transfers of the generated
// worker; a damaged transfer text shown raw with its message.
#include "xgui/tests/support/x_harness.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "formats/parallel/des_record.h"
#include "testing/files.h"
#include "xgui/browse/browse.h"
#include "xgui/browse/io_list.h"
#include "xgui/editor/source_view.h"
#include "xgui/shell/xm_text.h"
#include "xgui/tests/support/panes.h"
#include "xgui/tests/support/sample_database.h"

namespace zarn::xgui::test {
namespace {

namespace fs = std::filesystem;

std::string withoutBlanks(std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The schedule report's row of the construct starting at a source line of
// a module: its kind, sequential and parallel time, percent of the
// program's speed-up and place.
struct ScheduleRow {
    std::string kind, seq, par, percent, place;
};
ScheduleRow scheduleRow(const std::string& report, const std::string& module, int line) {
    const std::size_t at = report.find("Module | " + module + " |");
    const std::size_t end = report.find("Module |", at + 1);
    const std::string part = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::string l = std::to_string(line);
    // A loop reads "+-<first>" and, two lines on, "+-<last> <kind> ..."; a
    // statement has its row on its own line.
    const std::regex loop(R"(\n\s+\+-)" + l + R"(\s*\n\s*\|\s*\n\s+\+-\d+\s+(\w+)\s+\d+\s+(\S+)\s+(\S+)\s+\+(\d+)\s+\w+\s+(\w+))");
    const std::regex statement(R"(\n\s+)" + l + R"(\s+(\w+)\s+\d+\s+(\S+)\s+(\S+)\s+\+(\d+)\s+\w+\s+(\w+))");
    std::smatch m;
    if (!std::regex_search(part, m, loop) && !std::regex_search(part, m, statement)) return {};
    return {m[1], m[2], m[3], m[4], m[5]};
}

// The parallelism report's entry of a construct: the text from its heading
// ("<file>:  LINE: <n>   INSTRUCTION", or the loop's own "LINE: <n> ") to
// the next rule.
std::string parallelismEntry(const std::string& report, const std::string& file, int line, bool instruction) {
    const std::string heading =
        file + ":  LINE: " + std::to_string(line) + (instruction ? "   INSTRUCTION" : " \n");
    const std::size_t at = report.find(heading);
    if (at == std::string::npos) return {};
    const std::size_t end = report.find("\n-----", at);
    return report.substr(at, end - at);
}

// The names and sections of "IN = {...}" or "OUT = {...}" in an entry, each
// without blanks (the report wraps long sets).
std::vector<std::string> reportSet(const std::string& entry, const std::string& which) {
    const std::size_t open = entry.find(which + " = {");
    const std::size_t close = entry.find('}', open);
    const std::string set = withoutBlanks(entry.substr(open + which.size() + 4, close - open - which.size() - 4));
    std::vector<std::string> out;
    int depth = 0;
    std::string item;
    for (char c : set) {
        if (c == ',' && depth == 0) {
            out.push_back(item);
            item.clear();
            continue;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        item += c;
    }
    if (!item.empty()) out.push_back(item);
    return out;
}

// What the generated worker moves for one instruction: the names it
// receives and sends, those sent by the last part only, and the sections
// of the arrays (by name and direction) as the DO loops over their
// dimensions run, the loop's own dimension left out.
struct WorkerTransfers {
    std::vector<std::string> received, sent;
    std::set<std::string> sentByLastPart;
    std::map<std::string, std::string> sections;  // "in t" -> "( 1:160, 1:160 )"
};
WorkerTransfers workerTransfers(const std::string& worker, int instruction) {
    WorkerTransfers w;
    const std::size_t at = worker.find("if ( zarn_ins.eq." + std::to_string(instruction) + " ) then");
    const std::size_t end = worker.find("\n      return", at);
    const std::string block = worker.substr(at, end - at);
    const std::regex call(R"(call zarn_net_(receive|send)\(\s*(\w+))");
    const std::regex dim(R"(do zarn_dim_(\d+) = \(([^)]*)\), \(([^)]*)\), \(([^)]*)\))");
    std::map<int, std::string> dims;
    std::string array, direction;
    auto flush = [&] {
        if (array.empty()) return;
        std::string text;
        for (const auto& [k, section] : dims) text += (text.empty() ? "( " : ", ") + section;
        w.sections[direction + " " + array] = text.empty() ? "" : text + " )";
        array.clear();
        dims.clear();
    };
    bool lastPart = false;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("zarn_conv_elems = (") != std::string::npos) flush();
        if (line.find("if (p_zarn_cur .eq. p_zarn_lst) then") != std::string::npos) lastPart = true;
        if (line.find("endif") != std::string::npos) lastPart = false;
        std::smatch m;
        if (std::regex_search(line, m, dim)) {
            // The dimension the loop's parts run over is no section.
            if (m[2].str().find("_zarn_") == std::string::npos)
                dims[std::stoi(m[1])] = m[2].str() + ":" + m[3].str() + (m[4] == "1" ? "" : ":" + m[4].str());
        }
        if (!std::regex_search(line, m, call)) continue;
        const std::string name = m[2];
        if (name.starts_with("zarn_") || name.find("_zarn") != std::string::npos || std::isdigit(name[0])) continue;
        const bool in = m[1] == "receive";
        auto& names = in ? w.received : w.sent;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        if (!in && lastPart) w.sentByLastPart.insert(name);
        if (line.find(name + "(") != std::string::npos) {
            array = name;
            direction = in ? "in" : "out";
        }
    }
    flush();
    return w;
}

class StatementBrowserTest : public XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        openApp();
    }
    void load(const std::string& command) {
        Read_Database(*app_, command);
        pump(app_->appContext);
        ASSERT_TRUE(Is_Program_Loaded(*app_));
    }
    Model& model() { return *app_->browse->model; }
    StatementBrowser& browser() { return app_->browse->statementBrowser; }
    Mod* module(const std::string& name) {
        for (Mod* mod : model().modules)
            if (DynMod_name(model(), mod) == name) return mod;
        return nullptr;
    }
    // The instruction of a module that starts at a source line.
    Ins* statementAt(const std::string& moduleName, int line) { return statementAt(module(moduleName), line); }
    Ins* statementAt(Mod* mod, int line) {
        std::vector<Lev*> levels = DynMod_levs(mod);
        for (std::size_t i = 0; i < levels.size(); ++i)
            for (Ins* ins : DynLev_inss(levels[i])) {
                if (DynPrj_oriLine(model(), DynIns_start(ins)) == line) return ins;
                for (Lev* nested : DynIns_levs(ins)) levels.push_back(nested);
            }
        return nullptr;
    }
    std::string field(const char* name) {
        char* text = XmTextFieldGetString(widgetAt(browser().form, std::string("*") + name));
        std::string out = text;
        XtFree(text);
        return out;
    }
    std::vector<std::string> rows(Widget list) {
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(textOf(items[i]));
        return out;
    }
    // Chooses a row (0-based) as a click does; the detail field's text.
    std::string choose(Widget list, int row) {
        XmListSelectPos(list, row + 1, True);
        pump(app_->appContext);
        return Field_Text(browser().io.edit);
    }
};

TEST_F(StatementBrowserTest, StatementsShowTheFiguresOfTheReports) {
    load(sampleDatabase().command());
    const std::string schedule = sampleDatabase().schedule;
    const std::string parallelism = zarn::test::readText(sampleDatabase().directory + "/ZARN/project.prj.PAR");
    const std::string sweepFile = sampleDatabase().directory + "/sweep.f";
    // A time the report prints as "4.20e+00" reads "4.2 seconds", one of
    // "2.37e-03" "2.37 milliseconds": three digits both.
    auto seconds = [](const std::string& reported) { return Time_Text(std::stod(reported)); };
    struct Case {
        const char* module;
        int line;
        int last;
        const char* parallel;  // YES, NO
        const char* scheduled;
        const char* split;
        bool loop;
    };
    const Case cases[] = {
        {"sweep", 6, 21, "YES", "parallel loop", "ZARN", true},  // DO 40 P: split over the workers
        {"sweep", 7, 20, "NO", "sequential", "", true},          // DO 30 STEP inside it: a recursion in T
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " line " + std::to_string(c.line));
        Ins* ins = statementAt(c.module, c.line);
        ASSERT_NE(ins, nullptr);
        Browse_Statement(*app_, ins);
        pump(app_->appContext);
        const ScheduleRow row = scheduleRow(schedule, c.module, c.line);
        ASSERT_FALSE(row.kind.empty());
        const std::string entry = parallelismEntry(parallelism, sweepFile, c.line, true);
        ASSERT_FALSE(entry.empty());
        EXPECT_EQ(field("insStart"), std::to_string(c.line));
        EXPECT_EQ(field("insEnd"), std::to_string(c.last));
        EXPECT_EQ(field("iType"), c.parallel);
        EXPECT_EQ(row.kind, std::string(c.parallel) == "YES" ? "parDo" : "seqDo");
        EXPECT_EQ(field("wType"), c.scheduled);
        EXPECT_EQ(field("sType"), c.split);
        EXPECT_EQ(field("uType"), "none") << "no pragma in the example";
        // Both run on the workers: WORKER in the report.
        EXPECT_EQ(field("bType"), "Worker");
        EXPECT_EQ(row.place, "WORKER");
        EXPECT_EQ(field("seqTime"), seconds(row.seq));
        EXPECT_EQ(field("parTime"), seconds(row.par));
        // The speed-up and the gain in percent, which the report rounds.
        const std::string gain = field("gainField");
        const double speedup = std::stod(gain);
        const double percent = std::stod(gain.substr(gain.find('(') + 1));
        EXPECT_NEAR(speedup, std::stod(row.seq) / std::stod(row.par), 0.01) << gain;
        EXPECT_EQ(std::lround(percent), std::stol(row.percent)) << gain;
        // "repeated 1.0 times", "repeated 12.0 times".
        std::smatch m;
        ASSERT_TRUE(std::regex_search(entry, m, std::regex(R"(repeated ([0-9.]+) times)")));
        EXPECT_EQ(trimmed(field("reps")), std::to_string(std::lround(std::stod(m[1]))));
        // The class from the report's speed-up of the loop run in parallel on
        // eight processors: above 8 / ln 8 = 3.85 is EXTRA.
        const std::string body = parallelismEntry(parallelism, sweepFile, c.line, false);
        ASSERT_TRUE(std::regex_search(body, m, std::regex(R"(Dataflow speedup:([0-9.]+) times with 8)")));
        EXPECT_GT(std::stod(m[1]), 8 / std::log(8.0));
        EXPECT_EQ(field("iEff"), "EXTRA");
        // The loop's inhibitors are the report's notes, without "NOTE:".
        char* inhibitors = XmTextGetString(browser().inhibitors);
        std::string notes;
        for (std::size_t at = body.find("NOTE:"); at != std::string::npos; at = body.find("NOTE:", at + 1)) {
            const std::size_t eol = body.find('\n', at);
            notes += trimmed(body.substr(at + 5, eol - at - 5)) + "\n";
        }
        EXPECT_EQ(std::string(inhibitors) + "\n", notes.empty() ? "\n" : notes);
        XtFree(inhibitors);
        // The "Source" page: the file from three lines above, the lines marked.
        SourceView& source = *browser().source;
        EXPECT_EQ(source.path, sweepFile);
        EXPECT_EQ(XmTextGetTopCharacter(source.find.text), source.lineStarts[static_cast<std::size_t>(c.line - 3)]);
        EXPECT_EQ(XmTextGetInsertionPosition(source.find.text), XmTextGetTopCharacter(source.find.text));
        if (c.line == 6) screenshot(browser().shell, "statement-browser");
    }

    // The parallel loop's panes: the level of its body and the one loop in
    // it; a browse there opens the inner loop in the same window.
    Ins* loop = statementAt("sweep", 6);
    Browse_Statement(*app_, loop);
    pump(app_->appContext);
    BrowseState& b = *app_->browse;
    EXPECT_EQ(b.statementLevels.visible.size(), 1u);
    EXPECT_TRUE(b.statementCalled.visible.empty());
    ASSERT_EQ(b.substatements.visible.size(), 1u);
    EXPECT_EQ(b.substatements.visible[0], statementAt("sweep", 7));
    setToggle(widgetAt(browser().shell, "*buttons.Statements"), true);
    clickMatrixRow(*app_, b.substatements.matrix, 0);
    activate(widgetAt(browser().shell, "*instructForm.rowcol.browse"));
    EXPECT_EQ(browser().ins, statementAt("sweep", 7));
    EXPECT_EQ(field("insStart"), "7");
    // Show: the show window with the statement.
    activate(widgetAt(browser().shell, "*filePullDown.show"));
    EXPECT_TRUE(Is_Show_Window_Open(*app_));

    // A statement the run never timed: every division by zero has its
    // defined display.
    Ins* untimed = statementAt(model().prog->mainMod, 16);
    ASSERT_NE(untimed, nullptr);
    ASSERT_EQ(DynIns_seqTime(untimed), 0.0);
    Browse_Statement(*app_, untimed);
    pump(app_->appContext);
    EXPECT_EQ(field("seqTime"), "0 seconds");
    EXPECT_EQ(field("parTime"), "0 seconds");
    EXPECT_EQ(field("gainField"), "1.00 (0.00%)");
    EXPECT_EQ(field("weightField"), "  0.00%");
    EXPECT_EQ(field("gainWeight"), "  0.00%");
    EXPECT_EQ(field("sType"), "") << "not a split loop";

    // Unloading hides the window and forgets the statement.
    Unload_Database(*app_);
    pump(app_->appContext);
    EXPECT_EQ(browser().ins, nullptr);
    EXPECT_TRUE(rows(browser().io.loopList).empty());
}

TEST_F(StatementBrowserTest, TheInputOutputListsAreWhatTheGeneratedWorkerMoves) {
    load(sampleDatabase().command());
    const std::string parallelism = zarn::test::readText(sampleDatabase().directory + "/ZARN/project.prj.PAR");
    const std::string worker = zarn::test::readText(sampleDatabase().directory + "/ZARN/worker00.f");
    Ins* loop = statementAt("sweep", 6);
    ASSERT_NE(loop, nullptr);
    Browse_Statement(*app_, loop);
    pump(app_->appContext);
    activate(widgetAt(browser().shell, "*popio"));
    IoWindow& io = browser().io;
    ASSERT_TRUE(XtIsManaged(io.form));
    screenshot(io.shell, "io-window");

    // The block list: the statement's IN and OUT sets of the report, names
    // and sections alike.
    const std::string entry = parallelismEntry(parallelism, sampleDatabase().directory + "/sweep.f", 6, true);
    std::vector<std::string> in = reportSet(entry, "IN");
    std::vector<std::string> out = reportSet(entry, "OUT");
    const std::vector<std::string> blockRows = rows(io.blockList);
    ASSERT_EQ(blockRows.size(), in.size() + out.size());
    for (std::size_t i = 0; i < blockRows.size(); ++i) {
        const bool input = i < in.size();
        const std::string& expected = input ? in[i] : out[i - in.size()];
        SCOPED_TRACE(blockRows[i]);
        EXPECT_EQ(blockRows[i].substr(12, 10), input ? "Input     " : "Output    ");
        EXPECT_EQ(trimmed(blockRows[i].substr(0, 12)), expected.substr(0, expected.find('(')));
        EXPECT_EQ(withoutBlanks(choose(io.blockList, static_cast<int>(i))), expected);
    }

    // The loop list: exactly what the worker's routine for this loop
    // receives and sends, each array with the section its transfer loops
    // run over, and "Yes" for what only the last part sends back.
    const WorkerTransfers w = workerTransfers(worker, DynIns_start(loop));
    ASSERT_FALSE(w.received.empty());
    ASSERT_FALSE(w.sent.empty());
    std::vector<std::string> received, sent;
    std::set<std::string> lastOnly;
    const std::vector<std::string> loopRows = rows(io.loopList);
    for (std::size_t i = 0; i < loopRows.size(); ++i) {
        const std::string& row = loopRows[i];
        SCOPED_TRACE(row);
        const std::string name = trimmed(row.substr(0, 12));
        const std::string kind = trimmed(row.substr(12, 10));
        ASSERT_TRUE(kind == "Input" || kind == "Output");
        const bool input = kind == "Input";
        (input ? received : sent).push_back(name);
        if (!input && trimmed(row.substr(row.size() - 10)) == "Yes") lastOnly.insert(name);
        const std::string detail = choose(io.loopList, static_cast<int>(i));
        const auto section = w.sections.find((input ? "in " : "out ") + name);
        if (section != w.sections.end()) EXPECT_EQ(detail, name + section->second);
        else EXPECT_EQ(detail, name) << "a scalar is its name alone";
    }
    EXPECT_EQ(received, w.received);
    EXPECT_EQ(sent, w.sent);
    EXPECT_EQ(lastOnly, w.sentByLastPart);
    // What the example's loop over the plates moves, to make the above plain.
    EXPECT_EQ(w.received, (std::vector<std::string>{"nstep", "t", "alpha"}));
    EXPECT_EQ(w.sent, (std::vector<std::string>{"step", "i", "j", "t", "tnew"}));
    EXPECT_EQ(w.sentByLastPart, (std::set<std::string>{"step", "i", "j"}));
    EXPECT_EQ(w.sections.at("in t"), "( 1:160, 1:160 )");
    EXPECT_EQ(w.sections.at("out tnew"), "( 2:159, 2:159 )");

    // Close hides the window; the next statement refills it while hidden.
    activate(widgetAt(io.shell, "*close"));
    EXPECT_FALSE(XtIsManaged(io.form));
    Browse_Statement(*app_, statementAt("sweep", 7));
    pump(app_->appContext);
    EXPECT_NE(rows(io.loopList), loopRows);
    EXPECT_EQ(Field_Text(io.edit), "");
}

TEST_F(StatementBrowserTest, AMalformedTransferTextIsShownRawWithItsMessage) {
    // A copy of the run whose descriptor file gives T of the parallel loop
    // a section without its upper bound.
    const auto& sample = sampleDatabase();
    const fs::path copy = fs::path(dir_->path()) / "db";
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(sample.database))
        fs::copy_file(entry.path(), copy / entry.path().filename());
    load("database -m" + copy.string() + " -np8 -f &" + (copy / "project.prj").string());
    Ins* loop = statementAt("sweep", 6);
    ASSERT_NE(loop, nullptr);
    const fs::path des = copy / (std::to_string(module("sweep")->num) + ".des");
    auto decoded = decodeDesFile(zarn::test::readBytes(des));
    ASSERT_TRUE(decoded);
    DesFile file = std::move(decoded).value();
    int damaged = 0;
    for (DesConstruct& c : file.constructs)
        if (c.statement == DynIns_start(loop) && desIsLoopConstruct(c.type))
            for (DesSection& section : c.sections)
                for (DesItem& item : section.items)
                    if (section.tag == kDesIn && !item.texts.empty() && item.texts[0].starts_with("t(")) {
                        item.texts[0] = "t(\x11" "1)";
                        ++damaged;
                    }
    ASSERT_EQ(damaged, 1);
    ByteWriter bytes;
    encodeDesFile(bytes, file);
    zarn::test::writeBytes(des, bytes.data());

    Browse_Statement(*app_, loop);
    pump(app_->appContext);
    const std::vector<std::string> loopRows = rows(browser().io.loopList);
    const auto t = std::find_if(loopRows.begin(), loopRows.end(), [](const std::string& r) { return r.starts_with("t "); });
    ASSERT_NE(t, loopRows.end());
    answerDialogs({Press::Ok});
    EXPECT_EQ(choose(browser().io.loopList, static_cast<int>(t - loopRows.begin())), "t(^Q1)");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].text.find("Invalid transfer text of t (s1[i] == comma)"), std::string::npos) << shown_[0].text;
    // The other items still read as before.
    EXPECT_EQ(choose(browser().io.loopList, 0), "nstep");
}

}  // namespace
}  // namespace zarn::xgui::test
