// The GUI's logic with no display: INI store, settings, catalogue, start-up,
// the project file's open and close rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/temp_dir.h"
#include "xgui/core/catalogue.h"
#include "xgui/core/project.h"
#include "core/ini_store.h"
#include "core/settings.h"
#include "xgui/core/startup.h"

namespace zarn::xgui {
namespace {

using zarn::test::TempDir;

// The input mixes well-formed lines with ones the parser cannot use, and the whole written file is
// compared, so a lost, moved or reformatted line fails the test.
TEST(IniStoreTest, KeepsCommentsStrayLinesAndOrderOnRoundTrip) {
    TempDir dir;
    const std::string input =
        "; written by hand\n"
        "stray before any section\n"
        "[Options]  ; the settings\n"
        "fc=gfortran;the compiler\n"
        " spaced = value\n"
        "no equals sign here\n"
        "[broken header\n"
        "\n"
        "[Projects]\n"
        "number=1\n";
    const std::string path = dir.write("a.ini", input);
    IniStore ini;
    // No separate load is needed: the first lookup reads the file into the store. The value ends
    // at the semicolon, so "gfortran;the compiler" yields "gfortran".
    EXPECT_EQ(ini.Get_Ini_String(path, "Options", "fc", "x"), "gfortran");
    // Blanks around "=" belong to the name and the value.
    EXPECT_EQ(ini.Get_Ini_String(path, "Options", " spaced ", "x"), " value");
    // Names are matched exactly, blanks included, so the unpadded name finds nothing and the
    // caller's default comes back.
    EXPECT_EQ(ini.Get_Ini_String(path, "Options", "spaced", "none"), "none");
    // Three kinds of change: an existing key, a new key in an existing section, and a key whose
    // section does not exist yet. They stay in memory until Write_Ini_File.
    ini.Set_Ini_String(path, "Options", "fc", "f77");
    ini.Set_Ini_String(path, "Projects", "Project0", "/p/a b.xzp");
    ini.Set_Ini_Int(path, "New", "n", -3);
    ASSERT_TRUE(ini.Write_Ini_File(path));
    // The blank line is dropped, the section comment comes back after a tab,
    // a key keeps its comment, new keys and sections go to the ends.
    EXPECT_EQ(dir.read("a.ini"),
              "; written by hand\n"
              "stray before any section\n"
              "[Options]\t; the settings\n"
              "fc=f77;the compiler\n"
              " spaced = value\n"
              "no equals sign here\n"
              "[broken header\n"
              "[Projects]\n"
              "number=1\n"
              "Project0=/p/a b.xzp\n"
              "[New]\n"
              "n=-3\n");
    // What the store wrote it reads back the same.
    IniStore again;
    // A second store holds nothing in memory yet, so this lookup has to parse what was written to
    // disk.
    EXPECT_EQ(again.Get_Ini_String(path, "Projects", "Project0", ""), "/p/a b.xzp");
    ASSERT_TRUE(again.Write_Ini_File(path));
    // Writing the reloaded file without changes must give the first store's text again, which
    // shows that the normalised form is stable after one pass.
    EXPECT_EQ(dir.read("a.ini"), ini.Load_Ini_File(path)->text());
}

TEST(IniStoreTest, LookupsDefaultsAndDuplicates) {
    TempDir dir;
    // 300 characters, to show that a long value is neither cut on reading nor on output.
    const std::string value300(300, 'v');
    const std::string path = dir.write("b.ini",
                                       "[S]\nk=1\nnum=  42xyz\nbad=abc\nhuge=99999999999\nlong=" + value300 +
                                           "\n[S]\nk=2\n");
    IniStore ini;
    // The later of two sections of one name wins lookups and takes changes; both are written.
    EXPECT_EQ(ini.Get_Ini_Int(path, "S", "k", 0), 2);
    EXPECT_EQ(ini.Get_Ini_Int(path, "S", "num", 0), 0) << "num is in the first S, which lookups do not see";
    ini.Set_Ini_String(path, "S", "k", "3");
    EXPECT_EQ(ini.Get_Ini_String(path, "S", "k", ""), "3");
    // text() gives the file as held in memory, with no write needed. Only the second k changed
    // from 2 to 3; the first section keeps k=1.
    EXPECT_EQ(ini.Load_Ini_File(path)->text(), "[S]\nk=1\nnum=  42xyz\nbad=abc\nhuge=99999999999\nlong=" +
                                                   value300 + "\n[S]\nk=3\n");

    // The same keys in a single section, where lookups do reach them. The default 7 differs from
    // each stored value, so a fallback can be told from a parsed result.
    const std::string first = dir.write("c.ini", "[S]\nnum=  42xyz\nbad=abc\nhuge=99999999999\nlong=" + value300 + "\n");
    // Leading blanks are skipped and parsing stops at the first non-digit: "  42xyz" gives 42,
    // while "abc" has no digits at all and gives the default.
    EXPECT_EQ(ini.Get_Ini_Int(first, "S", "num", 7), 42);
    EXPECT_EQ(ini.Get_Ini_Int(first, "S", "bad", 7), 7);
    EXPECT_EQ(ini.Get_Ini_Int(first, "S", "huge", 7), 7) << "a number past int's range is no number";
    EXPECT_EQ(ini.Get_Ini_String(first, "S", "long", ""), value300);
    EXPECT_EQ(ini.Get_Ini_Int(first, "S", "missing", 7), 7);
    EXPECT_EQ(ini.Get_Ini_String(dir.file("absent.ini"), "S", "k", "d"), "d");
    // The lookup just above asked for this same absent file; it returned the default and left no
    // empty entry behind.
    EXPECT_EQ(ini.Load_Ini_File(dir.file("absent.ini")), nullptr);

    // The path is the key, as given: the same file named twice is two entries.
    ini.Set_Ini_String(first, "S", "num", "1");
    EXPECT_EQ(ini.Get_Ini_Int(first, "S", "num", 0), 1);
    const std::string relativeDir = dir.path() + "/./c.ini";
    // The change to 1 was never written, so the other spelling of the path loads its own entry
    // from disk and still sees 42.
    EXPECT_EQ(ini.Get_Ini_Int(relativeDir, "S", "num", 0), 42);
    // Freeing drops the entry together with its unwritten change, so a caller that wants to keep
    // changes must write first.
    ini.Free_Ini_File(first);
    EXPECT_EQ(ini.Get_Ini_Int(first, "S", "num", 0), 42) << "a freed file is read again from disk";
}

TEST(IniStoreTest, NewFileAndUnwritablePath) {
    TempDir dir;
    IniStore ini;
    const std::string path = dir.file("new.ini");
    // Unlike a lookup, setting a key in a file that does not exist creates the entry, and the
    // section with it.
    ini.Set_Ini_String(path, "Options", "fc", "f77");
    ASSERT_TRUE(ini.Write_Ini_File(path));
    EXPECT_EQ(dir.read("new.ini"), "[Options]\nfc=f77\n");
    // The change itself is accepted in memory; the failure shows only in the result of the write,
    // which does not create missing directories.
    ini.Set_Ini_String(dir.file("no/such/dir.ini"), "A", "b", "c");
    EXPECT_FALSE(ini.Write_Ini_File(dir.file("no/such/dir.ini")));
    EXPECT_FALSE(ini.Write_Ini_File(""));
}

TEST(GuiHashTableTest, ElfHashAndEntries) {
    // Characters count as signed bytes.
    EXPECT_EQ(Hash_String("a"), 97u);
    // Each step multiplies the hash so far by 16 and adds the next character: 97 * 16 + 98 = 1650.
    EXPECT_EQ(Hash_String("ab"), 97u * 16 + 98);
    HashTab<int> table(7);
    table.Put_Hash_Entry("x", 1);
    // The second put replaces the value instead of stacking a second entry: one removal returns 2,
    // and the name is then gone.
    table.Put_Hash_Entry("x", 2);
    EXPECT_EQ(*table.Find_Hash_Entry("x"), 2);
    EXPECT_EQ(table.Remove_Hash_Entry("x"), 2);
    EXPECT_EQ(table.Find_Hash_Entry("x"), nullptr);
    EXPECT_EQ(table.Remove_Hash_Entry("x"), std::nullopt);
}

TEST(GuiSettingsTest, EmptyOptionsGiveTheBuiltInDefaultsAndRoundTrip) {
    TempDir dir;
    IniStore ini;
    const Settings builtIn;
    Settings read;
    // Starts from a value that is not the default, so the comparison passes only if reading
    // overwrites fields whose keys are missing.
    read.fc = "changed";
    readSettingsKeys(ini, dir.write("empty.ini", "[Options]\n"), read, builtIn);
    EXPECT_EQ(read, builtIn);

    // Changes fields of several kinds (text with blanks, flags, numbers), so that a field lost on
    // the way would come back as its built-in default and break the final comparison.
    Settings custom;
    custom.databaseDir = "/data/my project/tmp/";
    custom.ff = "-O2 -g";
    custom.libPath = "mylib.a";
    custom.useDava = true;
    custom.oneSf = 2;
    custom.Pp = 33;
    custom.call = false;
    const std::string path = dir.file("out.ini");
    Write_Settings(ini, path, custom);
    ASSERT_TRUE(ini.Write_Ini_File(path));
    const std::string text = dir.read("out.ini");
    // The 52 characters are 10 for the section line, 31 for the tempPath line and 11 for the start
    // of genPath. They pin the order of the first keys and show that databaseDir is stored under
    // the name tempPath.
    EXPECT_EQ(text.substr(0, 52), "[Options]\ntempPath=/data/my project/tmp/\ngenPath=./p");
    // The newlines on both sides make this match a whole line, not the tail of another key or the
    // start of a longer number.
    EXPECT_NE(text.find("\n1sf=2\n"), std::string::npos);
    EXPECT_NE(text.find("\nlibPath=mylib.a\n"), std::string::npos) << "libPath is written";

    // A fresh store, so the values come from the file and not from the entry still held by the
    // first one.
    IniStore fresh;
    Settings back;
    readSettingsKeys(fresh, path, back, builtIn);
    EXPECT_EQ(back, custom);
}

TEST(GuiSettingsTest, ToolsConfigFallsBackToTheDefaultsAndLdToCc) {
    TempDir dir;
    IniStore ini;
    Settings defaults;
    defaults.cc = "gcc-12";
    defaults.fc = "f77";
    Settings record;
    record.ff = "stale";
    readToolsKeys(ini, dir.write("tools.cfg", "[Options]\ncc=mpicc\nfc=mpif77\n"), record, defaults);
    EXPECT_EQ(record.cc, "mpicc");
    EXPECT_EQ(record.fc, "mpif77");
    // The fallback is cc from the defaults, gcc-12, and not the mpicc just read into the same
    // record.
    EXPECT_EQ(record.ld, "gcc-12") << "a missing ld takes the defaults' C compiler";
    EXPECT_EQ(record.ff, "") << "a missing key takes the default, not what was there";
    EXPECT_EQ(toolsConfigPath("/opt/zarn/", "Generic/f77"), "/opt/zarn/config/Generic/f77/tools.cfg");
}

TEST(GuiCatalogueTest, CodesTextsAndListing) {
    // The last two digits of a code are the message number: 14 gives F1714 and 23 gives I4723.
    EXPECT_EQ(messageCode(14), "F1714");
    EXPECT_EQ(messageCode(23), "I4723");
    EXPECT_EQ(messageCode(99), "E2700") << "numbers outside the catalogue are message 0";
    EXPECT_EQ(messageText(19, "file"), "W3719\nFirst select some file in list!");
    EXPECT_EQ(messageText(35, "a.f"), "E2735\nFile <a.f> is missing.");
    // The text argument fills the quoted command and the number after it fills the code; the
    // message's own code stands on a line before the text.
    EXPECT_EQ(messageText(29, "cp a b", -1), "W3729\nCommand failed:\n\"cp a b\" with code -1");
    const std::string listing = messageListing();
    // In the listing a colon and a blank separate code and text, where messageText puts a newline.
    EXPECT_EQ(listing.substr(0, listing.find('\n', 0) + 1), "I4723: Changes in options do not automatically change database loaded.\n");
    // Taking everything from F1702 to the end also proves that these entries come last and in
    // number order. The %s stays as it is, since a listing has no arguments to fill in.
    EXPECT_EQ(listing.substr(listing.rfind("F1702")),
              "F1702: Not enought memory even for small allocation!\n"
              "F1714: Cannot find default.xzarn file.\n"
              "F1715: Can't communicate with ZARN daemon.\n"
              "F1731: Installation problems:\n%s\n");
}

TEST(GuiStartupTest, CommandLineScan) {
    struct Case {
        std::vector<std::string> arguments;
        bool list;
        bool usage;
        std::optional<std::string> host;
        std::vector<std::string> toolkit;
    };
    // -MessageList settles the result at once, so the bare -h after it is no usage error. A host
    // given with -h is taken out of the toolkit's arguments, while the program name stays first. A
    // plain argument ends the scan too: in the last row -MessageList after p.xzp is passed on
    // unread.
    const Case cases[] = {
        {{"xzarn", "-MessageList", "-h"}, true, false, std::nullopt, {}},
        {{"xzarn", "-h"}, false, true, std::nullopt, {}},
        {{"xzarn", "-h", "far away", "p.xzp"}, false, false, "far away", {"xzarn", "p.xzp"}},
        // A toolkit option ends the scan; what follows stays for the toolkit.
        {{"xzarn", "-display", ":5", "-h", "x", "p.xzp"}, false, false, std::nullopt,
         {"xzarn", "-display", ":5", "-h", "x", "p.xzp"}},
        {{"bin/xzarn", "p.xzp", "-MessageList"}, false, false, std::nullopt, {"bin/xzarn", "p.xzp", "-MessageList"}},
    };
    for (const Case& c : cases) {
        const CommandLine line = scanCommandLine(c.arguments);
        EXPECT_EQ(line.listMessages, c.list) << c.arguments[1];
        EXPECT_EQ(line.usageError, c.usage) << c.arguments[1];
        EXPECT_EQ(line.host, c.host) << c.arguments[1];
        // The remaining arguments matter only when the scan asks for neither the listing nor the
        // usage message, so the first two rows leave them empty.
        if (!c.list && !c.usage) {
            EXPECT_EQ(line.toolkitArguments, c.toolkit) << c.arguments[1];
        }
    }
}

TEST(GuiStartupTest, InstallationDirectoryAndHistory) {
    // The directory always ends in one slash, whether or not the variable had it. Without the
    // variable, the directory part of the program name is used, and that is empty for a bare name.
    EXPECT_EQ(installationDirectory("/opt/zarn", "xzarn"), "/opt/zarn/");
    EXPECT_EQ(installationDirectory("/opt/zarn/", "xzarn"), "/opt/zarn/");
    EXPECT_EQ(installationDirectory(nullptr, "bin/xzarn"), "bin/");
    EXPECT_EQ(installationDirectory(nullptr, "xzarn"), "");

    History history;
    // The history keeps the four latest names, newest first, so adding "5" pushes out "1".
    for (const char* p : {"1", "2", "3", "4", "5"}) history.add(p);
    EXPECT_EQ(history.entries(), (std::vector<std::string>{"5", "4", "3", "2"}));
    // Adding a name already present moves it to the front without a duplicate, so nothing is
    // pushed out.
    history.add("3");
    EXPECT_EQ(history.entries(), (std::vector<std::string>{"3", "5", "4", "2"}));
}

// Opening, closing and removing a project decide by the file at its name:
// a missing one is neither opened nor written back, and the history knows a
// project by every name that reaches the same file.
TEST(GuiProjectFileTest, OpenCloseAndHistoryRules) {
    TempDir dir;
    const std::string model = dir.write("model.xzp", "[Project]\n");
    const std::string other = dir.write("other.xzp", "[Project]\n");
    const std::string alias = dir.file("alias.xzp");  // a hard link: another name, the same file
    const std::string link = dir.file("link.xzp");
    const std::string gone = dir.file("gone.xzp");
    const std::string dangling = dir.file("dangling.xzp");  // a link to a file removed since
    ASSERT_EQ(::link(model.c_str(), alias.c_str()), 0);
    ASSERT_EQ(symlink(model.c_str(), link.c_str()), 0);
    // A symbolic link may name a target that does not exist, so removed.xzp never has to be
    // created; a hard link needs an existing file.
    ASSERT_EQ(symlink(dir.file("removed.xzp").c_str(), dangling.c_str()), 0);

    struct Case {
        const char* what;
        std::string path;
        bool opens;
        bool writtenBack;
    };
    // Both checks follow links: a link counts as present only when its target is, so the dangling
    // one behaves like a removed file.
    for (const Case& c : {Case{"a project file", model, true, true},
                          Case{"a link to one", link, true, true},
                          Case{"a removed one", gone, false, false},
                          Case{"a link that leads nowhere", dangling, false, false}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(projectFileExists(c.path), c.opens);
        EXPECT_EQ(rewriteOnClose(c.path), c.writtenBack);
    }

    const std::vector<std::string> history{link, other, model, gone, alias};
    // Matches keep the order of the history, and the name asked for gets no special place. Asking
    // by the hard link finds the same three names.
    EXPECT_EQ(historyNamesOf(history, model), (std::vector<std::string>{link, model, alias}));
    EXPECT_EQ(historyNamesOf(history, alias), (std::vector<std::string>{link, model, alias}));
    // A missing file has no identity: only its own name matches.
    EXPECT_EQ(historyNamesOf(history, gone), (std::vector<std::string>{gone}));
    EXPECT_TRUE(historyNamesOf(history, dir.file("never.xzp")).empty());
    // The two files have equal contents, yet they are different projects: identity is that of the
    // file, not of its text.
    EXPECT_FALSE(sameProjectFile(model, other));
}

TEST(GuiStartupTest, DefaultsFileSearch) {
    // Separate directories for the three places searched. The files are added from the less
    // preferred place to the more preferred, so each step shows the new one taking over.
    TempDir cwd;
    TempDir program;
    TempDir zarn;
    const std::string start = cwd.path() + "/";
    const std::string programName = program.path() + "/xzarn";
    auto found = [&](const char* zarnVariable) {
        // A new store for each search, so that nothing loaded by an earlier one can affect the
        // result.
        IniStore ini;
        return resolveGuiDefaults(ini, start, programName, zarnVariable).path;
    };
    EXPECT_EQ(found(nullptr), std::nullopt);
    EXPECT_EQ(found(zarn.path().c_str()), zarn.path() + "/default.xzarn")
        << "the installation's file is taken even when it is missing";
    program.write("default.xzarn", "");
    EXPECT_EQ(found(nullptr), program.path() + "/default.xzarn");
    // The program's own default.xzarn still exists here, so this shows that the start directory is
    // preferred to it.
    cwd.write("default.xzarn", "");
    EXPECT_EQ(found(nullptr), start + "default.xzarn");
}

}  // namespace
}  // namespace zarn::xgui
