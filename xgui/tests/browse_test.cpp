// The browsers' logic with no display, over a real database of the bundled
// example: loading and its failures, the work area's figures, the access
// layer, efficiency classes and filters, sorting and rows, the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "flow/lpf/lb.h"
#include "flow/lpf/nodes.h"
#include "flow/lpf/tree.h"
#include "flow/prog/prog.h"
#include "testing/damage.h"
#include "testing/files.h"
#include "testing/profiles.h"
#include "testing/run.h"
#include "testing/temp_dir.h"
#include "xgui/browse/filters.h"
#include "xgui/browse/model.h"
#include "xgui/browse/rows.h"
#include "xgui/browse/summary.h"
#include "core/ini_store.h"
#include "xgui/tests/support/sample_database.h"

namespace zarn::xgui {
namespace {

using test::sampleDatabase;
namespace fs = std::filesystem;

std::unique_ptr<Model> load(const std::string& command, std::vector<std::string>* progress = nullptr) {
    ::setenv("ZARN", ZARN_TREE_DIR, 1);
    std::vector<std::string> words;
    if (!Split_Command(command, words)) return nullptr;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return Open_Database(static_cast<int>(argv.size()), argv.data(), [progress](int kind, const std::string& text) {
        if (progress) progress->push_back(std::to_string(kind) + " " + text);
    });
}

TEST(SplitCommandTest, WordsAtBlanksWithTheirLimits) {
    std::vector<std::string> words;
    ASSERT_TRUE(Split_Command("database  -m/db -np8 &/db/p.prj", words));
    EXPECT_EQ(words, (std::vector<std::string>{"database", "-m/db", "-np8", "&/db/p.prj", ""}));
    ASSERT_TRUE(Split_Command("", words));
    EXPECT_EQ(words.size(), 1u) << "an empty command is the empty word alone";
    EXPECT_TRUE(Split_Command("database " + std::string(95, 'x'), words));
    EXPECT_FALSE(Split_Command("database " + std::string(96, 'x'), words));
    EXPECT_TRUE(Split_Command(std::string(200, 'p') + " x", words)) << "the first word has no limit";
    std::string many = "database";
    for (int i = 1; i < 98; ++i) many += " w";
    EXPECT_TRUE(Split_Command(many, words));
    EXPECT_EQ(words.size(), 99u);
    EXPECT_FALSE(Split_Command(many + " w", words));
}

TEST(LoadTest, FiguresOfTheWorkAreaAreThoseOfTheScheduleReport) {
    const auto& sample = sampleDatabase();
    std::vector<std::string> progress;
    auto model = load(sample.command(), &progress);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(progress, (std::vector<std::string>{"2 Reading database"}));
    // The report: "estimated sequential time: 1.167e+01", "parallel time:
    // 1.667e+00", "speedup: +7.000 (+86 %)", eight nodes, the flow scheme.
    const ProgramFigures f = Program_Figures(*model);
    EXPECT_NE(sample.schedule.find("sequential time: 1.167e+01"), std::string::npos);
    EXPECT_EQ(f.seq, "11.7 seconds");
    EXPECT_EQ(f.par, "1.67 seconds");
    EXPECT_EQ(f.prize.substr(0, 5), "7.00 ");
    EXPECT_NE(sample.schedule.find("speedup: +7.000   (+86 %)"), std::string::npos);
    EXPECT_EQ(f.processors, "8");
    EXPECT_EQ(f.method, "FLOW");
    // Main first, then the others in the model's order, each under its name.
    ASSERT_EQ(model->modules.size(), 4u);
    EXPECT_EQ(model->modules.front(), model->prog->mainMod);
    for (Mod* mod : model->modules)
        EXPECT_NE(sample.schedule.find("Module | " + DynMod_name(*model, mod) + " |"), std::string::npos)
            << DynMod_name(*model, mod);
}

TEST(LoadTest, ModelTextsAndTheDivisionsByZero) {
    struct Case {
        int fgc, oriFgc;
        const char* text;
    };
    for (const Case& c : {Case{1, 0, "DYNAMIC(SPMD)"}, Case{2, 0, "FLOW"}, Case{0, 0, "FLOW"}, Case{1, 1, "DYNAMIC(SPMD)"},
                          Case{2, 2, "FLOW"}, Case{0, 1, "UNDETERMINED"}}) {
        const int code = c.oriFgc == 0 ? c.fgc + 2 : c.fgc;
        EXPECT_STREQ(Model_Text(code), c.text) << c.fgc << " " << c.oriFgc;
    }
    EXPECT_STREQ(Model_Text(3), "DYNAMIC(SPMD)");
    EXPECT_EQ(Speedup(5, 5), 1.0) << "a parallel time of 0";
    EXPECT_EQ(Speedup(0, 0), 1.0);
    EXPECT_EQ(Speedup(8, 6), 4.0);
    EXPECT_EQ(Percent(3, 0), 0.0);
}

TEST(LoadTest, CommandsThatFailTheLoad) {
    const auto& sample = sampleDatabase();
    EXPECT_EQ(load(""), nullptr);
    EXPECT_EQ(load("database -about"), nullptr);
    EXPECT_EQ(load("database -MessageList -m" + sample.database), nullptr);
    zarn::test::TempDir empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load("database -m" + empty.path() + " &" + empty.file("p.prj")), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to open database file"), std::string::npos) << err;
    EXPECT_NE(err.find("**Warning**"), std::string::npos) << err;
    ::unsetenv("ZARN");
    std::vector<std::string> words;
    ASSERT_TRUE(Split_Command(sample.command(), words));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Open_Database(static_cast<int>(argv.size()), argv.data(), nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("'ZARN' is not set"), std::string::npos);
    ::setenv("ZARN", ZARN_TREE_DIR, 1);
    // Loading again after all that is a load like the first.
    EXPECT_NE(load(sample.command()), nullptr);
}

TEST(LoadTest, AnotherVersionIsAnIllegalDatabase) {
    const auto& sample = sampleDatabase();
    zarn::test::TempDir dir;
    for (const auto& entry : fs::directory_iterator(sample.database))
        fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    std::string model = zarn::test::readText(dir.file("$$cflow$$.fls"));
    const auto at = model.find("1.04.21");
    ASSERT_NE(at, std::string::npos);
    model.replace(at, 7, "1.04.20");
    zarn::test::writeText(dir.file("$$cflow$$.fls"), model);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load("database -m" + dir.path() + " -np8 -f &" + dir.file("project.prj")), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Illegal database. Database is of 'version 1.04.20"), std::string::npos) << err;
}

// A damaged, cut or emptied model file is a message and a failed load, never
// the end of the process; the table is the damage harness's own.
TEST(LoadTest, DamagedModelFilesFailWithAMessage) {
    const auto& sample = sampleDatabase();
    zarn::test::TempDir dir;
    for (const auto& entry : fs::directory_iterator(sample.database))
        fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    const std::string command = "database -m" + dir.path() + " -np8 -f &" + dir.file("project.prj");
    for (const char* name : {"$$cflow$$.fls", "$$maxGain_cflow$$.fls"}) {
        const std::string pristine = zarn::test::readText(fs::path(sample.database) / name);
        for (const auto& copy : zarn::test::damagedCopies(pristine, 60)) {
            SCOPED_TRACE(std::string(name) + ": " + copy.label);
            zarn::test::writeText(dir.file(name), copy.bytes);
            testing::internal::CaptureStderr();
            auto model = load(command);
            const std::string said = testing::internal::GetCapturedStderr();
            if (model == nullptr) {
                EXPECT_NE(said, "") << "a failed load says why";
            }
            if (model != nullptr) {
                // A damage the model tolerates still gives a model whose views work.
                for (Mod* mod : model->modules) (void)Format_Module_Row(*model, mod);
            }
        }
        zarn::test::writeText(dir.file(name), pristine);
    }
    fs::remove(dir.file("$$cflow$$.fls"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(command), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << "a missing model file is named";
}

TEST(AccessTest, InhibitorNotesAreRemovedWithTheBlanksAfterThem) {
    EXPECT_EQ(Strip_Notes("NOTE: a  NOTE:b"), "a  b");
    EXPECT_EQ(Strip_Notes("no marker"), "no marker");
    EXPECT_EQ(Strip_Notes("NOTE:\n\tx"), "x");
    EXPECT_EQ(Strip_Notes(""), "");
}

TEST(AccessTest, ARecordOfAnotherClassGivesNeutralValues) {
    auto model = load(sampleDatabase().command());
    ASSERT_NE(model, nullptr);
    Lev* notAnIns = DynMod_levs(model->modules.front()).front();
    const Ins* wrong = reinterpret_cast<const Ins*>(notAnIns);
    EXPECT_EQ(DynIns_seqTime(wrong), 0.0);
    EXPECT_EQ(DynIns_savedType(wrong), InsType_undef);
    EXPECT_EQ(DynIns_inhibitors(*model, wrong), "");
    EXPECT_EQ(DynMod_name(*model, nullptr), "");
    EXPECT_TRUE(DynMod_levs(reinterpret_cast<const Mod*>(notAnIns)).empty());
}

// --- Efficiency and filters ---------------------------------------------------------

TEST(EfficiencyTest, ClassesAndLabels) {
    EXPECT_NEAR(Natural_Log(std::exp(2.0)), 2.0, 1e-12) << "the natural logarithm, not base 2";
    struct Case {
        double seq, gain;
        int n;
        Efficiency e;
    };
    // N = 8: thresholds 8 / ln 8 = 3.85, sqrt 8 = 2.83, ln 8 = 2.08 (speed-ups).
    for (const Case& c : {Case{100, 80, 8, Efficiency::Extra}, Case{100, 70, 8, Efficiency::High},
                          Case{100, 60, 8, Efficiency::Medium}, Case{100, 10, 8, Efficiency::Low},
                          Case{100, 0, 8, Efficiency::Inefficient}, Case{100, -5, 8, Efficiency::Inefficient},
                          // One processor: never extra, every gain high.
                          Case{100, 99, 1, Efficiency::High}, Case{100, 1, 1, Efficiency::High},
                          Case{0, 0, 8, Efficiency::Inefficient}}) {
        EXPECT_EQ(Efficiency_Class(c.seq, c.gain, c.n), c.e) << c.seq << " " << c.gain << " " << c.n;
    }
    const int two = 2;
    EXPECT_EQ(Efficiency_Label(Efficiency::Extra, &two), "Extra high (>2.89 times)");
    EXPECT_EQ(Efficiency_Label(Efficiency::High, &two), "High (>1.41 times)");
    EXPECT_EQ(Efficiency_Label(Efficiency::Medium, &two), "Medium (>0.69 times)");
    EXPECT_EQ(Efficiency_Label(Efficiency::Low, &two), "Low (>1)");
    EXPECT_EQ(Efficiency_Label(Efficiency::Extra, nullptr), "Extra high");
    EXPECT_STREQ(Efficiency_Word(Efficiency::Inefficient), "INEFFICIENT");
}

TEST(FilterTest, EachPartOnItsOwn) {
    FilterFacts item;
    item.seq = 15;
    item.gain = 0;
    item.programSeq = 1000;
    item.numProcs = 8;
    EfficiencyFilter low;
    low.low = true;
    EXPECT_TRUE(Efficiency_Hides(low, item)) << "no gain: hidden by any class, even low";
    EXPECT_FALSE(Efficiency_Hides(EfficiencyFilter{}, item));
    item.gain = 14;  // speed-up 15: extra high for 8
    EfficiencyFilter extra;
    extra.extra = true;
    EXPECT_FALSE(Efficiency_Hides(extra, item));
    EXPECT_TRUE(Efficiency_Hides(low, item));

    TimeFilter time{true, 15, 0};
    EXPECT_FALSE(Time_Hides(time, item)) << "exactly 1.5 % stays";
    item.seq = 14.99;
    EXPECT_TRUE(Time_Hides(time, item));
    time.enable = false;
    EXPECT_FALSE(Time_Hides(time, item));

    FilterFacts plain;
    FilterFacts marked;
    marked.inInhibPath = marked.pragma = marked.worker = true;
    for (int type : {1, 2, 3}) {
        EXPECT_TRUE(Type_Hides(type, plain)) << type;
        EXPECT_FALSE(Type_Hides(type, marked)) << type;
    }
    EXPECT_FALSE(Type_Hides(0, plain));
    EXPECT_TRUE(Type_Hides(4, marked)) << "an unknown type shows nothing";

    StatementFilter kinds;
    kinds.seqDO = true;
    EXPECT_TRUE(Kind_Hides(kinds, InsType_seqDo));
    for (int other : {InsType_parDo, InsType_notDo, InsType_placedSeqDo, InsType_undef})
        EXPECT_FALSE(Kind_Hides(kinds, other)) << other;
}

TEST(FilterTest, StatementFiltersOnTheRealModel) {
    auto model = load(sampleDatabase().command());
    ASSERT_NE(model, nullptr);
    SummaryState all;
    Collect_Summary(*model, all);
    ASSERT_FALSE(all.all.empty());
    StatementFilter parallelOnly;
    parallelOnly.type = 3;
    StatementFilter noSeqDo;
    noSeqDo.seqDO = true;
    int parallel = 0;
    for (Ins* ins : all.all) {
        EXPECT_EQ(Filter_Statement(*model, ins, parallelOnly), !DynIns_isPar(ins));
        EXPECT_EQ(Filter_Statement(*model, ins, noSeqDo), DynIns_savedType(ins) == InsType_seqDo);
        parallel += DynIns_isPar(ins) ? 1 : 0;
    }
    EXPECT_GT(parallel, 0);
    ModuleFilter modules;
    modules.efficiency.low = modules.efficiency.medium = modules.efficiency.high = modules.efficiency.extra = true;
    for (Mod* mod : model->modules)
        EXPECT_EQ(Filter_Module(*model, mod, modules), DynMod_gain(mod) <= 0) << DynMod_name(*model, mod);
}

TEST(FilterTest, IniSectionsKeepEveryKeyAndMissingKeysKeepTheRecord) {
    zarn::test::TempDir dir;
    const std::string path = dir.file("view.ini");
    IniStore ini;
    StatementFilter written;
    written.time = {true, 150, 50};
    written.efficiency.high = true;
    written.type = 2;
    written.seqDO = written.block = true;
    Write_Statement_Filter(ini, path, "SummaryFilter", written);
    ModuleFilter module;
    module.hideUnused = true;
    module.efficiency.low = true;
    Write_Module_Filter(ini, path, "ProgramModules", module);
    ASSERT_TRUE(ini.Write_Ini_File(path));
    EXPECT_EQ(zarn::test::readText(path),
              "[SummaryFilter]\nTimeEnable=1\nTimePercent=150\nTimeMinimum=50\nExtra=0\nHigh=1\nMedium=0\nLow=0\n"
              "Type=2\nSeqDO=1\nParDO=0\nBlock=1\n[ProgramModules]\nHideUndefined=0\nHideUnused=1\nTimeEnable=0\n"
              "TimePercent=0\nTimeMinimum=0\nExtra=0\nHigh=0\nMedium=0\nLow=1\nType=0\n");
    IniStore again;
    StatementFilter read;
    Read_Statement_Filter(again, path, "SummaryFilter", read);
    EXPECT_TRUE(read.time.enable);
    EXPECT_EQ(read.time.percent, 150);
    EXPECT_EQ(read.time.minimum, 50);
    EXPECT_TRUE(read.efficiency.high && read.seqDO && read.block && !read.parDO);
    EXPECT_EQ(read.type, 2);
    LevelFilter kept;
    kept.type = 3;
    kept.time.percent = 7;
    Read_Level_Filter(again, path, "NoSuchSection", kept);
    EXPECT_EQ(kept.type, 3);
    EXPECT_EQ(kept.time.percent, 7);
    // A hand-edited percent past the scale is brought back onto it.
    zarn::test::writeText(path, "[F]\nTimePercent=5000\nTimeMinimum=-3\n");
    IniStore edited;
    Read_Level_Filter(edited, path, "F", kept);
    EXPECT_EQ(kept.time.percent, 1000);
    EXPECT_EQ(kept.time.minimum, 0);
}

// --- Sorting and rows -----------------------------------------------------------------

TEST(RowsTest, EveryModeOfEveryKindOrdersByItsKey) {
    auto model = load(sampleDatabase().command());
    ASSERT_NE(model, nullptr);
    Model& m = *model;
    std::vector<Mod*> mods = model->modules;
    std::vector<Lev*> levs;
    for (Mod* mod : mods)
        for (Lev* lev : DynMod_levs(mod)) levs.push_back(lev);
    SummaryState summary;
    Collect_Summary(m, summary);
    std::vector<Ins*> inss = summary.all;
    ASSERT_GE(levs.size(), 4u);
    ASSERT_GE(inss.size(), 4u);
    using ModCmp = int (*)(Model&, const Mod*, const Mod*);
    using LevCmp = int (*)(Model&, const Lev*, const Lev*);
    using InsCmp = int (*)(Model&, const Ins*, const Ins*);
    const ModCmp modCmps[] = {Cmp_Module_Name, Cmp_Module_File, Cmp_Module_Time, Cmp_Module_Gain};
    const LevCmp levCmps[] = {Cmp_Level_Line, Cmp_Level_Parts, Cmp_Level_Time, Cmp_Level_Gain};
    const InsCmp insCmps[] = {Cmp_Statement_Line, Cmp_Statement_Parts, Cmp_Statement_Time, Cmp_Statement_Gain};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        // Sorted from the order and from its reverse: the same keys in order.
        for (bool reversed : {false, true}) {
            if (reversed) {
                std::reverse(mods.begin(), mods.end());
                std::reverse(levs.begin(), levs.end());
                std::reverse(inss.begin(), inss.end());
            }
            Sort_Modules(m, mods, mode);
            Sort_Levels(m, levs, mode);
            Sort_Statements(m, inss, mode);
            for (std::size_t i = 1; i < mods.size(); ++i) EXPECT_LE(modCmps[mode](m, mods[i - 1], mods[i]), 0);
            for (std::size_t i = 1; i < levs.size(); ++i) EXPECT_LE(levCmps[mode](m, levs[i - 1], levs[i]), 0);
            for (std::size_t i = 1; i < inss.size(); ++i) EXPECT_LE(insCmps[mode](m, inss[i - 1], inss[i]), 0);
        }
    }
    // The directions: names and lines up, times and gains down.
    Sort_Modules(m, mods, 0);
    EXPECT_LT(DynMod_name(m, mods.front()), DynMod_name(m, mods.back()));
    Sort_Modules(m, mods, 2);
    EXPECT_GE(DynMod_seqTime(mods.front()), DynMod_seqTime(mods.back()));
    Sort_Statements(m, inss, 0);
    EXPECT_LT(DynIns_start(inss.front()), DynIns_start(inss.back()));
    Sort_Levels(m, levs, 2);
    EXPECT_GT(DynLev_seqTime(levs.front()), DynLev_seqTime(levs.back()));
    // A mode from a hand-edited file sorts as the default.
    std::vector<Mod*> odd = model->modules;
    Sort_Modules(m, odd, 9);
    EXPECT_EQ(odd, mods);
}

TEST(RowsTest, ColumnsChooseTheirModes) {
    EXPECT_EQ(Column_Sort_Mode(PaneKind::Module, 3), 0) << "the weight column sorts by name";
    EXPECT_EQ(Column_Sort_Mode(PaneKind::Module, 4), 3);
    EXPECT_EQ(Column_Sort_Mode(PaneKind::Level, 3), 0) << "by line order";
    EXPECT_EQ(Column_Sort_Mode(PaneKind::Statement, 8), 1);
    EXPECT_EQ(Column_Sort_Mode(PaneKind::Statement, 1), 2);
    EXPECT_EQ(Column_Sort_Mode(PaneKind::Statement, 42), 0);
    // The file's own name, not the end of a cut absolute path.
    EXPECT_EQ(File_Column_Text("/tmp/a very long directory name/sub/sweep.f"), "sweep.f");
    EXPECT_EQ(File_Column_Text("sweep.f"), "sweep.f");
    EXPECT_EQ(File_Column_Text("/odd/"), "/odd/");
    EXPECT_STREQ(Statement_Kind(7), "Strange");
    EXPECT_STREQ(User_Type_Kind(5), " ");
}

// A statement without a parallel construct is never placed: the schedule
// report prints no times for it, and its rows show no gain, where they
// showed the cost of a placement that never happens (-656360.00% for an
// assignment of a tenth of a nanosecond). A loop that was weighed and kept
// sequential keeps the loss the report gives it.
TEST(RowsTest, AStatementNeverPlacedHasNoGain) {
    const auto& program = test::tinyAndLargeTimes();
    auto model = load(program.command());
    ASSERT_NE(model, nullptr);
    Model& m = *model;
    SummaryState summary;
    Collect_Summary(m, summary);
    int unplaced = 0;
    for (Ins* ins : summary.all) {
        const int line = DynPrj_oriLine(m, DynIns_start(ins));
        SCOPED_TRACE("line " + std::to_string(line));
        const auto row = Format_Statement_Row(m, ins);
        // The report's row of the statement: "        5      block      1       ...   seq"
        // with 32 blanks where the times stand when it has none.
        const std::regex noTimes("\\n +" + std::to_string(line) + " +block +1 {30,}seq");
        if (!(Node_lb(ins)->flags & LBFlag_empty)) continue;
        ++unplaced;
        EXPECT_TRUE(std::regex_search(program.schedule, noTimes)) << "the report prints times for it";
        EXPECT_EQ(DynIns_gain(ins), 0.0);
        EXPECT_EQ(row[3], "0.00%");
        EXPECT_EQ(row[4], "0.00%");
        summary.shown = {ins};
        summary.current = 0;
        EXPECT_EQ(Summary_Fields(m, summary).gain, "1.00 (0.00%)");
    }
    EXPECT_GE(unplaced, 3) << "N = 2000, X = 1.0D0, S = 0.0D0";
    // DO 20 J inside the parallel loop: concurrent, weighed and kept
    // sequential, "-893" in the report.
    const auto loop = std::find_if(summary.all.begin(), summary.all.end(),
                                   [&](Ins* ins) { return DynPrj_oriLine(m, DynIns_start(ins)) == 9; });
    ASSERT_NE(loop, summary.all.end());
    EXPECT_NE(program.schedule.find("-893      seq"), std::string::npos);
    EXPECT_EQ(Format_Statement_Row(m, *loop)[3], "-892.93%");
}

TEST(RowsTest, RowsOfTheRealModel) {
    auto model = load(sampleDatabase().command());
    ASSERT_NE(model, nullptr);
    Model& m = *model;
    Mod* sweep = nullptr;
    for (Mod* mod : m.modules)
        if (DynMod_name(m, mod) == "sweep") sweep = mod;
    ASSERT_NE(sweep, nullptr);
    const auto row = Format_Module_Row(m, sweep);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0], "sweep");
    EXPECT_EQ(row[1], "sweep.f");
    EXPECT_EQ(row[2], "11.7 seconds");
    EXPECT_EQ(row[5].substr(0, 1), "W") << "its loop runs on workers";
    Lev* level = DynMod_levs(sweep).front();
    const auto levelRow = Format_Level_Row(m, level);
    ASSERT_EQ(levelRow.size(), 6u);
    EXPECT_EQ(levelRow[1], "7") << "seven parts, as the report says";
    Ins* loop = DynLev_inss(level).front();
    const auto statementRow = Format_Statement_Row(m, loop);
    ASSERT_EQ(statementRow.size(), 9u);
    EXPECT_EQ(statementRow[0].substr(0, 6), " ParDO");
    EXPECT_EQ(statementRow[7], "Worker");
    EXPECT_EQ(statementRow[8], "7");
}

// --- The summary --------------------------------------------------------------------

TEST(FiguresTest, TimesInUnitsAPersonReads) {
    const std::pair<double, const char*> cases[] = {
        {11.7, "11.7 seconds"},           {0.0, "0 seconds"},           {8.6e-9, "8.6 nanoseconds"},
        {0.0024, "2.4 milliseconds"},     {3.8e-4, "380 microseconds"}, {1.5, "1.5 seconds"},
        {123456.0, "123456 seconds"},     {1e-12, "0.001 nanoseconds"}, {1e-10, "0.1 nanoseconds"},
        {6.714e-10, "0.671 nanoseconds"}, {3.23e-3, "3.23 milliseconds"}, {999.4, "999 seconds"},
        // Rounded into the next unit, never "1e+03 milliseconds".
        {0.9996, "1 second"},             {9.9996e-4, "1 millisecond"},   {999.96e-9, "1 microsecond"},
        {-0.0024, "-2.4 milliseconds"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Time_Text(seconds), text) << seconds;
}

// The advice names the pragma that lifts each kind of inhibitor, and asks
// for a count only where the scheduler guessed it.
TEST(SummaryTest, PragmaAdviceByInhibitor) {
    struct Case {
        const char* inhibitors;
        bool concurrent;
        LoopCount count;
        std::vector<const char*> said;
        std::vector<const char*> unsaid;
        std::vector<std::string> guessed = {};
    };
    const Case cases[] = {
        // The loops whose counts were guessed get the count, not the loop itself.
        {"",
         true,
         LoopCount::Stated,
         {"  line 22 in file r.f: DO k = rowstr(j), rowstr(j+1)-1\n",
          "C$ZARN DO REPEATED(n)\nright after the DO statement of that loop."},
         {"When the loop runs"},
         {"line 22 in file r.f: DO k = rowstr(j), rowstr(j+1)-1"}},
        {"Efficiency of DO loop depends on boundary values", false, LoopCount::Guessed, {"C$ZARN DO REPEATED(n)"}, {"PARDO"}},
        {"Possible recursion in array 't'", false, LoopCount::Stated, {"C$ZARN PARDO"}, {"REPEATED"}},
        {"Output dependence in array 'a'\nEfficiency of DO loop depends on boundary values",
         false,
         LoopCount::Guessed,
         {"C$ZARN DO REPEATED(n)", "C$ZARN PARDO", "PARDO REPEATED(n)"},
         {}},
        {"DO WHILE loop is never concurrent", false, LoopCount::Guessed, {"counted DO loop"}, {"PARDO", "REPEATED"}},
        {"", true, LoopCount::Guessed, {"C$ZARN DO REPEATED(n)"}, {"PARDO"}},
        // A count the program states (a pattern SEQDO REPEATED(198)) or the
        // user's pragma gives is never asked for again.
        {"", true, LoopCount::Stated, {}, {"REPEATED"}},
        {"Efficiency of DO loop depends on boundary values", false, LoopCount::Given, {}, {"REPEATED"}},
        {"Possible recursion in array 't'\nEfficiency of DO loop depends on boundary values",
         false,
         LoopCount::Given,
         {"C$ZARN PARDO"},
         {"REPEATED"}},
        {"", false, LoopCount::Stated, {}, {"C$ZARN"}},
    };
    for (const Case& c : cases) {
        const std::string advice = Pragma_Advice(c.inhibitors, c.concurrent, c.count, c.guessed);
        for (const char* text : c.said) EXPECT_NE(advice.find(text), std::string::npos) << c.inhibitors << ": " << advice;
        for (const char* text : c.unsaid) EXPECT_EQ(advice.find(text), std::string::npos) << c.inhibitors << ": " << advice;
    }
}

// The advice followed as it reads. A sparse product whose rows' length the
// program computes stays sequential for want of the count; the summary's
// advice for its loop, its pragma line with the count put for n, goes into
// a copy of the source where the advice's words say, and the driver takes
// it: no "Pragma DO is not in DO loop", and the program converts with a
// better estimated speed-up than without the count.
TEST(SummaryTest, TheAdvicePlacedAsItReadsIsTakenByTheDriver) {
    const zarn::test::TempDir dir;
    const std::string source = zarn::test::readText(std::string(ZARN_SOURCE_DIR) + "/tan/tests/programs/rowcount/rowcount.f");
    // The profile without a job start, and a start of a millisecond that the
    // product pays for only with its count known.
    std::string profile;
    for (const std::string& line : zarn::test::linesOf(zarn::test::readText(zarn::test::profileWithoutJobStart()))) {
        profile += line + "\n";
        if (line.starts_with("$NET")) profile += "$JOB_START:10000000\n";
    }
    zarn::test::writeText(dir.file("profile.txt"), profile);
    const auto convert = [&](const std::string& name, const std::string& text) {
        fs::create_directories(dir.file(name));
        zarn::test::writeText(dir.file(name + "/rowcount.f"), text);
        const auto run = zarn::test::runProgram(
            std::string(ZARN_TREE_DIR) + "/zarn",
            {"-FS" + dir.file("profile.txt"), "-np8", "-full", "-savetmp", "-mdb", "rowcount.f"}, dir.file(name),
            {{"ZARN", std::string(ZARN_TREE_DIR)}, {"HOME", dir.path()}});
        return run.out + run.err;
    };
    // The estimated speed-up of the schedule report's head.
    const auto speedup = [&](const std::string& name) {
        const std::string report = zarn::test::readText(dir.file(name + "/ZARN/project.prj.SCH"));
        const std::string words = "speedup: ";
        const std::size_t at = report.find(words);
        return at == std::string::npos ? -1.0 : std::strtod(report.c_str() + at + words.size(), nullptr);
    };
    const std::string plain = convert("plain", source);
    ASSERT_GT(speedup("plain"), 0) << plain;

    auto model = load("database -m" + dir.file("plain/db") + " -np8 -2sf -f &" + dir.file("plain/db/project.prj"));
    ASSERT_NE(model, nullptr);
    SummaryState s;
    Collect_Summary(*model, s);
    std::string advice;
    int statementLine = 0;
    for (std::size_t i = 0; i < s.all.size() && advice.empty(); ++i) {
        const std::string said = Summary_Explanation(*model, s.all[i]);
        if (said.find("C$ZARN DO REPEATED(n)") == std::string::npos) continue;
        advice = said;
        s.shown = s.all;
        s.current = i;
        statementLine = std::stoi(Summary_Fields(*model, s).start);
    }
    ASSERT_FALSE(advice.empty()) << "no statement is advised a count";

    // Which DO statements the advice names ("line <n> in file <f>: DO ..."),
    // else the statement's own; and where it says the pragma goes.
    std::vector<int> loops;
    const std::regex named(R"(line (\d+) in file ([^:\n]+): DO )");
    for (auto it = std::sregex_iterator(advice.begin(), advice.end(), named); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[2].str(), dir.file("plain/rowcount.f"));
        loops.push_back(std::stoi((*it)[1].str()));
    }
    if (loops.empty()) loops.push_back(statementLine);
    std::string sentence = advice;
    std::replace(sentence.begin(), sentence.end(), '\n', ' ');
    const std::string pragma = "C$ZARN DO REPEATED(n)";
    const std::pair<const char*, int> places[] = {{"just before the loop", 0}, {"right after the DO statement", 1}};
    const auto place = std::find_if(std::begin(places), std::end(places), [&](const auto& p) {
        return sentence.find(pragma + " " + p.first) != std::string::npos;
    });
    ASSERT_NE(place, std::end(places)) << "where does the advice put it? " << advice;
    // The rows hold 50 elements, which the copy says.
    const std::string line = "C$ZARN DO REPEATED(50)";
    std::string copy;
    int number = 0;
    for (const std::string& text : zarn::test::linesOf(source)) {
        const bool at = std::find(loops.begin(), loops.end(), ++number) != loops.end();
        if (at && place->second == 0) copy += line + "\n";
        copy += text + "\n";
        if (at && place->second == 1) copy += line + "\n";
    }
    const std::string followed = convert("followed", copy);
    EXPECT_EQ(followed.find("Pragma DO is not in DO loop"), std::string::npos) << followed;
    EXPECT_NE(followed.find("Success."), std::string::npos) << advice << followed;
    EXPECT_GT(speedup("followed"), speedup("plain")) << advice << followed;
}

TEST(SummaryTest, SentencesForAParallelLoopAndASequentialOne) {
    auto model = load(sampleDatabase().command());
    ASSERT_NE(model, nullptr);
    SummaryState s;
    Collect_Summary(*model, s);
    Ins* parallel = nullptr;
    Ins* sequential = nullptr;
    for (Ins* ins : s.all) {
        if (DynIns_isPar(ins) && !parallel) parallel = ins;
        if (!DynIns_isPar(ins) && DynIns_savedType(ins) == InsType_seqDo && !sequential) sequential = ins;
    }
    ASSERT_NE(parallel, nullptr);
    ASSERT_NE(sequential, nullptr);
    const std::string par = Summary_Explanation(*model, parallel);
    EXPECT_EQ(par.rfind("This statement has been parallelized by ZARN.\nUsing dataflow parallelization this loop is "
                        "expected to be ",
                        0),
              0u)
        << par;
    EXPECT_NE(par.find("and contribute to an overall expected performance increase of "), std::string::npos);
    const std::string seq = Summary_Explanation(*model, sequential);
    EXPECT_EQ(seq.rfind("This loop is NOT concurrent due to parallelization inhibitors:\n", 0), 0u) << seq;
    // The reason the analysis gave, and what the loop would bring.
    EXPECT_NE(seq.find(":\nPossible recursion in array 't'\n"), std::string::npos) << seq;
    EXPECT_NE(seq.find("\nIf these inhibitors can be resolved by code changes or pragma comments,\nthe loop is expected to be "
                       "of EXTRA HIGH efficiency"),
              std::string::npos)
        << seq;
    EXPECT_EQ(seq.find("NOTE:"), std::string::npos) << seq;
    // What this program offers, not another vendor's directives.
    EXPECT_NE(seq.find("C$ZARN PARDO"), std::string::npos) << seq;
    for (const std::string& text : {par, seq}) {
        EXPECT_EQ(text.find("Convex"), std::string::npos) << text;
        EXPECT_EQ(text.find("version 1.1"), std::string::npos) << text;
    }
    // Percentages with two decimals, not "100.000000%".
    EXPECT_EQ(par.find(".000000%"), std::string::npos) << par;
    // The sentences name pragmas as the help and the Sources choice do.
    for (Ins* ins : s.all) {
        const std::string text = Summary_Explanation(*model, ins);
        EXPECT_EQ(text.find("ZARN pragmas"), std::string::npos) << text;
    }

    // The walk: every statement once, the current one kept across a re-sort.
    s.sortMode = 0;
    Resort_Summary(*model, s);
    ASSERT_GE(s.shown.size(), 2u);
    s.current = 1;
    Ins* current = s.shown[1];
    s.sortMode = 2;
    Resort_Summary(*model, s);
    EXPECT_EQ(s.shown[s.current], current);
    const SummaryFields fields = Summary_Fields(*model, s);
    EXPECT_EQ(fields.num, std::to_string(s.current + 1));
    EXPECT_EQ(fields.max, std::to_string(s.shown.size()));
    EXPECT_FALSE(fields.module.empty());
    // A filter that hides every statement: "1" of "0", and no explanation.
    s.filter.seqDO = s.filter.parDO = s.filter.block = true;
    Resort_Summary(*model, s);
    const SummaryFields none = Summary_Fields(*model, s);
    EXPECT_EQ(none.num, "1");
    EXPECT_EQ(none.max, "0");
    EXPECT_EQ(none.explanation, "");
}


// The summary of the statement whose DO statement stands on `line` of the
// user's file named `file`; empty when there is none.
std::string explanationAt(Model& model, const std::string& file, int line) {
    SummaryState s;
    Collect_Summary(model, s);
    for (Ins* ins : s.all)
        if (DynPrj_oriLine(model, DynIns_start(ins)) == line && DynPrj_fileName(model, DynIns_start(ins)).ends_with(file))
            return Summary_Explanation(model, ins);
    return {};
}

std::unique_ptr<Model> loadConverted(const test::SampleDatabase& converted) { return load(converted.command()); }

// The bundled example's time-step loop runs NSTEP times, which the analysis
// knows from the constant the main program passes: the summary does not ask
// for the count. A user who places the pragma all the same is told that it
// was read, the count it gave, and is asked for nothing more, there or in a
// loop around it.
TEST(SummaryTest, AFollowedCountIsNamedAndNotAskedAgain) {
    const zarn::test::TempDir dir;
    const fs::path example = fs::path(ZARN_SOURCE_DIR) / "examples/heat";
    for (const char* name : {"heat.f", "totals.f", "grid.inc"}) fs::copy_file(example / name, dir.file(name));
    const std::string sweep = zarn::test::readText((example / "sweep.f").string());
    int stepLine = 0;
    std::string placed;
    int number = 0;
    for (const std::string& text : zarn::test::linesOf(sweep)) {
        placed += text + "\n";
        if (text.find("DO 30 STEP = 1, NSTEP") != std::string::npos) {
            stepLine = number + 1;
            placed += "C$ZARN DO REPEATED(20000)\n";
        }
        ++number;
    }
    ASSERT_GT(stepLine, 0);
    const std::string asked = "C$ZARN DO REPEATED(n)";
    {
        auto model = load(sampleDatabase().command());
        ASSERT_NE(model, nullptr);
        const std::string before = explanationAt(*model, "sweep.f", stepLine);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(before.find(asked), std::string::npos) << before;
    }
    zarn::test::writeText(dir.file("sweep.f"), placed);
    auto model = loadConverted(test::convertProgram(dir.path(), {"heat.f", "sweep.f", "totals.f"}));
    ASSERT_NE(model, nullptr);
    const std::string after = explanationAt(*model, "sweep.f", stepLine);
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.find("from your pragma: REPEATED(20000), 20000 iterations"), std::string::npos) << after;
    EXPECT_EQ(after.find("depends on boundary values"), std::string::npos) << after;
    SummaryState s;
    Collect_Summary(*model, s);
    for (Ins* ins : s.all) {
        const std::string text = Summary_Explanation(*model, ins);
        EXPECT_EQ(text.find(asked), std::string::npos) << text;
        EXPECT_EQ(text.find("DO STEP = 1, NSTEP"), std::string::npos) << "named as guessed: " << text;
    }
}

// A relaxation whose time steps are a loop made with GO TO, around two
// sweeps of DO loops.
constexpr const char* kRelaxSource =
    "      PROGRAM RELAX\n"
    "      INTEGER N, I, J, ITER\n"
    "      PARAMETER (N = 200)\n"
    "      DOUBLE PRECISION A(N, N), B(N, N)\n"
    "      COMMON /F/ A, B\n"
    "      DO 5 J = 1, N\n"
    "         DO 4 I = 1, N\n"
    "            A(I, J) = 0.0D0\n"
    "            B(I, J) = DBLE(I + J)\n"
    "    4    CONTINUE\n"
    "    5 CONTINUE\n"
    "      ITER = 0\n"
    "   10 CONTINUE\n"
    "      ITER = ITER + 1\n"
    "      DO 30 J = 2, N - 1\n"
    "         DO 20 I = 2, N - 1\n"
    "            A(I, J) = 0.25D0 * (B(I-1, J) + B(I+1, J) + B(I, J-1)\n"
    "     &                + B(I, J+1))\n"
    "   20    CONTINUE\n"
    "   30 CONTINUE\n"
    "      DO 50 J = 2, N - 1\n"
    "         DO 40 I = 2, N - 1\n"
    "            B(I, J) = A(I, J)\n"
    "   40    CONTINUE\n"
    "   50 CONTINUE\n"
    "      IF (ITER .LT. 1000) GOTO 10\n"
    "      PRINT *, A(N/2, N/2)\n"
    "      END\n";

// Time spent in a loop made with GO TO: its count is one pass in every
// figure, which no DO pragma can change; the loops inside it state their
// counts (198) and are not asked for one.
TEST(SummaryTest, ALoopMadeWithGotoIsSaidAndStatedCountsAreNotAsked) {
    const zarn::test::TempDir dir;
    zarn::test::writeText(dir.file("relax.f"), kRelaxSource);
    auto model = loadConverted(test::convertProgram(dir.path(), {"relax.f"}));
    ASSERT_NE(model, nullptr);
    for (const int line : {15, 16, 21}) {
        const std::string text = explanationAt(*model, "relax.f", line);
        ASSERT_FALSE(text.empty()) << line;
        EXPECT_NE(text.find("This statement lies in a loop made with GO TO:\n  lines 13 to 26 of " + dir.file("relax.f")),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("No DO pragma can give how often such a loop runs"), std::string::npos) << text;
        EXPECT_EQ(text.find("When the loop runs more iterations"), std::string::npos) << text;
    }
    // Before the loop, nothing of it.
    const std::string first = explanationAt(*model, "relax.f", 6);
    EXPECT_EQ(first.find("GO TO"), std::string::npos) << first;
}

// What the summary says of a statement agrees with its figures: a user's
// PARDO over a loop too small to gain is parallel and slows the program,
// and says so (never "an overall expected performance increase of
// 100.00%", which two negative gains gave); a loop ZARN found concurrent
// but kept sequential reads "Loop is concurrent", not "parallel".
TEST(SummaryTest, TheSentencesAndTheHeaderAgreeWithTheFigures) {
    const zarn::test::TempDir dir;
    zarn::test::writeText(dir.file("slow.f"), "      PROGRAM SLOW\n"
                                              "      INTEGER N, I\n"
                                              "      PARAMETER (N = 4)\n"
                                              "      DOUBLE PRECISION A(N), B(N)\n"
                                              "      DO 10 I = 1, N\n"
                                              "C$ZARN PARDO\n"
                                              "         A(I) = DBLE(I)\n"
                                              "   10 CONTINUE\n"
                                              "      DO 20 I = 1, N\n"
                                              "         B(I) = A(I) + 1.0D0\n"
                                              "   20 CONTINUE\n"
                                              "      PRINT *, A(N), B(N)\n"
                                              "      END\n");
    // The installation's profile, with the cost of starting the job.
    auto model = loadConverted(test::convertProgram(dir.path(), {"slow.f"}, true));
    ASSERT_NE(model, nullptr);
    SummaryState s;
    Collect_Summary(*model, s);
    auto fieldsAt = [&](int line) {
        for (std::size_t i = 0; i < s.shown.size(); ++i)
            if (DynPrj_oriLine(*model, DynIns_start(s.shown[i])) == line) {
                s.current = i;
                return Summary_Fields(*model, s);
            }
        ADD_FAILURE() << "no statement at line " << line;
        return SummaryFields{};
    };
    const SummaryFields user = fieldsAt(5);
    ASSERT_TRUE(DynIns_isPar(s.shown[s.current]));
    ASSERT_LT(DynIns_gain(s.shown[s.current]), 0) << user.gain;
    EXPECT_EQ(user.type + " is " + user.seqpar, "Loop is parallel");
    EXPECT_NE(user.explanation.find("This statement has been parallelized by user pragma.\nUsing dataflow parallelization "
                                    "this loop is expected to be INEFFICIENT\nand to slow the program down: it adds "),
              std::string::npos)
        << user.explanation;
    EXPECT_NE(user.explanation.find("% to the program's time.\n"), std::string::npos) << user.explanation;
    EXPECT_EQ(user.explanation.find("increase"), std::string::npos) << user.explanation;
    const SummaryFields kept = fieldsAt(9);
    ASSERT_EQ(kept.explanation.rfind("This loop is concurrent, but has NOT been parallelized", 0), 0u) << kept.explanation;
    EXPECT_EQ(kept.type + " is " + kept.seqpar, "Loop is concurrent");

    // The sentence by the figures: a share of the program's gain ends its
    // sentence; a gain at or below zero slows the program, in the program's
    // time; a gain of a program that gains nothing as a whole is no share.
    const struct {
        double gain, programGain, programTime;
        const char* sentence;
    } cases[] = {
        {30, 60, 200, "and contribute to an overall expected performance increase of 50.00%.\n"},
        {-20, -20, 200, "and to slow the program down: it adds 10.00% to the program's time.\n"},
        {-20, 40, 200, "and to slow the program down: it adds 10.00% to the program's time.\n"},
        {0, 40, 200, "and to slow the program down: it adds 0.00% to the program's time.\n"},
        {10, -30, 200, "and to save 5.00% of the program's time, though the program as a whole\n"
                       "is not expected to run faster.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parallel_Gain_Sentence(c.gain, c.programGain, c.programTime), c.sentence) << c.gain << " " << c.programGain;
}

// The time of a loop made with GO TO is that of the routines it calls: their
// DO loops, which carry it, say that it counts one pass; a routine called
// only before the loop says nothing of it.
TEST(SummaryTest, TheLoopsARoutineCalledFromAGotoLoopSayItCountsOnePass) {
    const zarn::test::TempDir dir;
    const std::string declarations = "      INTEGER N, I, J\n"
                                     "      PARAMETER (N = 200)\n"
                                     "      DOUBLE PRECISION A(N, N), B(N, N)\n"
                                     "      COMMON /F/ A, B\n";
    zarn::test::writeText(dir.file("relax.f"), "      PROGRAM RELAX\n" + declarations +
                                                   "      INTEGER ITER\n"
                                                   "      CALL INIT\n"
                                                   "      ITER = 0\n"
                                                   "   10 CONTINUE\n"
                                                   "      ITER = ITER + 1\n"
                                                   "      CALL SWEEP\n"
                                                   "      IF (ITER .LT. 1000) GOTO 10\n"
                                                   "      PRINT *, A(N/2, N/2)\n"
                                                   "      END\n"
                                                   "      SUBROUTINE INIT\n" + declarations +
                                                   "      DO 5 J = 1, N\n"
                                                   "         DO 4 I = 1, N\n"
                                                   "            A(I, J) = 0.0D0\n"
                                                   "            B(I, J) = DBLE(I + J)\n"
                                                   "    4    CONTINUE\n"
                                                   "    5 CONTINUE\n"
                                                   "      END\n"
                                                   "      SUBROUTINE SWEEP\n" + declarations +
                                                   "      DO 30 J = 2, N - 1\n"
                                                   "         DO 20 I = 2, N - 1\n"
                                                   "            A(I, J) = 0.5D0 * (B(I-1, J) + B(I+1, J))\n"
                                                   "   20    CONTINUE\n"
                                                   "   30 CONTINUE\n"
                                                   "      END\n");
    auto model = loadConverted(test::convertProgram(dir.path(), {"relax.f"}));
    ASSERT_NE(model, nullptr);
    const std::string sweep = explanationAt(*model, "relax.f", 32);
    EXPECT_NE(sweep.find("This statement's routine is called from within a loop made with GO TO:\n  lines 9 to 12 of " +
                         dir.file("relax.f") + "\n"),
              std::string::npos)
        << sweep;
    EXPECT_NE(sweep.find("No DO pragma can give how often such a loop runs"), std::string::npos) << sweep;
    const std::string init = explanationAt(*model, "relax.f", 20);
    ASSERT_FALSE(init.empty());
    EXPECT_EQ(init.find("GO TO"), std::string::npos) << init;
}

// Every sentence of a summary starts a line of its own and the text ends its
// last line, so that what is appended (a GO TO loop's sentences) never runs
// on: a block's "...parallelized by ZARN" ran straight into the next one.
TEST(SummaryTest, EverySentenceStartsALineOfItsOwn) {
    const zarn::test::TempDir dir;
    zarn::test::writeText(dir.file("relax.f"), kRelaxSource);
    auto relax = loadConverted(test::convertProgram(dir.path(), {"relax.f"}));
    ASSERT_NE(relax, nullptr);
    auto sample = load(sampleDatabase().command());
    ASSERT_NE(sample, nullptr);
    static constexpr const char* openers[] = {
        "This statement has been", "This loop is", "This block has", "This statement lies", "ZARN was unable",
        "This statement's routine",
        "Using dataflow",          "If following",  "If these",        "If one of these",     "It may be possible",
        "A loop made with GO TO",  "No DO pragma",  "Written as a DO", "When the loop runs",  "When you know",
        "ZARN takes the count",    "ZARN guessed",  "A DO WHILE loop", "Your pragma makes",   "Try to resolve"};
    std::set<int> kinds;
    for (Model* model : {relax.get(), sample.get()}) {
        SummaryState s;
        Collect_Summary(*model, s);
        for (Ins* ins : s.all) {
            const std::string text = Summary_Explanation(*model, ins);
            if (text.empty()) continue;
            kinds.insert(DynIns_savedType(ins));
            EXPECT_EQ(text.back(), '\n') << text;
            for (const char* opener : openers)
                for (std::size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1))
                    EXPECT_TRUE(at == 0 || text[at - 1] == '\n') << opener << " runs on in:\n" << text;
        }
    }
    // Blocks, loops kept sequential and parallel loops were all read.
    for (const int kind : {InsType_notDo, InsType_seqDo, InsType_parDo}) EXPECT_TRUE(kinds.count(kind)) << kind;
}

// A user's PARDO over a Gauss-Seidel sweep: the loop is parallel as the user
// asked, and its summary and the build's end name the recurrence the
// analysis found, with the number of the warning the analysis printed, as
// the analysis' note of each finding records it (an equivalence's too).
TEST(SummaryTest, AUserParallelLoopShowsTheDependencesItOverrides) {
    const zarn::test::TempDir dir;
    zarn::test::writeText(dir.file("gs.f"),
                          "      PROGRAM GS\n"
                          "      INTEGER N, I, J, K\n"
                          "      PARAMETER (N = 300)\n"
                          "      DOUBLE PRECISION U(N, N), C, W(N), V(N)\n"
                          "      EQUIVALENCE (W, V)\n"
                          "      DO 2 J = 1, N\n"
                          "         DO 1 I = 1, N\n"
                          "            U(I, J) = 0.0D0\n"
                          "            IF (I .EQ. 1) U(I, J) = 1.0D0\n"
                          "    1    CONTINUE\n"
                          "    2 CONTINUE\n"
                          "      C = 0.0D0\n"
                          "      DO 30 K = 1, 100\n"
                          "         DO 20 J = 2, N - 1\n"
                          "C$ZARN PARDO\n"
                          "            C = C * 0.5D0 + U(2, J - 1)\n"
                          "            W(J) = V(J - 1) + C\n"
                          "            DO 10 I = 2, N - 1\n"
                          "               U(I, J) = 0.25D0 * (U(I-1, J) + U(I+1, J) + U(I, J-1)\n"
                          "     &                   + U(I, J+1)) + C * 0.0D0\n"
                          "   10       CONTINUE\n"
                          "   20    CONTINUE\n"
                          "   30 CONTINUE\n"
                          "      PRINT *, U(N/2, N/2), C\n"
                          "      END\n");
    const auto run = zarn::test::runProgram(std::string(ZARN_TREE_DIR) + "/zarn",
                                            {"-FS" + zarn::test::profileWithFreeNetwork(), "-full", "-savetmp", "-mdb", "gs.f"},
                                            dir.path(), {{"ZARN", std::string(ZARN_TREE_DIR)}, {"HOME", dir.path()}});
    const std::string said = run.out + run.err;
    auto model = load("database -m" + dir.file("db") + " -np8 -2sf -f &" + dir.file("db/project.prj"));
    ASSERT_NE(model, nullptr) << said;
    const std::string text = explanationAt(*model, "gs.f", 14);
    ASSERT_NE(text.find("This statement has been parallelized by user pragma."), std::string::npos) << text;
    // Each finding as the analysis words it, with the warning the run printed.
    for (const auto& [finding, warning] : {std::pair<std::string, std::string>{"Possible recursion in array 'u'", "3406"},
                                           {"Possibly recursive variable: 'c'", "3405"},
                                           {"Equivalence (w,v) prevents parallelization", "3418"}}) {
        EXPECT_NE(text.find("  " + finding + " (warning " + warning + ")\n"), std::string::npos) << text;
        EXPECT_NE(said.find(warning + " : **Warning** " + dir.file("gs.f") + " (15)"), std::string::npos) << said;
    }
    EXPECT_EQ(text.find('\x1f'), std::string::npos) << "no code mark shown";
    EXPECT_NE(text.find("the speed-up above means nothing"), std::string::npos) << text;
    const std::string end = User_Parallel_Warning(*model);
    EXPECT_NE(end.find("line 14 in file " + dir.file("gs.f") + ": DO j = 2, n-1\n"), std::string::npos) << end;
    EXPECT_NE(end.find("  Possibly recursive variable: 'c' (warning 3405)\n"), std::string::npos) << end;
    EXPECT_NE(end.find("  Possible recursion in array 'u' (warning 3406)"), std::string::npos) << end;
    // A loop ZARN made parallel on its own says nothing of the kind.
    EXPECT_EQ(User_Parallel_Dependences(*model, nullptr), "");
}

// A share that rounds to zero reads as zero, never "-0.00%".
TEST(FiguresTest, PercentTexts) {
    const std::pair<double, const char*> cases[] = {
        {12.345, "12.35%"}, {0.0, "0.00%"}, {-0.0001, "0.00%"}, {-0.004, "0.00%"}, {-0.006, "-0.01%"}, {100.0, "100.00%"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(Percent_Text(value), text) << value;
    EXPECT_EQ(Percent_Text(-1e-9, 7), "  0.00%");
    EXPECT_EQ(Speedup_Text(1.0, -1e-12), "1.00 (0.00%)");
}

}  // namespace
}  // namespace zarn::xgui
