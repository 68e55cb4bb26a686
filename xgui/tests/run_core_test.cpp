// The parts of the work area and the pipeline with no X in them: the
// progress protocol, file statistics and the project's work directories.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "driver/directories.h"
#include "core/directory_claim.h"
#include "driver/messages.h"
#include "core/pipeline_files.h"
#include "core/resume.h"
#include "core/runtime_copy.h"
#include "zivid/directory_mark.h"
#include "testing/child.h"
#include "testing/files.h"
#include "testing/planted.h"
#include "testing/temp_dir.h"
#include "zivid/nfile_os.h"
#include "xgui/run/progress.h"
#include "xgui/run/work_files.h"
#include "zivid/nfile_os.h"

namespace zarn::xgui {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> feedAll(ProgressReader& reader, const std::vector<std::string>& chunks,
                                 std::vector<std::string>* overflow = nullptr) {
    std::vector<std::string> tokens;
    for (const std::string& chunk : chunks)
        reader.feed(
            chunk, [&](std::string_view t) { tokens.emplace_back(t); },
            [&](std::string_view t) {
                if (overflow != nullptr) overflow->emplace_back(t);
            });
    return tokens;
}

TEST(ProgressReaderTest, TokensSurviveAnyCutOfTheStream) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> tokens;
        std::string carry;
    };
    const Case cases[] = {
        {"a token and half of the next", {"ACT Parsing$MOD ma", "in$"}, {"ACT Parsing", "MOD main"}, ""},
        {"dollars only, then a token", {"$$$", "LIN 12$"}, {"LIN 12"}, ""},
        {"text before the first token joins it", {"hello\nACT x$"}, {"hello\nACT x"}, ""},
        {"the rest waits", {"PAS 1$FIL a.f"}, {"PAS 1"}, "FIL a.f"},
        {"one byte at a time", {"A", "C", "T", " ", "y", "$"}, {"ACT y"}, ""},
    };
    for (const Case& c : cases) {
        ProgressReader reader;
        EXPECT_EQ(feedAll(reader, c.chunks), c.tokens) << c.what;
        EXPECT_EQ(reader.carry(), c.carry) << c.what;
    }
}

TEST(ProgressReaderTest, TextWithoutDollarsIsBoundedAndGoesToTheLog) {
    ProgressReader reader;
    std::vector<std::string> overflow;
    const std::string block(1024, 'x');
    EXPECT_TRUE(feedAll(reader, {block, block}, &overflow).empty());
    ASSERT_EQ(overflow.size(), 1u);
    EXPECT_EQ(overflow[0], block + block);
    // The token after the overflow is read whole.
    EXPECT_EQ(feedAll(reader, {"ACT z$"}), std::vector<std::string>{"ACT z"});
}

TEST(ProgressReaderTest, TokensRouteToTheirFields) {
    struct Case {
        std::string token;
        bool toLog;
        ProgressField field;
        std::string text;
    };
    const Case cases[] = {
        {"ACT", false, ProgressField::Action, ""},
        {"ACT ", false, ProgressField::Action, ""},
        {"ACT Parsing", false, ProgressField::Action, "Parsing"},
        {"ACT:Parsing", false, ProgressField::Action, "Parsing"},
        {"FIL " + std::string(19, 'f'), false, ProgressField::File, std::string(19, 'f')},
        {"FIL abcdefgh/0123456789ab", false, ProgressField::File, "...0123456789ab"},
        {"MOD main", false, ProgressField::Module, "main"},
        {"LIN 120", false, ProgressField::Line, "120"},
        {"PAS 2", false, ProgressField::Pass, "2"},
        {"*** error 12 in a.f", true, ProgressField::Action, "*** error 12 in a.f"},
        {"AC", true, ProgressField::Action, "AC"},
    };
    for (const Case& c : cases) {
        const ProgressRoute route = Route_Progress_Token(c.token);
        EXPECT_EQ(route.toLog, c.toLog) << c.token;
        if (!c.toLog) {
            EXPECT_EQ(route.field, c.field) << c.token;
        }
        EXPECT_EQ(route.text, c.text) << c.token;
    }
}

// What a failed stage's dialog quotes of its error stream: the coded error
// lines, and a system's reason only in its own form right before one.
TEST(StageErrorLinesTest, AReasonComesAlongOnlyRightBeforeACodedLine) {
    const std::string fatal = "1003 : **Fatal** /d/0.src Unable to write database file.";
    const struct {
        std::string stream;
        std::string quoted;
    } cases[] = {
        {"/d/0.src: No space left on device\n" + fatal + "\n", "/d/0.src: No space left on device\n" + fatal},
        {"/d/0.src: File too large\n1003 : **Fatal**: Unable to write database file.\n",
         "/d/0.src: File too large\n1003 : **Fatal**: Unable to write database file."},
        // Not right before the coded line, or not of the form: the log keeps it.
        {"/d/0.src: No space left on device\nwriting\n" + fatal + "\n", fatal},
        {"Pass 2: modules\n" + fatal + "\n", fatal},
        {"2201 : **Warning** /d/a.f (3): Unused variable X.\n" + fatal + "\n", fatal},
        {"2267 : **Error** /d/a.f (23): Unbalanced parentheses.\n" + fatal,
         "2267 : **Error** /d/a.f (23): Unbalanced parentheses.\n" + fatal},
        {"/d/0.src: File too large\n", ""},
    };
    for (const auto& one : cases) EXPECT_EQ(Stage_Error_Lines(one.stream), one.quoted) << one.stream;
}

TEST(StageErrorLinesTest, ALongPathIsFoldedAfterASlash) {
    const std::string path = "/" + std::string(50, 'a') + "/" + std::string(50, 'b') + "/0.src";
    const std::string quoted = Stage_Error_Lines(path + ": File too large\n1003 : **Fatal** " + path + " Unable to write.\n");
    EXPECT_EQ(quoted, "/" + std::string(50, 'a') + "/\n" + std::string(50, 'b') + "/0.src: File too large\n" +
                          "1003 : **Fatal**\n/" + std::string(50, 'a') + "/\n" + std::string(50, 'b') +
                          "/0.src Unable to write.");
    // A name longer than a line, with neither a slash nor a blank in it, is
    // cut where the line ends: its reason stays on the screen.
    EXPECT_EQ(Fold_Sentence(std::string(90, 'x'), 80), std::string(80, 'x') + "\n" + std::string(10, 'x'));
    const std::string name = std::string(212, 'd');
    EXPECT_EQ(Fold_Sentence("/h/" + name + "/0.src: File too large", 80),
              "/h/\n" + name.substr(0, 80) + "\n" + name.substr(80, 80) + "\n" + name.substr(160) + "/0.src: File too large");
}

// A dialog's message: each line longer than the width is folded on its own,
// the lines between keep their breaks, blank lines included.
TEST(StageErrorLinesTest, AMessageIsFoldedLineByLine) {
    const std::string path = "/" + std::string(30, 'a') + "/" + std::string(30, 'b') + "/libZARN.a";
    const struct {
        std::string text;
        std::size_t width;
        std::string shown;
    } cases[] = {
        {"", 10, ""},
        {"E2716\nshort\n\nlast", 5, "E2716\nshort\n\nlast"},
        {"E2716\nFailed to copy libZARN.a into " + path + ": No space left on device.\nThen make again", 80,
         "E2716\nFailed to copy libZARN.a into\n" + path + ": No\nspace left on device.\nThen make again"},
        {"one two three four\n", 10, "one two\nthree four\n"},
    };
    for (const auto& one : cases) EXPECT_EQ(Fold_Message(one.text, one.width), one.shown) << one.text;
}

TEST(FileStatisticsTest, LinesAndSizes) {
    test::TempDir dir;
    dir.write("empty.f", "");
    dir.write("two.f", "a\nb\n");
    dir.write("nul.f", std::string("a\n\0\n\n", 5));
    struct Case {
        std::string name;
        long lines;
        long long size;
    };
    for (const Case& c : {Case{"empty.f", 1, 0}, Case{"two.f", 3, 4}, Case{"nul.f", 2, 5}, Case{"missing.f", 0, 0}}) {
        const FileStatistics s = Count_File(dir.file(c.name));
        EXPECT_EQ(s.lines, c.lines) << c.name;
        EXPECT_EQ(s.size, c.size) << c.name;
    }
}

TEST(WorkFilesTest, WorkDirectoryOfAProjectFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"/p/heat.xzp", "/p/ZARN/heat"},
        {"heat.xzp", "./ZARN/heat"},
        {"/my work/a.b.xzp", "/my work/ZARN/a.b"},
        {"/heat", "/ZARN/heat"},
    };
    for (const auto& [file, work] : cases) EXPECT_EQ(Work_Directory_Of(file), work) << file;
    EXPECT_EQ(Get_Directory_Part("a.f"), ".");
}

// The work directories hold a database and a target: the umask may take
// more away, never give group or other write.
TEST(WorkFilesTest, DirectoriesAreWritableByTheUserAlone) {
    const fs::perms rx = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    const std::pair<mode_t, fs::perms> cases[] = {
        {027, rx},
        {002, rx | fs::perms::others_read | fs::perms::others_exec},
        {000, rx | fs::perms::others_read | fs::perms::others_exec},
        {077, fs::perms::owner_all},
    };
    for (const auto& [mask, expected] : cases) {
        SCOPED_TRACE(mask);
        test::TempDir dir;
        const mode_t old = umask(mask);
        const std::string work = Make_Work_Directory(dir.file("p.xzp"));
        std::string error;
        const bool made = Create_Directory(work + "/data", error);
        umask(old);
        EXPECT_EQ(work, dir.file("ZARN/p"));
        EXPECT_TRUE(made) << error;
        for (const std::string& path : {dir.file("ZARN"), work, work + "/data"})
            EXPECT_EQ(fs::status(path).permissions(), expected) << path;
        // An existing directory is fine.
        EXPECT_TRUE(Create_Directory(work, error)) << error;
    }
}

// The work tree of <dir>/p.xzp, with a database file in it, once `openUp`
// has let other accounts write in ZARN/p: its removal is refused, naming
// the directory and what to change, and nothing of it is gone.
void expectRemovalRefusedWhenOthersCanWrite(const test::TempDir& dir,
                                            const std::function<bool(const std::string& work)>& openUp) {
    const std::string work = Make_Work_Directory(dir.file("p.xzp"));
    fs::create_directories(work + "/data");
    dir.write("ZARN/p/data/0.src", "db\n");
    ASSERT_TRUE(openUp(work));
    std::string error;
    std::vector<std::string> kept;
    EXPECT_FALSE(Remove_Work_Directory(dir.file("p.xzp"), "Makefile", error, kept));
    EXPECT_EQ(error, "Directory " + work + " is not used for ZARN 77 files: other accounts can write in it: take "
                     "their write permission away (chmod go-w " + work + ")");
    EXPECT_TRUE(fs::exists(work + "/data/0.src"));
}

// A work tree another account can change is not removed from: one whose
// ZARN/<name> others can write in, or that another account made first in
// a sticky project directory (it could swap a directory of its own in
// while the removal walks it).
TEST(WorkFilesTest, RemovalRefusesATreeOtherAccountsCanChange) {
    test::TempDir dir;
    expectRemovalRefusedWhenOthersCanWrite(dir, [](const std::string& work) {
        fs::permissions(work, fs::perms::others_write, fs::perm_options::add);
        return true;
    });

    if (geteuid() != 0) GTEST_SKIP() << "another account's tree needs root";
    const passwd* other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    const std::string shared = dir.file("shared");
    fs::create_directories(shared + "/ZARN/p/data");
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(chown((shared + "/ZARN").c_str(), other->pw_uid, other->pw_gid), 0);
    std::string error;
    std::vector<std::string> kept;
    EXPECT_FALSE(Remove_Work_Directory(shared + "/p.xzp", "Makefile", error, kept));
    EXPECT_EQ(error, "Directory " + shared + "/ZARN/p is not used for ZARN 77 files: it is reached through " +
                         shared + "/ZARN, which belongs to another account: remove it or choose another directory");
    EXPECT_TRUE(fs::exists(shared + "/ZARN/p/data"));
}

// Group write is the user's alone when the group is private to the user
// (umask 002 with a group of one's own): such a work tree is removed, and a
// build's directories are made and claimed in a project directory of that
// kind. A group with another member is refused, naming what to change.
TEST(WorkFilesTest, GroupWriteIsRefusedOnlyWhenTheGroupHasAnotherMember) {
    auto give = [](const std::string& path, gid_t group) {
        return chown(path.c_str(), geteuid(), group) == 0 && chmod(path.c_str(), 0775) == 0;
    };
    if (const std::optional<gid_t> group = test::privateGroupOfUser()) {
        test::TempDir dir;
        const std::string project = dir.file("project");
        fs::create_directories(project);
        ASSERT_TRUE(give(project, *group));
        std::string work;
        std::string error;
        ASSERT_TRUE(Make_Work_Directory(project + "/p.xzp", work, error)) << error;
        for (const std::string& path : {project + "/ZARN", work}) ASSERT_TRUE(give(path, *group));
        DirectoryClaim claim = claimAndLock(work + "/data", PipelineDirectory::database, LockInheritance::none);
        EXPECT_TRUE(claim.taken()) << claimFailureText(work + "/data", PipelineDirectory::database, claim);
        claim.lock.release();
        std::vector<std::string> kept;
        EXPECT_TRUE(Remove_Work_Directory(project + "/p.xzp", "Makefile", error, kept)) << error;
        EXPECT_FALSE(fs::exists(work));
    }
    const std::optional<gid_t> shared = test::sharedGroupOfUser();
    if (!shared) GTEST_SKIP() << "no group with another member can be given to a directory";
    test::TempDir dir;
    expectRemovalRefusedWhenOthersCanWrite(dir, [&](const std::string& work) { return give(work, *shared); });
}

// The work directory is made only where no other account chose the way: a
// ZARN that is another account's link in a sticky project directory leads
// nowhere, and nothing is made where it points.
TEST(WorkFilesTest, NothingIsMadeThroughAnotherAccountsLink) {
    if (geteuid() != 0) GTEST_SKIP() << "another account's link needs root";
    const passwd* other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    test::TempDir dir;
    const std::string shared = dir.file("shared");
    const std::string elsewhere = dir.file("elsewhere");
    fs::create_directories(shared);
    fs::create_directories(elsewhere);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory_symlink(elsewhere, shared + "/ZARN");
    ASSERT_EQ(lchown((shared + "/ZARN").c_str(), other->pw_uid, other->pw_gid), 0);
    (void)Make_Work_Directory(shared + "/p.xzp");
    EXPECT_FALSE(fs::exists(elsewhere + "/p")) << "made through the link";
    std::string work;
    std::string error;
    EXPECT_FALSE(Make_Work_Directory(shared + "/p.xzp", work, error));
    EXPECT_EQ(error, "Directory " + shared + "/ZARN is not used for ZARN 77 files: it is reached through " + shared +
                         "/ZARN, which belongs to another account: remove it or choose another directory");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Removing a project takes what the pipeline wrote and keeps the user's
// own files: its database goes, its target loses the files its record lists
// unchanged and what the Makefile built; a file the user added or changed,
// a link (never followed) and a subdirectory stay, named.
TEST(WorkFilesTest, RemovalTakesThePipelinesFilesAndKeepsTheUsers) {
    test::TempDir dir;
    const std::string work = Make_Work_Directory(dir.file("p.xzp"));
    const std::string data = work + "/data";
    const std::string target = work + "/parallel";
    for (const auto& [path, kind] : {std::pair{data, PipelineDirectory::database}, {target, PipelineDirectory::target}})
        ASSERT_TRUE(claimAndLock(path, kind, LockInheritance::none).taken());
    // A database of many files: the removal says how far it is.
    for (int i = 0; i < 1200; ++i) dir.write("ZARN/p/data/" + std::to_string(i) + ".ins", "");
    for (const char* name : {"master.prj", "Makefile.cfg", "master00.f"}) dir.write("ZARN/p/parallel/" + std::string(name), name);
    ASSERT_TRUE([&] {
        std::string failed;
        return recordTargetFiles(target, "Makefile", {}, failed);
    }());
    dir.write("ZARN/p/parallel/master00.o", "built");
    dir.write("ZARN/p/parallel/Makefile.cfg", "the user's change");
    dir.write("ZARN/p/parallel/results.dat", "output");
    fs::create_directories(target + "/notes");
    fs::create_directory(dir.file("keep"));
    dir.write("keep/precious.f", "user's\n");
    fs::create_symlink(dir.file("keep/precious.f"), target + "/link.f");
    dir.write("ZARN/p/todo.txt", "mine");

    const std::vector<std::string> expected = {"parallel/Makefile.cfg", "parallel/link.f", "parallel/notes",
                                               "parallel/results.dat", "todo.txt"};
    EXPECT_EQ(Work_Directory_Kept(dir.file("p.xzp"), "Makefile"), expected);
    std::vector<std::size_t> heard;
    std::vector<std::string> kept;
    std::string error;
    ASSERT_TRUE(Remove_Work_Directory(dir.file("p.xzp"), "Makefile", error, kept,
                                      [&](std::size_t n) { heard.push_back(n); }))
        << error;
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(heard, (std::vector<std::size_t>{500, 1000}));
    EXPECT_FALSE(fs::exists(data));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(target)) left.insert(entry.path().filename().string());
    // The mark stays with them: the directory is still the pipeline's for the next build.
    EXPECT_EQ(left, (std::set<std::string>{".zarn", "Makefile.cfg", "link.f", "notes", "results.dat"}));
    EXPECT_EQ(dir.read("keep/precious.f"), "user's\n");
    EXPECT_EQ(dir.read("ZARN/p/todo.txt"), "mine");
}

// A directory that a run holds refuses the removal in the lock's words,
// before anything of the project is removed; a database's entries that are
// not the pipeline's stay.
TEST(WorkFilesTest, RemovalWaitsForNoRunAndKeepsWhatIsNotTheDatabases) {
    test::TempDir dir;
    const std::string work = Make_Work_Directory(dir.file("p.xzp"));
    const std::string data = work + "/data";
    const std::string target = work + "/pragmas";
    DirectoryClaim database = claimAndLock(data, PipelineDirectory::database, LockInheritance::byStages);
    ASSERT_TRUE(database.taken());
    dir.write("ZARN/p/data/0.src", "x");
    DirectoryClaim held = claimAndLock(target, PipelineDirectory::target, LockInheritance::byStages);
    ASSERT_TRUE(held.taken());
    database.lock.release();
    std::vector<std::string> kept;
    std::string error;
    EXPECT_FALSE(Remove_Work_Directory(dir.file("p.xzp"), "Makefile", error, kept));
    EXPECT_EQ(error, "Target directory " + target + " is in use by another ZARN 77 run");
    EXPECT_TRUE(fs::exists(data + "/0.src"));

    held.lock.release();
    fs::create_directory(dir.file("keep"));
    fs::create_directory_symlink(dir.file("keep"), data + "/link");
    ASSERT_TRUE(Remove_Work_Directory(dir.file("p.xzp"), "Makefile", error, kept)) << error;
    EXPECT_EQ(kept, std::vector<std::string>{"data/link"});
    EXPECT_FALSE(fs::exists(data + "/0.src"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(dir.file("keep")));
    // Nothing left of the project's: the work directory goes too.
    fs::remove(data + "/link");
    kept.clear();
    ASSERT_TRUE(Remove_Work_Directory(dir.file("p.xzp"), "Makefile", error, kept)) << error;
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(Remove_Work_Directory(dir.file("p.xzp"), "Makefile", error, kept)) << "nothing there, nothing to do";
}

// Clearing a target removes what the build recorded in its mark as written
// and what the generated Makefile built, keeps aside what the user changed
// since, and leaves the user's own files: an output file, a folder of notes.
TEST(WorkFilesTest, ClearingATargetKeepsTheUsersFiles) {
    test::TempDir dir;
    const std::string target = dir.file("parallel");
    const std::string tag = "C-------------------------------------------------------------------------zarn\n";
    std::string error;
    ASSERT_TRUE(Clear_Target_Directory(target, "Makefile", error)) << error;
    EXPECT_TRUE(isMark(dir.read("parallel/.zarn"), PipelineDirectory::target));
    // What a build writes, recorded as it does after its steps.
    dir.write("parallel/master00.f", tag + "      END\n");
    dir.write("parallel/Makefile", "#------zarn\nall:\n");
    for (const char* name : {"LOAD", "libZARN.a", "master.prj", "worker.prj"})
        dir.write(std::string("parallel/") + name, "x");
    std::string failed;
    ASSERT_TRUE(recordTargetFiles(target, "Makefile", {}, failed)) << failed;
    // Then the user builds, runs and edits.
    for (const char* name : {"master00.o", "heat.PRF", "master", "worker"}) dir.write(std::string("parallel/") + name, "x");
    dir.write("parallel/worker.prj", "the user's list\n");
    dir.write("parallel/results.dat", "the user's output\n");
    fs::create_directories(target + "/notes");
    dir.write("parallel/notes/a.txt", "notes\n");

    EXPECT_EQ(Built_Programs(target), (std::vector<std::string>{"master", "worker"}));
    std::vector<std::pair<std::string, std::string>> aside;
    ASSERT_TRUE(Clear_Target_Directory(target, "Makefile", error, &aside)) << error;
    EXPECT_EQ(aside, (std::vector<std::pair<std::string, std::string>>{{"worker.prj", "worker.prj.edited"}}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(target)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".zarn", "heat.PRF", "notes", "results.dat", "worker.prj.edited"}));
    EXPECT_EQ(dir.read("parallel/worker.prj.edited"), "the user's list\n");
    EXPECT_EQ(dir.read("parallel/notes/a.txt"), "notes\n");

    // With no record, a file of a generated name that carries no tag may be
    // the user's: kept aside too, never removed.
    dir.write("parallel/LOAD", "the user's loader\n");
    aside.clear();
    ASSERT_TRUE(Clear_Target_Directory(target, "Makefile", error, &aside)) << error;
    EXPECT_EQ(aside, (std::vector<std::pair<std::string, std::string>>{{"LOAD", "LOAD.edited"}}));
    EXPECT_EQ(dir.read("parallel/LOAD.edited"), "the user's loader\n");

    // The user's own Makefile, or a link at a generated name: refused, and
    // nothing removed.
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* name;
    };
    dir.write("precious", "keep me\n");
    const Case cases[] = {
        {"an untagged Makefile", [&] { dir.write("parallel/Makefile", "all:\n\tgfortran x.f\n"); }, "Makefile"},
        {"a link at a generated source",
         [&] { fs::create_symlink(dir.file("precious"), target + "/master01.f"); }, "master01.f"},
    };
    for (const Case& c : cases) {
        c.plant();
        dir.write("parallel/net.inc", "x");
        EXPECT_FALSE(Clear_Target_Directory(target, "Makefile", error)) << c.what;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_TRUE(fs::exists(target + "/net.inc")) << c.what;
        fs::remove(target + "/" + c.name);
    }
    EXPECT_EQ(dir.read("precious"), "keep me\n");
    // A target that is itself a link is not the project's.
    fs::remove_all(target);
    fs::create_directory(dir.file("elsewhere"));
    fs::create_directory_symlink(dir.file("elsewhere"), target);
    EXPECT_FALSE(Clear_Target_Directory(target, "Makefile", error));
    EXPECT_FALSE(fs::exists(dir.file("elsewhere/.zarn")));
}

// What a target holds, name by name: a file's bytes, "<dir>" or "<link>".
std::map<std::string, std::string> targetContents(const std::string& dir) {
    std::map<std::string, std::string> held;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            held[name] = "<link>";
        else if (entry.is_directory())
            held[name] = "<dir>";
        else
            held[name] = test::readText(entry.path().string());
    }
    return held;
}

// A target built by one front door is cleared by the other alike: the same
// files go, the same are kept aside, the user's own stay, and a file of the
// user's under a name the build writes is refused in the same words.
TEST(WorkFilesTest, TheDriverAndTheGuiClearATargetAlike) {
    registerDriverMessages();
    const std::string tag = "C" + std::string(72, '-') + "zarn\n";
    const auto built = [&](const std::string& target) {
        for (const auto& [name, text] : std::map<std::string, std::string>{
                 {"master00.f", tag + "      END\n"}, {"Makefile", "#" + tag + "all:\n"}, {"LOAD", "loader"},
                 {"worker.prj", "/src/a.f\n"}})
            test::writeText(target + "/" + name, text);
        std::string failed;
        ASSERT_TRUE(recordTargetFiles(target, "Makefile", {}, failed)) << failed;
        // Then the user builds, runs and edits.
        for (const char* name : {"master00.o", "master", "heat.PRF"}) test::writeText(target + "/" + name, "x");
        test::writeText(target + "/worker.prj", "the user's list\n");
        test::writeText(target + "/results.dat", "the user's output\n");
        test::writeText(target + "/notes/run1.txt", "fast\n");
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& target)> make;
        std::vector<std::pair<std::string, std::string>> aside;
        const char* refused;
        std::vector<std::string> left;  // when not refused
    };
    const Case cases[] = {
        {"built, run and edited", built, {{"worker.prj", "worker.prj.edited"}}, "",
         {".zarn", "heat.PRF", "notes", "results.dat", "worker.prj.edited"}},
        {"a runtime copy no record lists",
         [](const std::string& target) { test::writeText(target + "/LOAD", "the user's loader\n"); },
         {{"LOAD", "LOAD.edited"}}, "", {".zarn", "LOAD.edited"}},
        {"a Makefile of the user's that no build wrote",
         [](const std::string& target) {
             test::writeText(target + "/results.dat", "the user's output\n");
             test::writeText(target + "/Makefile", "all:\n\tgfortran *.f\n");
         },
         {}, "Makefile", {}},
        {"a link at a generated source",
         [&](const std::string& target) {
             built(target);
             fs::create_symlink(target + "/results.dat", target + "/master01.f");
         },
         {}, "master01.f", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string gui = dir.file("gui");
        const std::string driver = dir.file("driver");
        for (const std::string& target : {gui, driver}) {
            test::writeText(target + "/.zarn", directoryMarkText(PipelineDirectory::target));
            c.make(target);
        }
        const auto before = targetContents(gui);
        // The driver ends its run on a refusal: it clears in a child.
        const test::ChildRun run = test::runChild([&] { clearDirectory(driver, "Makefile"); });
        std::string error;
        std::vector<std::pair<std::string, std::string>> aside;
        const bool cleared = Clear_Target_Directory(gui, "Makefile", error, &aside);
        EXPECT_EQ(targetContents(gui), targetContents(driver));
        EXPECT_EQ(aside, c.aside);
        if (std::string(c.refused).empty()) {
            EXPECT_TRUE(cleared) << error;
            EXPECT_TRUE(run.returned) << run.err;
            for (const auto& [name, newName] : c.aside)
                EXPECT_NE(run.err.find(driver + "/" + name), std::string::npos) << run.err;
            std::vector<std::string> left;
            for (const auto& [name, text] : targetContents(gui)) left.push_back(name);
            EXPECT_EQ(left, c.left);
        } else {
            EXPECT_FALSE(cleared);
            EXPECT_EQ(error, foreignDirectoryText(gui, c.refused));
            EXPECT_EQ(run.err, "2126 : **Error** " + foreignDirectoryText(driver, c.refused) + "\n");
            EXPECT_EQ(targetContents(gui), before) << "nothing touched";
        }
    }
}

TEST(WorkFilesTest, StageFileAndLists) {
    test::TempDir dir;
    EXPECT_EQ(Read_Stage_Number(dir.path()), 0);
    EXPECT_TRUE(Write_Stage_Number(dir.path(), 3));
    EXPECT_EQ(dir.read("stage"), "3\n");
    EXPECT_EQ(Read_Stage_Number(dir.path()), 3);
    EXPECT_FALSE(Write_Stage_Number(dir.file("none"), 1));

    std::string error;
    EXPECT_FALSE(Append_Lines(dir.file("master.prj"), {"x.f"}, error)) << "a list that is not there is skipped";
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Write_Lines(dir.file("master.prj"), {"/a/b c.f", "d.f"}, error)) << error;
    EXPECT_TRUE(Append_Lines(dir.file("master.prj"), {"extra.f"}, error));
    EXPECT_EQ(dir.read("master.prj"), "/a/b c.f\nd.f\nextra.f\n");

    // A full disk at the write or at its sync, whether the list is appended
    // to or written anew: said with its reason, never success, and the list
    // as it was, not cut.
    for (const OsCall call : {OsCall::write, OsCall::fsync}) {
        for (const bool append : {true, false}) {
            os_fail_nth(call, 1, ENOSPC);
            error.clear();
            EXPECT_FALSE(append ? Append_Lines(dir.file("master.prj"), {"more.f"}, error)
                                : Write_Lines(dir.file("master.prj"), {"more.f"}, error));
            os_fail_clear();
            EXPECT_EQ(error, std::strerror(ENOSPC)) << append;
            EXPECT_EQ(dir.read("master.prj"), "/a/b c.f\nd.f\nextra.f\n");
        }
    }
    // A line the list holds is not added again, first line or last: a list
    // that holds them all is not written at all (a full disk is no failure).
    os_fail_nth(OsCall::write, 1, ENOSPC);
    EXPECT_TRUE(Append_Lines(dir.file("master.prj"), {"/a/b c.f", "extra.f"}, error)) << error;
    os_fail_clear();
    EXPECT_TRUE(Append_Lines(dir.file("master.prj"), {"extra.f", "c.f", "more.f"}, error)) << error;
    EXPECT_EQ(dir.read("master.prj"), "/a/b c.f\nd.f\nextra.f\nc.f\nmore.f\n");
    os_fail_nth(OsCall::rename, 1, ENOSPC);
    std::string failed;
    EXPECT_FALSE(Write_Stage_Number(dir.path(), 4, failed, error));
    os_fail_clear();
    EXPECT_EQ(error, std::strerror(ENOSPC));
    EXPECT_EQ(Read_Stage_Number(dir.path()), 3);
}

TEST(WorkFilesTest, OnlyTripletsBelowTheConfigTree) {
    for (const char* good : {"Generic/f77", "PII-400-Linux/g77/mpi"}) EXPECT_TRUE(Is_Safe_Triplet(good)) << good;
    for (const char* bad : {"", "../../etc", "/etc", "Generic/../../x", "./Generic"})
        EXPECT_FALSE(Is_Safe_Triplet(bad)) << bad;
}

// The runtime copy names each file in the target's record before the copy
// is made. A record that cannot be written (a full disk at the mark) fails
// that file's copy, which is not made: copied, it would stand there with no
// record, and the next build would keep it aside as the user's. A copy
// whose own write fails leaves the record as it was. Either way the other
// file is still copied and recorded.
TEST(RuntimeCopyTest, ACopyIsMadeOnlyWithItsRecord) {
    struct Case {
        const char* what;
        long write;  // the write that fails, counted from the copy's start
        std::string failedFile;
    };
    const Case cases[] = {
        {"the record of libZARN.a", 1, "/.zarn"},
        {"the copy of libZARN.a", 2, "/libZARN.a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string install = dir.file("inst/");
        test::writeText(dir.file("inst/config/Generic/f77/libZARN.a"), "!<arch>\n");
        test::writeText(dir.file("inst/config/Generic/f77/LOAD"), "load\n");
        const std::string target = dir.file("target");
        fs::create_directories(target);
        ASSERT_TRUE(createMark(target, PipelineDirectory::target));
        os_fail_nth(OsCall::write, c.write, ENOSPC);
        const std::vector<RuntimeCopyFailure> failures = copyRuntimeFilesInto(install, "Generic/f77", target);
        os_fail_clear();
        std::string said;
        for (const RuntimeCopyFailure& failure : failures) said += failure.name + ": " + failure.error + "\n";
        ASSERT_EQ(failures.size(), 1u) << said;
        EXPECT_EQ(failures[0].kind, RuntimeCopyFailure::Kind::notCopied);
        EXPECT_EQ(failures[0].name, "libZARN.a");
        EXPECT_EQ(failures[0].error, target + c.failedFile + ": " + std::strerror(ENOSPC));
        EXPECT_FALSE(fs::exists(target + "/libZARN.a"));
        const TargetRecord record = decodeMarkRecord(readMark(target));
        EXPECT_FALSE(record.contains("libZARN.a"));
        EXPECT_TRUE(record.contains("LOAD"));
        EXPECT_EQ(dir.read("target/LOAD"), "load\n");
    }
}

// "Built:" comes from the Makefile that completed the build, as the target's
// record lists it: a Makefile the user changed, or one no build recorded,
// tells nothing of when a program was built.
TEST(WorkFilesTest, AProgramIsBuiltWhenItsRecordedMakefileWasWritten) {
    test::TempDir dir;
    const std::string target = dir.file("parallel");
    fs::create_directories(target);
    EXPECT_EQ(Program_Built_Time(target, "Makefile"), std::nullopt) << "no mark";
    ASSERT_TRUE(createMark(target, PipelineDirectory::target));
    const TargetRecord before = targetFingerprints(target, "Makefile");
    dir.write("parallel/Makefile", "# Makefile zarn\nall:\n");
    const struct timespec built[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (target + "/Makefile").c_str(), built, 0), 0);
    EXPECT_EQ(Program_Built_Time(target, "Makefile"), std::nullopt) << "not recorded";
    std::string failed;
    ASSERT_TRUE(recordTargetFiles(target, "Makefile", before, failed)) << failed;
    EXPECT_EQ(Program_Built_Time(target, "Makefile"), std::optional<std::time_t>(1000000000));
    EXPECT_EQ(Program_Built_Time(target, "Makefile.par"), std::nullopt) << "another Makefile's name";
    dir.write("parallel/Makefile", "# Makefile zarn\nall: mine\n");
    EXPECT_EQ(Program_Built_Time(target, "Makefile"), std::nullopt) << "edited since";
}

// Where a build starts: the rule the driver resumes by, over a database
// that two sources were analysed into and three stages completed.
struct AnalysedDatabase {
    AnalysedDatabase() {
        fs::create_directories(database);
        for (const char* name : {"a.f", "b.f"}) {
            dir.write(name, "      end\n");
            setTime(dir.file(name), 1000);
        }
        variant.files = {dir.file("a.f"), dir.file("b.f")};
        variant.readyLevel = 3;
        dir.write("db/project.prj", dir.file("a.f") + "\n" + dir.file("b.f") + "\n");
        dir.write("db/0.src", "");
        // Three stages completed as a build records them: the record
        // vouches for the files, then the stage file names the stages.
        std::string failed;
        EXPECT_TRUE(recordCompletedStages(database, 3, failed)) << failed;
        setTime(dir.file("db/0.src"), 2000);
    }
    static void setTime(const std::string& path, long seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    zarn::test::TempDir dir;
    const std::string database = dir.file("db");
    SourceVariant variant;
};

// The rebuild question says what Yes clears and runs again, why one would
// (a change of options), and what No does in the action asked for.
TEST(RebuildQuestionTest, SaysWhatEachAnswerDoes) {
    const std::string head =
        "Rebuild database?\n\n"
        "The database already holds the analysis of these sources.\n"
        "Yes clears it and runs every stage again with the options as they are now:\n"
        "a change of options takes effect only in a rebuilt database.\n";
    struct Case {
        int stage;
        bool infoOnly, pragma;
        const char* no;
    };
    const Case cases[] = {
        {5, true, false, "No loads the analysis as it is."},
        {7, true, false, "No loads the analysis as it is."},
        {7, false, true, "No keeps it and offers the copies with pragmas made from it."},
        {5, false, false, "No builds the parallel program from it as it is."},
        {6, false, false, "No builds the parallel program from it as it is."},
        {7, false, false, "No keeps it and the parallel program built from it."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rebuild_Question(c.stage, c.infoOnly, c.pragma), head + c.no) << c.stage << c.infoOnly << c.pragma;
}

TEST(BuildStartTest, OnlyAnUnchangedCleanDatabaseIsResumed) {
    struct Case {
        const char* what;
        std::function<void(AnalysedDatabase&)> change;
        int start;
        std::string unfinished;
    };
    const Case cases[] = {
        {"unchanged", [](AnalysedDatabase&) {}, 3, ""},
        {"complete", [](AnalysedDatabase& t) { t.dir.write("db/stage", "7\n"); }, 7, ""},
        {"a stage count past the last", [](AnalysedDatabase& t) { t.dir.write("db/stage", "8\n"); }, 0, ""},
        {"nothing completed", [](AnalysedDatabase& t) { t.dir.write("db/stage", "0\n"); }, 0, ""},
        {"no stage file, whatever the session remembers",
         [](AnalysedDatabase& t) { fs::remove(t.dir.file("db/stage")); }, 0, ""},
        {"a source as old as 0.src", [](AnalysedDatabase& t) { AnalysedDatabase::setTime(t.dir.file("b.f"), 2000); }, 3, ""},
        {"a source changed after 0.src", [](AnalysedDatabase& t) { AnalysedDatabase::setTime(t.dir.file("b.f"), 2001); }, 0, ""},
        {"the sources in another order",
         [](AnalysedDatabase& t) { std::swap(t.variant.files[0], t.variant.files[1]); }, 0, ""},
        {"a source more", [](AnalysedDatabase& t) { t.variant.files.push_back(t.dir.file("a.f")); }, 0, ""},
        {"no 0.src", [](AnalysedDatabase& t) { fs::remove(t.dir.file("db/0.src")); }, 0, ""},
        {"a container a killed stage left open", [](AnalysedDatabase& t) { t.dir.write("db/all.out", ""); }, 0,
         "all.out was not closed cleanly"},
        {"a file that is no container under a container's name",
         [](AnalysedDatabase& t) { t.dir.write("db/io.out", "not a container, just text\n"); }, 0,
         "io.out is not a database container"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysedDatabase t;
        c.change(t);
        const ResumeDecision decision = Build_Start(t.database, t.variant);
        EXPECT_EQ(decision.completed, c.start);
        EXPECT_EQ(decision.unfinished, c.unfinished);
        EXPECT_EQ(decision.unreadableSource, "");
    }
    // A source that is gone cannot be judged: the build stops and names it.
    AnalysedDatabase t;
    fs::remove(t.dir.file("b.f"));
    const ResumeDecision gone = Build_Start(t.database, t.variant);
    EXPECT_EQ(gone.completed, 0);
    EXPECT_EQ(gone.unreadableSource, t.dir.file("b.f"));
}

// The driver, run on the same sources, decides as the GUI does on a database
// whose container a killed stage left open, and says why.
TEST(BuildStartTest, TheDriverRefusesTheUnclosedDatabaseAlike) {
    registerDriverMessages();
    AnalysedDatabase t;
    const std::string& database = t.database;
    SourceVariant& variant = t.variant;
    DriverState state;
    state.options.databaseDir = database;
    state.commandLineFiles = variant.files;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readStageFile(state), 3);
    EXPECT_EQ(Build_Start(database, variant).completed, 3);
    (void)testing::internal::GetCapturedStderr();

    t.dir.write("db/all.out", "");
    EXPECT_EQ(Build_Start(database, variant).completed, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(readStageFile(state), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "3132 : **Warning** Database " + database +
                  " was left unfinished: all.out was not closed cleanly; processing starts afresh\n");
}

}  // namespace
}  // namespace zarn::xgui
