// The profile browser and the options dialog, driven in-process under a
// private X server: what the user chooses reaches the project and, word for
// word as the driver sends it, the stages' command lines; what the checks
// refuse reaches neither.
#include "xgui/tests/support/x_harness.h"

#include <Xm/ArrowB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <fstream>

#include "profiles/funstd_writer.h"
#include "xgui/shell/standins.h"
#include "xgui/shell/xm_text.h"
#include "xgui/tests/support/driver_words.h"

namespace zarn::xgui::test {
namespace {

// XmTextFieldGetString hands back a newly allocated string that the caller owns, so the text is
// copied into result before XtFree releases it.
std::string fieldText(Widget field) {
    char* text = XmTextFieldGetString(field);
    std::string result = text;
    XtFree(text);
    return result;
}

// Replaces the whole content of the field rather than inserting at the cursor. The cast is there
// because Motif's prototype takes a plain char pointer.
void typeInto(Widget field, const std::string& text) {
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
}

// The words a stage is started with under the project's settings.
Words stageWords(Application& app, void (*builder)(const SwitchContext&, Switches&)) {
    SwitchContext context{app.project.settings, app.installDir};
    Switches syntax;
    // San_Switches runs first on the same context and its words are dropped, so the builder gets
    // the context as that call leaves it. Only the words in out are returned; syntaxWords is the
    // helper that keeps those of San_Switches itself.
    San_Switches(context, syntax);
    Switches out;
    builder(context, out);
    return out;
}

Words syntaxWords(Application& app) {
    SwitchContext context{app.project.settings, app.installDir};
    Switches out;
    San_Switches(context, out);
    return out;
}

// The run must appear as whole words, side by side and in the given order. For example {"-cont40",
// "-extend"} fails if another word stands between the two. To check words whose order does not
// matter, call it once for each.
bool holds(const Words& words, const std::vector<std::string>& run) {
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

// Drives the profile browser and the options dialog through the widgets stored in app_, so a test
// calls openApp before any helper. The accessors read app_ at each call because a dialog's widget
// pointer can change when it is first opened; the tests assert that it is not null after opening.
class OptionsTest : public XTest {
protected:
    Widget top() { return app_->topLevel; }
    Widget browser() { return app_->profileBrowser.dialog; }
    Widget options() { return app_->optionsDialog.dialog; }
    Widget optionsField(const std::string& path) { return widgetAt(options(), path); }

    // Selects the entry named `name` of the list as a click does.
    void selectEntry(const std::string& name) {
        // The position in level->children doubles as the position in the list widget, so the two
        // must stay in the same order. Motif counts list positions from 1, hence entry 0 is
        // selected as position 1. The final True makes XmListSelectPos run the selection
        // callbacks, which is how the browser learns of the choice.
        const ProfileNode* level = app_->profileBrowser.level;
        ASSERT_NE(level, nullptr);
        for (std::size_t i = 0; i < level->children.size(); ++i) {
            if (level->children[i].name != name) continue;
            XmListSelectPos(app_->profileBrowser.list, static_cast<int>(i) + 1, True);
            pump(app_->appContext);
            return;
        }
        // FAIL and ASSERT_NE leave only this helper, not the test that called it, so the caller
        // goes on with the selection unchanged.
        FAIL() << "no entry " << name;
    }
    // Selects first, since the position passed on comes from the browser's own index, which the
    // selection has just updated. The index counts from 0 and item_position from 1. The remaining
    // members of the callback structure are zero, so a callback that reads the event or the item
    // finds a null pointer.
    void doubleClick(const std::string& name) {
        selectEntry(name);
        XmListCallbackStruct call{};
        call.reason = XmCR_DEFAULT_ACTION;
        call.item_position = app_->profileBrowser.index + 1;
        XtCallCallbacks(app_->profileBrowser.list, XmNdefaultActionCallback, &call);
        pump(app_->appContext);
    }
    Widget okOf(Widget dialog) { return XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON); }
    Widget cancelOf(Widget dialog) { return XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON); }

    // A profile database of our own: a group with a profile to choose, one
    // shown but not offered, and a nested group.
    std::string writeDatabase() {
        // Builds one profile item. The kind defaults to an ordinary profile; "off" passes 3
        // instead, the kind that the browser lists but does not let the user choose.
        auto profile = [](const char* name, const char* text, std::uint8_t kind = kFunStdProfile) {
            FunStdItem item;
            item.name = name;
            item.comment = std::string("about ") + name;
            item.kind = kind;
            item.text = text;
            return item;
        };
        FunStdItem sub;
        sub.name = "sub";
        sub.comment = "a nested group";
        sub.children = {profile("deep", "$VERSION deep,1\n")};
        FunStdItem g;
        g.name = "G";
        g.comment = "our machines";
        // The order matters to BrowserEdges: "ok" comes first, so it is entry 0 when the browser
        // opens at G.
        g.children = {profile("ok", "$VERSION ok,2026\n"), profile("off", "$VERSION off\n", 3), sub};
        const FunStdImage image = FunStd_writeImage({g});
        const std::string path = dir_->file("fun.std");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test opens the path. Binary mode keeps the image's bytes unaltered.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.bytes.data()),
                                                    static_cast<std::streamsize>(image.bytes.size()));
        return path;
    }
};

// Walks the installed database from the project's profile up to the root, then down through three
// groups to "lam", and follows the choice into the settings, the main window's field and three
// stages' words.
TEST_F(OptionsTest, ChoosingAProfileSetsTheProjectItsToolsAndTheStagesCommandLines) {
    openApp();
    const std::string database = app_->installDir + "fun.std";
    EXPECT_EQ(fieldText(widgetAt(top(), "*projFun")), "Generic/f77,2026-12-14");
    Widget browse = widgetAt(top(), "*funBrowse");
    EXPECT_TRUE(XtIsSensitive(browse));
    activate(browse);
    ASSERT_NE(browser(), nullptr);
    EXPECT_TRUE(XtIsManaged(browser()));
    // It opens at the project's profile.
    EXPECT_EQ(app_->profileBrowser.level->name, "Generic");
    EXPECT_EQ(labelOf(widgetAt(browser(), "*currentPath")), database + "/Generic/f77");
    EXPECT_TRUE(XtIsSensitive(okOf(browser())));
    // The selected entry is a profile, which has no level below it, so only a group enables
    // "down".
    EXPECT_FALSE(XtIsSensitive(widgetAt(browser(), "down")));

    activate(widgetAt(browser(), "up"));
    // A null parent marks the root level, which is also why "up" is disabled there.
    EXPECT_EQ(app_->profileBrowser.level->parent, nullptr);
    EXPECT_EQ(app_->profileBrowser.index, 0) << "the group just left is selected";
    EXPECT_FALSE(XtIsSensitive(widgetAt(browser(), "up")));
    selectEntry("PII-400-Linux");
    EXPECT_EQ(labelOf(widgetAt(browser(), "*comment")), "[PII 400MHz Linux (RedHat 5.1)]");
    EXPECT_FALSE(XtIsSensitive(okOf(browser()))) << "a group is not chosen";
    // The descent uses the "down" button once and double clicks twice, so both ways of opening a
    // group are covered. "lam" is only selected, which leaves the choice itself to the OK button.
    activate(widgetAt(browser(), "down"));
    doubleClick("g77");
    doubleClick("mpi");
    selectEntry("lam");
    screenshot(XtParent(browser()), "profile-browser");
    activate(okOf(browser()));

    EXPECT_FALSE(XtIsManaged(browser()));
    const Settings& s = app_->project.settings;
    // The setting is the database's file path with the group and profile names appended, so one
    // string says both which file to open and where to look in it.
    EXPECT_EQ(s.stdProf, database + "/PII-400-Linux/g77/mpi/lam");
    EXPECT_TRUE(app_->project.modified);
    EXPECT_EQ(fieldText(widgetAt(top(), "*projFun")), "PII-400-Linux/g77/mpi/lam,2026-12-14");
    // The profile's tools come with it.
    EXPECT_EQ(s.fc, "mpif77");
    EXPECT_EQ(s.ld, "mpif77");
    EXPECT_EQ(s.ff, "-O2 -std=legacy -fallow-argument-mismatch");
    EXPECT_TRUE(holds(stageWords(*app_, Gen_Switches), {"-FS" + s.stdProf}));
    EXPECT_TRUE(holds(stageWords(*app_, Tan_Switches), {"-FS" + s.stdProf}));
    // Each option and its value are separate words, and the flags stay one word despite their
    // blanks.
    EXPECT_TRUE(holds(stageWords(*app_, Mak_Switches), {"-fc", "mpif77", "-ff", s.ff}));
    expectSameWordsAsTheDriver(s, app_->installDir, "profile chosen in the browser");
}

// The result of Set_Profile and the state of the browse button are separate matters. A group gives
// true and leaves browsing on, although a message appears; an unknown name gives false and turns
// browsing off; a plain profile file gives true but turns browsing off, as it has no tree.
TEST_F(OptionsTest, BrowserEdges) {
    openApp();
    const std::string database = writeDatabase();
    // A group: the prompt, and the reason the version cannot be read.
    answerDialogs({Press::Ok, Press::Ok, Press::Ok});
    EXPECT_TRUE(Set_Profile(*app_, database + "/G/sub"));
    EXPECT_EQ(fieldText(widgetAt(top(), "*projFun")), kSelectProfilePrompt);
    EXPECT_TRUE(XtIsSensitive(widgetAt(top(), "*funBrowse")));
    // A name that is not in the tree.
    EXPECT_FALSE(Set_Profile(*app_, database + "/X/ok"));
    EXPECT_FALSE(XtIsSensitive(widgetAt(top(), "*funBrowse")));
    // A plain profile file: its version, and nothing to browse.
    const std::string plain = dir_->write("my.prf", "$VERSION mine, measured\n");
    EXPECT_TRUE(Set_Profile(*app_, plain));
    EXPECT_EQ(fieldText(widgetAt(top(), "*projFun")), "mine, measured");
    EXPECT_FALSE(XtIsSensitive(widgetAt(top(), "*funBrowse")));
    // A database that cannot be opened at all.
    EXPECT_FALSE(Set_Profile(*app_, dir_->file("none/fun.std/G/ok")));
    // Three of the four paths raise a message, one for each Press::Ok queued above. The plain
    // profile raises none, so a count of four would mean that a good file was reported.
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[0].text, "E2730\nProfile error:\nCan't open requested profile");
    EXPECT_EQ(shown_[1].text, "E2730\nProfile error:\n Invalid database path \"" + database + "/X/ok\"\n");
    EXPECT_EQ(shown_[2].text, "E2730\nProfile error:\n** Funstd error **: Can't open file " +
                                  dir_->file("none/fun.std/G/ok") + "\n");

    // The browser opens at the group a path names, with its first entry.
    app_->project.settings.stdProf = database + "/G";
    // The path was assigned to the settings directly, without Set_Profile, so the browser has to
    // take its starting level from the settings and not from the text shown in the main window.
    activate(widgetAt(top(), "*funBrowse"));
    ASSERT_TRUE(XtIsManaged(browser()));
    EXPECT_EQ(app_->profileBrowser.level->name, "G");
    EXPECT_EQ(app_->profileBrowser.index, 0);
    // A profile shown but not offered: no OK, and a double click does nothing.
    doubleClick("off");
    EXPECT_TRUE(XtIsManaged(browser()));
    EXPECT_FALSE(XtIsSensitive(okOf(browser())));
    // "off" is neither a group to open nor a profile to choose, so both buttons are disabled.
    EXPECT_FALSE(XtIsSensitive(widgetAt(browser(), "down")));
    EXPECT_EQ(app_->project.settings.stdProf, database + "/G");
    // A double click on a group opens it; on a profile it chooses it, once.
    doubleClick("sub");
    EXPECT_EQ(app_->profileBrowser.level->name, "sub");
    doubleClick("deep");
    EXPECT_FALSE(XtIsManaged(browser()));
    EXPECT_EQ(app_->project.settings.stdProf, database + "/G/sub/deep");
    EXPECT_EQ(fieldText(widgetAt(top(), "*projFun")), "deep,1");
    // Calling Choose_Profile again after the browser has closed stands for a second callback from
    // the same double click. The marker value would be overwritten if the earlier selection still
    // counted.
    app_->project.settings.stdProf = "unchanged";
    Choose_Profile(*app_);
    EXPECT_EQ(app_->project.settings.stdProf, "unchanged") << "one choice per opening";
    // Close leaves the project's profile alone.
    app_->project.settings.stdProf = database + "/G/ok";
    activate(widgetAt(top(), "*funBrowse"));
    // Moves the selection away from the project's profile first, so that a Close which wrongly
    // stored the selection would show.
    selectEntry("off");
    activate(cancelOf(browser()));
    EXPECT_FALSE(XtIsManaged(browser()));
    EXPECT_EQ(app_->project.settings.stdProf, database + "/G/ok");
}

// Changes one or more options of each widget type, checks that they stay inside the dialog until
// OK, then looks for each in the settings or in the words of the stage that takes it.
TEST_F(OptionsTest, EachKindOfOptionReachesTheCommandLinesAsTheDriverSendsIt) {
    openApp();
    activate(widgetAt(top(), "*projectPullDown.options"));
    ASSERT_NE(options(), nullptr);
    ASSERT_TRUE(XtIsManaged(options()));
    screenshot(XtParent(options()), "options-general");
    // A copy, not a reference: it has to keep the old values for the comparison made just before
    // OK.
    const Settings before = app_->project.settings;

    // An integer field stepped by its arrows, and one typed.
    Widget np = optionsField("*misc.updownform1.numProc");
    EXPECT_EQ(fieldText(np), "8");
    // Each activation adds one, so the 8 shown becomes 10, found below as s.np and as -np10.
    activate(optionsField("*misc.updownform1.up"));
    activate(optionsField("*misc.updownform1.up"));
    typeInto(optionsField("*generate.updownform1.packetSize"), "16");
    // The blanks around the number are deliberate: they must be ignored, giving 40 and the word
    // -cont40.
    typeInto(optionsField("*syntax_parallel*number"), " 40 ");
    // Toggles.
    setToggle(optionsField("*syntax_parallel*extend"), true);
    setToggle(optionsField("*generate.ds"), false);
    setToggle(optionsField("*data.subrg"), true);
    // The frame's toggle goes on before the letter inside it, because the letters are insensitive
    // while it is off. The expected -tmsi holds the "s" that is on from the start and the "i"
    // added here.
    setToggle(optionsField("*generate.frame.tm"), true);
    setToggle(optionsField("*generate*tmi"), true);
    // Option menus: the scheduling model and what to parallelize.
    activate(optionsField("*modelPullDown.b2"));
    // Menu buttons are numbered from 0. The test expects b2 of modelPullDown to give oneSf the
    // value 2, and b0 of opPullDown to give op the value 0.
    activate(optionsField("*parPullDown.b2"));
    activate(optionsField("*opPullDown.b0"));
    // The scale.
    XmScaleCallbackStruct moved{};
    moved.reason = XmCR_VALUE_CHANGED;
    moved.value = 40;
    // XmScaleSetValue moves the slider without running the callbacks, so the callback is called by
    // hand with the same 40, as a drag by the user would do.
    XmScaleSetValue(app_->optionsDialog.percentage, 40);
    XtCallCallbacks(app_->optionsDialog.percentage, XmNvalueChangedCallback, &moved);
    // Text fields of the tools and the Makefile, on their pages.
    setToggle(widgetAt(options(), "*buttons.Makefile information"), true);
    // The tool pages are nested inside the Makefile page, so the outer page is chosen first and
    // the inner one after it.
    setToggle(optionsField("*tools_form*buttons.Fortran"), true);
    typeInto(optionsField("*fpath.flagsLabel.ff"), "-O3 -g");
    // Commas separate the definitions and blanks do not: the text becomes two -D options, with
    // "B=two words" kept as a single word.
    typeInto(optionsField("*defines"), "A=1,B=two words");
    setToggle(optionsField("*apath.ranlib"), false);
    screenshot(XtParent(options()), "options-makefile");
    EXPECT_EQ(app_->project.settings, before) << "nothing reaches the project before OK";
    activate(okOf(options()));

    EXPECT_FALSE(XtIsManaged(options()));
    const Settings& s = app_->project.settings;
    EXPECT_EQ(s.np, 10);
    EXPECT_EQ(s.ps, 16);
    EXPECT_EQ(s.nCont, 40);
    EXPECT_EQ(s.oneSf, 2);
    EXPECT_EQ(s.op, 0);
    EXPECT_EQ(s.Pp, 40);
    EXPECT_EQ(s.ff, "-O3 -g");
    EXPECT_TRUE(app_->project.modified);
    EXPECT_TRUE(holds(syntaxWords(*app_), {"-cont40", "-extend"}));
    EXPECT_TRUE(holds(stageWords(*app_, Dan_Switches), {"-subrg"}));
    // The op setting goes to more than one stage, so it is looked for here and again among the
    // Pan_Switches words.
    EXPECT_TRUE(holds(stageWords(*app_, Dan_Switches), {"-op0"}));
    EXPECT_TRUE(holds(stageWords(*app_, Pan_Switches), {"-loop", "-par", "-norw", "-op0", "-np10"}));
    EXPECT_TRUE(holds(stageWords(*app_, Tan_Switches), {"-fs", "-1sf", "-np10"}));
    EXPECT_TRUE(holds(stageWords(*app_, Gen_Switches), {"-tmsi"}));
    EXPECT_TRUE(holds(stageWords(*app_, Gen_Switches), {"-nods", "-ps16", "-ios65"}));
    // The whole number 40 from the scale is written as a floating-point value with six decimals.
    EXPECT_TRUE(holds(stageWords(*app_, Gen_Switches), {"-Pp40.000000", "-1sf", "-np10"}));
    EXPECT_TRUE(holds(stageWords(*app_, Mak_Switches), {"-ff", "-O3 -g"}));
    EXPECT_TRUE(holds(stageWords(*app_, Mak_Switches), {"-D", "A=1", "-D", "B=two words"}));
    EXPECT_FALSE(holds(stageWords(*app_, Mak_Switches), {"-ar:ranlib"}));
    expectSameWordsAsTheDriver(s, app_->installDir, "options dialog");

    // OK on an unchanged dialog still makes the next make run every stage.
    app_->project.modified = false;
    activate(widgetAt(top(), "*projectPullDown.options"));
    activate(okOf(options()));
    EXPECT_TRUE(app_->project.modified);
    EXPECT_EQ(app_->project.settings, s);
}

// OK takes all the fields or none. One refused field keeps back the valid edits too, and the
// dialog stays open with what was typed until the user mends it or cancels.
TEST_F(OptionsTest, RefusedValuesNeverReachTheProjectOrTheCommandLines) {
    openApp();
    const Settings before = app_->project.settings;
    const Words generatorBefore = stageWords(*app_, Gen_Switches);
    activate(widgetAt(top(), "*projectPullDown.options"));
    // The values sit just outside their ranges: 0 where 1 is the least, 1 where 2 is, and 101
    // where 100 is the most. "many" is no number at all and gets the same message as a maximal
    // count that is too small.
    typeInto(optionsField("*generate.updownform1.packetSize"), "0");
    typeInto(optionsField("*misc.updownform1.numProc"), "1");
    typeInto(optionsField("*misc.updownform11.numProc"), "many");
    typeInto(optionsField("*syntax_parallel*number"), "101");
    // A valid edit among the refused ones; it shows below that settings.vm is not changed on its
    // own.
    setToggle(optionsField("*generate.vm"), true);
    activate(okOf(options()));
    Widget errors = app_->optionsDialog.errorDialog;
    ASSERT_NE(errors, nullptr);
    EXPECT_TRUE(XtIsManaged(errors));
    // Reads the text anew at each call, since the same error dialog is used for each later
    // refusal. The XmString obtained from the widget is a copy that belongs to the caller, hence
    // the XmStringFree.
    auto message = [&] {
        XmString string = nullptr;
        XtVaGetValues(errors, XmNmessageString, &string, nullptr);
        std::string result = textOf(string);
        XmStringFree(string);
        return result;
    };
    EXPECT_EQ(message(),
                 "There are some errors in options:\n"
                 "Packet size must be greater than 0 Kb!\n"
                 "Number of processors must be greater than 1!\n"
                 "Maximal number of processors must be greater than 1!\n"
                 "Number of continuation lines must be from 0 to 100!\n");
    // There is nothing to decide in this box, so it offers no Cancel button.
    EXPECT_FALSE(XtIsManaged(cancelOf(errors)));
    screenshot(XtParent(errors), "options-incorrect");
    activate(okOf(errors));
    EXPECT_FALSE(XtIsManaged(errors));
    EXPECT_TRUE(XtIsManaged(options())) << "the dialog stays open to mend them";
    EXPECT_EQ(app_->project.settings.np, before.np);
    EXPECT_EQ(app_->project.settings.ps, before.ps);
    EXPECT_EQ(app_->project.settings.vm, before.vm);
    EXPECT_EQ(stageWords(*app_, Gen_Switches), generatorBefore);

    // Mended, and one more refused: only its line.
    typeInto(optionsField("*generate.updownform1.packetSize"), "4");
    typeInto(optionsField("*misc.updownform1.numProc"), "3");
    typeInto(optionsField("*misc.updownform11.numProc"), "64");
    activate(okOf(options()));
    // The continuation count still holds the 101 typed earlier. The other three now pass, and 3
    // processors do not exceed the maximum of 64, so no further line is added.
    EXPECT_EQ(message(), "There are some errors in options:\nNumber of continuation lines must be from 0 to 100!\n");
    activate(okOf(errors));

    // A count above the maximal count, each passing its own check: the
    // scheduler would refuse it after the analyses.
    typeInto(optionsField("*syntax_parallel*number"), "17");
    typeInto(optionsField("*misc.updownform1.numProc"), "999999");
    typeInto(optionsField("*misc.updownform11.numProc"), "1024");
    activate(okOf(options()));
    // 999999 and 1024 are both greater than 1, so only the comparison of the two fields can refuse
    // them.
    EXPECT_EQ(message(),
              "There are some errors in options:\n"
              "Number of processors must not be greater than the maximal number of processors!\n");
    activate(okOf(errors));
    EXPECT_EQ(app_->project.settings.np, before.np);

    // Cancel, then open again: the project's settings, not the abandoned edits.
    activate(cancelOf(options()));
    EXPECT_FALSE(XtIsManaged(options()));
    EXPECT_EQ(app_->project.settings, before);
    activate(widgetAt(top(), "*projectPullDown.options"));
    // The abandoned 999999 must be gone: opening the dialog again fills the fields from the
    // project's settings.
    EXPECT_EQ(fieldText(optionsField("*misc.updownform1.numProc")), "8");
    EXPECT_EQ(fieldText(optionsField("*syntax_parallel*number")), std::to_string(before.nCont));
    EXPECT_FALSE(XmToggleButtonGetState(optionsField("*generate.vm")));
    // OK on freshly filled fields checks the round trip: turning settings into text and back must
    // not alter any of them.
    activate(okOf(options()));
    EXPECT_EQ(app_->project.settings, before);

    // With the maximal count raised the same count is taken, and shown whole.
    activate(widgetAt(top(), "*projectPullDown.options"));
    typeInto(optionsField("*misc.updownform1.numProc"), "999999");
    typeInto(optionsField("*misc.updownform11.numProc"), "1000000");
    activate(okOf(options()));
    EXPECT_EQ(app_->project.settings.np, 999999);
    EXPECT_TRUE(holds(stageWords(*app_, Gen_Switches), {"-np999999", "-npm1000000"}));
    EXPECT_EQ(fieldText(widgetAt(top(), "*projPanel*opNumField")), "999999");
    short columns = 0;
    // XmNcolumns is a short resource, so the variable must be a short for Xt to fill it correctly.
    // Six columns are needed to show all the digits of 999999.
    XtVaGetValues(widgetAt(top(), "*projPanel*opNumField"), XmNcolumns, &columns, nullptr);
    EXPECT_GE(columns, 6);
}

TEST_F(OptionsTest, StepsAndTimingToggles) {
    openApp();
    activate(widgetAt(top(), "*projectPullDown.options"));
    Widget field = optionsField("*generate.updownform2.ioSize");
    Widget down = optionsField("*generate.updownform2.down1");
    Widget up = optionsField("*generate.updownform2.up1");
    struct Case {
        const char* shown;
        Widget arrow;
        int clicks;
        const char* after;
    };
    // A step that would go below 1 is refused whole, not cut short: from 3, two clicks down give
    // 1, but three would give 0 and so leave 3. Text that is not a number ends at 1 after one step
    // up.
    const Case cases[] = {
        {"3", down, 2, "1"}, {"3", down, 3, "3"}, {"1", down, 1, "1"}, {"3", up, 2, "5"}, {"x", up, 1, "1"},
    };
    for (const Case& c : cases) {
        typeInto(field, c.shown);
        XmArrowButtonCallbackStruct call{};
        call.reason = XmCR_ACTIVATE;
        // One callback carries the number of clicks, and the field moves by that many: 3 with two
        // clicks up becomes 5. The structure is filled by hand so that each case can set the
        // count.
        call.click_count = c.clicks;
        XtCallCallbacks(c.arrow, XmNactivateCallback, &call);
        pump(app_->appContext);
        EXPECT_EQ(fieldText(field), c.after) << c.shown << " and " << c.clicks << " clicks";
    }
    // The letters of -tm follow their frame's toggle; their values stay.
    Widget tm = optionsField("*generate.frame.tm");
    Widget tms = optionsField("*generate*tms");
    EXPECT_FALSE(XtIsSensitive(tms));
    setToggle(tm, true);
    EXPECT_TRUE(XtIsSensitive(tms));
    setToggle(tm, false);
    EXPECT_FALSE(XtIsSensitive(tms));
    // Turning the frame off only disables the letter. Its value in the dialog's edited settings
    // stays true, so turning the frame on again brings back the earlier choice.
    EXPECT_TRUE(app_->optionsDialog.edit.tms);
    activate(cancelOf(options()));
}

}  // namespace
}  // namespace zarn::xgui::test
