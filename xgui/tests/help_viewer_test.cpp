// The help files and the help viewer: the generator's checks and offsets,
// the readers on sound and damaged files, and the help window driven under
// X: every topic of the installed help opened and every link followed, the
// history, related topics, and damaged files giving messages.
#include "xgui/tests/support/x_harness.h"

#include "testing/child.h"
#include "testing/files.h"
#include "testing/run.h"

#include <Xm/List.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "xgui/help/help_file.h"
#include "xgui/help/help_source.h"
#include "xgui/help/help_viewer.h"
#include "xgui/help/hyper.h"
#include "xgui/shell/xm_text.h"

namespace zarn::xgui::test {
namespace {

namespace hf = helpfile;

const std::string kSource =
    "# a small help\n"
    "== Contents\n"
    "key: Start\n"
    "See {Options dialog|Last} and {Options}.\n"
    "see: Last; Options\n"
    "== Options\n"
    "All the {Options dialog|Last} of it.\n"
    "see: Last\n"
    "== Last\n"
    "key: Options dialog key\n"
    "The end.\n"
    "see: Options; Options\n";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// key -> offset, every line of an index.
std::map<std::string, long> indexEntries(const std::string& indexText) {
    std::map<std::string, long> entries;
    std::istringstream in(indexText);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tilde = line.rfind("~:");
        EXPECT_NE(tilde, std::string::npos) << line;
        if (tilde != std::string::npos) entries[line.substr(0, tilde)] = hf::parseOffset(line.substr(tilde + 2));
    }
    return entries;
}

TEST(HelpFiles, GeneratorResolvesLinksToOffsets) {
    const auto built = helpsource::buildHelp(kSource);
    ASSERT_TRUE(built.errors.empty()) << built.errors.front();
    EXPECT_EQ(built.helpText.rfind("~~Contents\n", 0), 0u);
    const auto entries = indexEntries(built.indexText);
    EXPECT_EQ(entries.at("Contents"), hf::kTopOffset);
    EXPECT_EQ(entries.at("Start"), hf::kTopOffset);
    EXPECT_EQ(entries.at("Options dialog key"), entries.at("Last"));
    // Every key's offset is the start of its topic's title.
    for (const auto& [key, offset] : entries) {
        EXPECT_TRUE(built.helpText.compare(static_cast<std::size_t>(offset), 8, "Contents") == 0 ||
                    built.helpText.compare(static_cast<std::size_t>(offset), 8, "Options\n") == 0 ||
                    built.helpText.compare(static_cast<std::size_t>(offset), 5, "Last\n") == 0)
            << key;
    }
    // The index is sorted by key, so a key that begins another comes first
    // and the first line that begins with it is its own.
    EXPECT_LT(built.indexText.find("Options~:"), built.indexText.find("Options dialog key~:"));
    zarn::test::TempDir dir;
    const std::string index = dir.write("x.ndx", built.indexText);
    EXPECT_EQ(hf::findIndexOffset(index, "Options"), entries.at("Options"));
    EXPECT_EQ(hf::findIndexOffset(index, "Options dialog key"), entries.at("Last"));
}

TEST(HelpFiles, GeneratorRefusesBrokenSources) {
    const struct {
        std::string source;
        std::string error;
    } cases[] = {
        {"== A\n{Nowhere}\n", "line 2: no topic titled \"Nowhere\""},
        {"== A\nsee: B\n", "line 2: no topic titled \"B\""},
        {"== A\n== A\n", "line 2: a second topic titled \"A\""},
        {"== A\nkey: B\n== B\n", "the key \"B\" is taken"},
        {"== A\nhome is ~/x\n", "line 2: a tilde has no place in a help text"},
        {"== A\nan {open\nlink}\n", "line 2: a { without its } on the same line"},
        {"== A\nstray }\n", "line 2: a } without its {"},
        {"== A\n{x|A} {x|B}\n== B\n", "two links shown as \"x\" lead to different topics"},
        {"== A{\n", "line 1: a title may not hold"},
        {"text first\n== A\n", "line 1: text before the first topic"},
        {"", "no topics"},
    };
    for (const auto& c : cases) {
        const auto built = helpsource::buildHelp(c.source);
        ASSERT_FALSE(built.errors.empty()) << c.source;
        EXPECT_NE(built.errors.front().find(c.error), std::string::npos) << c.source << " gave " << built.errors.front();
        EXPECT_TRUE(built.helpText.empty());
    }
}

TEST(HelpFiles, ReaderOnSoundAndDamagedFiles) {
    zarn::test::TempDir dir;
    const auto built = helpsource::buildHelp(kSource);
    const std::string help = dir.write("help.hlp", built.helpText);
    const auto entries = indexEntries(built.indexText);

    hf::Topic topic;
    ASSERT_EQ(hf::readTopic(help, hf::kTopOffset, topic), hf::ReadStatus::Ok);
    EXPECT_EQ(topic.title, "Contents");
    EXPECT_EQ(topic.text, "See \x01Options dialog\x02 and \x01Options\x02.\nSee also: Last, Options\n");
    ASSERT_EQ(topic.links.size(), 2u);
    EXPECT_EQ(topic.links[0].name, "Options dialog");
    EXPECT_EQ(topic.links[0].offset, entries.at("Last"));
    // Related topics sorted, each once, the later mention's offset winning.
    ASSERT_EQ(hf::readTopic(help, entries.at("Last"), topic), hf::ReadStatus::Ok);
    EXPECT_EQ(topic.related, (std::vector<std::pair<std::string, long>>{{"Options", entries.at("Options")}}));

    const std::string cutBody = dir.write("cut.hlp", "~~Title\nno end mark {link~:00000");
    ASSERT_EQ(hf::readTopic(cutBody, 2, topic), hf::ReadStatus::Ok);
    EXPECT_EQ(topic.text, "no end mark \x01link");
    EXPECT_TRUE(topic.links.empty());

    // Doubled braces are the text's own, as a pragma's fields show them,
    // beside a link.
    const auto braces = helpsource::buildHelp("== A\nIN = {{X, A(I)}} REDUC = {{(S, S=S+#)}} {A}\n");
    ASSERT_TRUE(braces.errors.empty()) << braces.errors.front();
    ASSERT_EQ(hf::readTopic(dir.write("braces.hlp", braces.helpText), hf::kTopOffset, topic), hf::ReadStatus::Ok);
    EXPECT_EQ(topic.text, "IN = {X, A(I)} REDUC = {(S, S=S+#)} \x01" "A\x02\n");
    EXPECT_EQ(topic.links.size(), 1u);

    const struct {
        std::string file;
        long offset;
        hf::ReadStatus status;
    } damaged[] = {
        {"~~Title without its newline", 2, hf::ReadStatus::Corrupted},
        {"~~T\nx~~", 8, hf::ReadStatus::OffsetOutOfRange},
        {"~~T\nx~~", 7, hf::ReadStatus::Corrupted},
        {"~~T\nx~~", -4, hf::ReadStatus::OffsetOutOfRange},
        {"", 2, hf::ReadStatus::OffsetOutOfRange},
    };
    for (const auto& d : damaged) {
        const std::string path = dir.write("damaged.hlp", d.file);
        EXPECT_EQ(hf::readTopic(path, d.offset, topic), d.status) << d.file << " at " << d.offset;
    }
    EXPECT_EQ(hf::readTopic(dir.path() + "/none.hlp", 2, topic), hf::ReadStatus::NoFile);

    const std::string index = dir.write("x.ndx", "Graph panel~:0000000100\nGraph~:0000000007\nBad line\nodd~x\n");
    EXPECT_EQ(hf::findIndexOffset(index, "Graph panel"), 100);
    EXPECT_EQ(hf::findIndexOffset(index, "Graph"), 100);  // the first line that begins with the key
    EXPECT_EQ(hf::findIndexOffset(index, "Bad"), std::nullopt);
    EXPECT_EQ(hf::findIndexOffset(index, "odd"), std::nullopt);
    EXPECT_EQ(hf::findIndexOffset(index, "Missing"), std::nullopt);
    EXPECT_EQ(hf::findIndexOffset(dir.path() + "/none.ndx", "Graph"), std::nullopt);

    for (const auto& [field, value] : std::vector<std::pair<std::string, long>>{
             {"0000012345", 12345}, {"     12345", 12345}, {"12x", 12}, {"junk", 0}, {"-3", -3},
             {"99999999999999999999", LONG_MAX}})
        EXPECT_EQ(hf::parseOffset(field), value) << field;
}

// ---- the help window ------------------------------------------------------------

class HelpViewerTest : public XTest {
protected:
    HelpViewerState& viewer() { return app_->helpViewer; }
    std::string titleShown() { return labelOf(viewer().title); }
    // Is the shell's window on the screen?
    static bool mapped(Widget shell) {
        XWindowAttributes attributes{};
        return XtIsRealized(shell) && XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) != 0 &&
               attributes.map_state != IsUnmapped;
    }
    std::vector<std::string> relatedShown() {
        std::vector<std::string> names;
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(viewer().list, XmNitems, &items, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) names.push_back(textOf(items[i]));
        return names;
    }
    // Clicks the first link run shown as text.
    bool clickLink(const std::string& text) {
        for (const auto& segment : Hyper_Segments(viewer().text))
            if (segment.kind == HyperSegmentKind::Link && segment.text == text) {
                const int x = segment.x + segment.width / 2;
                const int y = segment.y + segment.height / 2 + 2;
                dispatchButton(viewer().text, 1, x, y, true);
                dispatchButton(viewer().text, 1, x, y, false);
                return true;
            }
        return false;
    }
    void chooseRelated(int position) {
        XmListCallbackStruct call{};
        call.reason = XmCR_DEFAULT_ACTION;
        call.item_position = position;
        XtCallCallbacks(viewer().list, XmNdefaultActionCallback, &call);
        pump(app_->appContext);
    }
    // Installs small help files of the test's own as the installation's.
    void installOwnHelp(const std::string& source) {
        const auto built = helpsource::buildHelp(source);
        ASSERT_TRUE(built.errors.empty());
        app_->installDir = dir_->path() + "/";
        dir_->write("xzarn.hlp", built.helpText);
        dir_->write("xzarn.ndx", built.indexText);
    }
};

// The keys that the windows of xzarn pass to the help viewer.
const char* const kWindowKeys[] = {
    "Project file list", "ZARN Options dialog", "ZARN Help Contents", "ZARN Index", "LOG Window",
    "ZARN Text Editor", "ZARN Show sources", "PROGRAM: modules list", "PROGRAM: statements list",
    "PROGRAM: called modules list", "ZARN: Summary on project", "MODULE: LPF list", "MODULE: Called modules",
    "MODULE: Statements list", "ZARN Module browser", "STATEMENT: Called modules", "STATEMENT: LPF list",
    "STATEMENT: Substatements list", "ZARN Statement browser", "LPF: Statements list", "ZARN Level browser",
    "Graph Window", "Graph panel",
};

TEST_F(HelpViewerTest, EveryTopicOpensAndEveryLinkLeadsToATopic) {
    openApp();
    const auto entries = indexEntries(readAll(app_->installDir + "xzarn.ndx"));
    // The titles of all topics: the keys that lead to a topic of that title.
    std::map<long, std::string> titleAt;
    for (const auto& [key, offset] : entries) {
        hf::Topic topic;
        ASSERT_EQ(hf::readTopic(app_->installDir + "xzarn.hlp", offset, topic), hf::ReadStatus::Ok) << key;
        titleAt[offset] = topic.title;
    }
    for (const char* key : kWindowKeys) EXPECT_TRUE(entries.count(key)) << "no topic for " << key;

    // The Help menu's contents item opens the top topic.
    activate(widgetAt(app_->topLevel, "*helpPullDown.contents"));
    ASSERT_NE(viewer().shell, nullptr);
    EXPECT_EQ(titleShown(), "ZARN Help Contents");
    std::set<std::string> linked;
    for (const auto& [offset, title] : titleAt) {
        Help_Callback(*app_, title);
        ASSERT_EQ(titleShown(), title);
        const auto runs = Hyper_Segments(viewer().text);
        for (const auto& run : runs) {
            if (run.kind != HyperSegmentKind::Link) continue;
            ASSERT_TRUE(clickLink(run.text));
            // A topic of the help, not some place inside one.
            bool isTopic = false;
            for (const auto& [o, t] : titleAt) isTopic = isTopic || t == titleShown();
            EXPECT_TRUE(isTopic) << "the link " << run.text << " in " << title << " leads to " << titleShown();
            linked.insert(titleShown());
            activate(viewer().previous);
            ASSERT_EQ(titleShown(), title) << "Previous after " << run.text;
        }
        for (std::size_t i = 1; i <= relatedShown().size(); ++i) {
            const std::string name = relatedShown()[i - 1];
            chooseRelated(static_cast<int>(i));
            EXPECT_EQ(titleShown(), name) << "related topic of " << title;
            activate(viewer().previous);
        }
    }
    // Every topic but the contents is reached from some other topic.
    for (const auto& [offset, title] : titleAt) {
        if (offset != hf::kTopOffset) {
            EXPECT_TRUE(linked.count(title)) << title << " has no link to it";
        }
    }
    Help_Callback(*app_, "Reading a schedule");
    screenshot(viewer().shell, "help-viewer");
}

// The installed help tells a new user what this program needs and writes:
// the daemon to start first, and the name of the schedule report.
TEST_F(HelpViewerTest, TheTextsNameTheDaemonAndTheReportsAsWritten) {
    openApp();
    const std::string help = app_->installDir + "xzarn.hlp";
    std::map<std::string, std::string> textOf;
    for (const auto& [key, offset] : indexEntries(readAll(app_->installDir + "xzarn.ndx"))) {
        hf::Topic topic;
        ASSERT_EQ(hf::readTopic(help, offset, topic), hf::ReadStatus::Ok) << key;
        textOf[topic.title] = topic.text;
    }
    EXPECT_NE(textOf["Making a project"].find("start zarnd"), std::string::npos) << textOf["Making a project"];
    const std::string schedule = textOf["Reading a schedule"];
    EXPECT_NE(schedule.find("heat.f.SCH\nfor heat.f"), std::string::npos) << schedule;
    EXPECT_NE(schedule.find("heat.f.PRG.SCH"), std::string::npos) << schedule;
    for (const auto& [title, text] : textOf) EXPECT_EQ(text.find("project.SCH"), std::string::npos) << title;
    // A table's row says what its head is in the column its next lines go
    // on in, as the window shows it (the braces the help source doubles
    // count once), unless the head itself reaches that column.
    for (const auto& [title, text] : textOf) {
        const std::vector<std::string> lines = zarn::test::linesOf(text);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string& row = lines[i];
            const std::string& next = lines[i + 1];
            if (row.size() < 3 || row.compare(0, 2, "  ") != 0 || row[2] == ' ') continue;
            const std::size_t indent = next.find_first_not_of(' ');
            const std::size_t gap = row.find("  ", 2);
            // A head too long for the column runs on, its text after it.
            if (indent == std::string::npos || indent <= 2 || gap == std::string::npos || gap + 2 > indent) continue;
            EXPECT_EQ(row.find_first_not_of(' ', gap), indent) << title << ":\n" << row << "\n" << next;
        }
    }

    // The pragma page's example, pasted as the window shows it into a
    // program that has the names it uses: gfortran compiles it, and the
    // driver takes it whole, the loop becoming the user's parallel loop.
    const std::string pragmas = textOf["Pragma comments"];
    Help_Callback(*app_, "Pragma comments");
    screenshot(viewer().shell, "help-pragma-comments");
    const std::size_t from = pragmas.find("      DO 20 I = 1, N\n");
    const std::size_t to = pragmas.find("   20 CONTINUE\n", from);
    ASSERT_NE(from, std::string::npos) << pragmas;
    ASSERT_NE(to, std::string::npos) << pragmas;
    const std::string example = pragmas.substr(from, to + std::string("   20 CONTINUE\n").size() - from);
    ASSERT_NE(example.find("\nC$ZARN PARDO "), std::string::npos) << example;
    const std::string program = "      PROGRAM RED\n      INTEGER N, I, K\n      PARAMETER (N = 200000)\n"
                                "      DOUBLE PRECISION A(N), Y(N), S, X\n      COMMON /GRID/ X\n      X = 2.0D0\n"
                                "      DO 10 I = 1, N\n         A(I) = DBLE(MOD(I, 17))\n   10 CONTINUE\n"
                                "      S = 0.0D0\n      K = 0\n" +
                                example + "      PRINT *, S, K, Y(N)\n      END\n";
    dir_->write("red.f", program);
    const std::string gfortran = zarn::test::findProgram("gfortran");
    ASSERT_FALSE(gfortran.empty()) << "gfortran is not installed";
    const auto compiled = zarn::test::runProgram(gfortran, {"-c", "-o", "red.o", "red.f"}, dir_->path(), {});
    EXPECT_EQ(compiled.status, 0) << program << compiled.out << compiled.err;
    const auto run = zarn::test::runProgram(app_->installDir + "zarn", {"-np8", "-ls", "red.f"}, dir_->path(),
                                            {{"ZARN", app_->installDir}, {"HOME", dir_->path()}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("ragma"), std::string::npos) << run.err;
    const std::string report = readAll(dir_->file("ZARN/project.prj.SCH"));
    EXPECT_NE(report.find("project  has  user  pragma: yes"), std::string::npos) << report;
    EXPECT_NE(report.find(" userParDo "), std::string::npos) << program << report;
}

// The window manager's Close hides the help window as Done does; the next
// topic brings it back with its history.
TEST_F(HelpViewerTest, TheWindowManagersCloseHidesTheWindow) {
    openApp();
    Help_Callback(*app_, "Pragma comments");
    ASSERT_NE(viewer().shell, nullptr);
    ASSERT_TRUE(runUntil(app_->appContext, [&] { return mapped(viewer().shell); }, 10));
    sendCloseRequest(viewer().shell);
    EXPECT_TRUE(runUntil(app_->appContext, [&] { return !mapped(viewer().shell); }, 10)) << "Close left it up";
    Help_Callback(*app_, "Reading a schedule");
    EXPECT_TRUE(runUntil(app_->appContext, [&] { return mapped(viewer().shell); }, 10));
    EXPECT_EQ(titleShown(), "Reading a schedule");
    activate(viewer().previous);
    EXPECT_EQ(titleShown(), "Pragma comments") << "the history survives the Close";
}

TEST_F(HelpViewerTest, HistoryTopAndPrevious) {
    openApp();
    installOwnHelp(kSource);
    // A key opens the window at the top, then the topic: Previous leads to the top.
    Help_Callback(*app_, "Options");
    EXPECT_EQ(titleShown(), "Options");
    EXPECT_TRUE(XtIsSensitive(viewer().top));
    EXPECT_TRUE(XtIsSensitive(viewer().previous));
    activate(viewer().previous);
    EXPECT_EQ(titleShown(), "Contents");
    EXPECT_FALSE(XtIsSensitive(viewer().previous));
    EXPECT_FALSE(XtIsSensitive(viewer().top));

    // Eleven topics in a row keep the ten before the current one.
    for (int i = 0; i < 11; ++i) Help_Callback(*app_, i % 2 == 0 ? "Last" : "Options");
    int back = 0;
    while (XtIsSensitive(viewer().previous)) {
        activate(viewer().previous);
        ++back;
    }
    EXPECT_EQ(back, 10);

    // A link is found by its own text first, not by a longer name it begins.
    Help_Callback(*app_, "Contents");
    ASSERT_TRUE(clickLink("Options"));
    EXPECT_EQ(titleShown(), "Options");
    activate(viewer().top);
    ASSERT_TRUE(clickLink("Options dialog"));
    EXPECT_EQ(titleShown(), "Last");
    activate(viewer().top);
    EXPECT_EQ(relatedShown(), (std::vector<std::string>{"Last", "Options"}));
    chooseRelated(1);
    EXPECT_EQ(titleShown(), "Last");
    EXPECT_EQ(relatedShown(), (std::vector<std::string>{"Options"}));

    // An unknown key keeps the topic shown; Done hides, the history stays.
    Help_Callback(*app_, "No such key");
    EXPECT_EQ(titleShown(), "Last");
    activate(viewer().done);
    XWindowAttributes attributes{};
    XGetWindowAttributes(XtDisplay(viewer().shell), XtWindow(viewer().shell), &attributes);
    EXPECT_NE(attributes.map_state, IsViewable);
    Help_Callback(*app_, "");
    activate(viewer().previous);
    EXPECT_EQ(titleShown(), "Contents");

    // Without a window manager the options dialog's drop makes it anew.
    Drop_Help_Window(*app_);
    EXPECT_EQ(viewer().shell, nullptr);
    Help_Callback(*app_, "Last");
    EXPECT_EQ(titleShown(), "Last");
}

TEST_F(HelpViewerTest, DamagedFilesGiveMessages) {
    openApp();
    app_->installDir = dir_->path() + "/";
    // No help file: the window says so.
    Help_Callback(*app_, "Anything");
    ASSERT_NE(viewer().shell, nullptr);
    EXPECT_EQ(titleShown(), "Help File Not Found!");
    EXPECT_FALSE(XtIsSensitive(viewer().top));
    EXPECT_FALSE(XtIsSensitive(viewer().previous));

    installOwnHelp(kSource);
    Help_Callback(*app_, "Options");
    ASSERT_EQ(titleShown(), "Options");
    const struct {
        std::string help;
        std::string index;
        std::string key;
        int message;  // 0: none
    } cases[] = {
        // An index offset past the end of the help file.
        {"~~Contents\ntext~~", "Far~:0000099999\n", "Far", 12},
        // A help file cut inside a title.
        {"~~Contents\ntext~~Cut", "Cut~:0000000018\n", "Cut", 13},
        // An index line without its offset: the topic shown stays.
        {"~~Contents\ntext~~", "Broken line\n", "Broken", 0},
        // Binary garbage in both.
        {std::string("\0\xff~~~@~:{{\n\x01", 12), std::string("\xff\xfe~:zz\n", 7), "\xff", 0},
    };
    for (const auto& c : cases) {
        dir_->write("xzarn.hlp", c.help);
        dir_->write("xzarn.ndx", c.index);
        if (c.message != 0) answerDialogs({Press::Ok});
        const std::size_t before = shown_.size();
        Help_Callback(*app_, c.key);
        if (c.message != 0) {
            ASSERT_EQ(shown_.size(), before + 1) << c.key;
            EXPECT_EQ(shown_.back().text.find(c.message == 12 ? "Help Topic Offset Out Of Range"
                                                               : "Corrupted Help File") != std::string::npos,
                      true)
                << shown_.back().text;
        } else {
            EXPECT_EQ(shown_.size(), before) << c.key;
        }
    }
    // Previous with no topic before: the message, not a crash.
    dir_->write("xzarn.hlp", "~~Contents\ntext~~");
    Drop_Help_Window(*app_);
    Help_Callback(*app_, "");
    answerDialogs({Press::Ok});
    activate(viewer().previous);
    EXPECT_EQ(shown_.size(), 3u);
}

}  // namespace
}  // namespace zarn::xgui::test
