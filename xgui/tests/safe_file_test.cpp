// The safe writes of the GUI without a display: a link planted at any name
// written leaves what it points at unchanged; saves keep permissions, write
// through the user's own link, and fall back to writing in place.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/pipeline_files.h"
#include "testing/child.h"
#include "testing/files.h"
#include "testing/planted.h"
#include "testing/run.h"
#include "testing/temp_dir.h"
#include "core/ini_store.h"
#include "core/safe_file.h"
#include "xgui/core/startup.h"
#include "xgui/run/work_files.h"
#include "zivid/nfile_os.h"

namespace zarn::xgui {
namespace {

namespace fs = std::filesystem;

// Who the unwritable-directory case runs as: this user, or "nobody" as root.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};
Account secondAccount() {
    if (geteuid() != 0) return {geteuid(), getegid()};
    const passwd* entry = getpwnam("nobody");
    if (entry == nullptr) return {65534, 65534};
    return {entry->pw_uid, entry->pw_gid};
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

mode_t permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every name the GUI's files are written under, with a link planted there
// that points at a file of the user's: the write replaces the link and the
// user's file stays as it was.
TEST(SafeFileTest, APlantedLinkIsReplacedNeverFollowed) {
    test::TempDir dir;
    const std::string precious = dir.write("precious", "the user's own\n");
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> write;
    };
    IniStore ini;
    const Case cases[] = {
        {"default.xzarn",
         [&](const std::string& path) {
             ini.Set_Ini_String(path, "Config", "ide", "1");
             return ini.Write_Ini_File(path);
         }},
        {"p.xzp",
         [&](const std::string& path) {
             ini.Set_Ini_String(path, "Project", "name", "p");
             return ini.Write_Ini_File(path);
         }},
        {"stage", [](const std::string& path) { return Write_Stage_Number(Get_Directory_Part(path), 3); }},
        {"project.prj",
         [](const std::string& path) {
             std::string error;
             return Write_Lines(path, {"a.f"}, error);
         }},
        {"LOAD",
         [&](const std::string& path) {
             std::string error;
             return Copy_File(dir.write("installed", "#!/bin/sh\n"), path, error);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        fs::create_symlink(precious, path);
        EXPECT_TRUE(c.write(path)) << c.name;
        EXPECT_FALSE(fs::is_symlink(path)) << c.name;
        EXPECT_EQ(test::readText(precious), "the user's own\n") << c.name;
    }
    EXPECT_EQ(test::readText(dir.file("stage")), "3\n");
    // An appended list is never written through a link either.
    fs::create_symlink(precious, dir.file("master.prj"));
    std::string error;
    EXPECT_FALSE(Append_Lines(dir.file("master.prj"), {"extra.f"}, error));
    EXPECT_EQ(test::readText(precious), "the user's own\n");
    // Nothing is left behind beside them but the record of the database's
    // files that the stage file's write brings with it.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"precious", "installed", "default.xzarn", "p.xzp", "stage", "stages.zarn",
                                            "project.prj", "LOAD", "master.prj"}));
}

// The GUI killed while it replaces a file of a database or target directory
// leaves the new file behind. The driver must take it for the pipeline's
// own and remove it: as a file of the user's it would refuse the database,
// and keep it in the target for ever.
TEST(SafeFileTest, AKilledSaveLeavesWhatTheDriverRemoves) {
    test::TempDir dir;
    const std::string database = dir.file("zarn.tmp");
    const std::string target = dir.file("ZARN");
    fs::create_directories(database);
    test::writeText(target + "/.zarn", directoryMarkText(PipelineDirectory::target));
    test::writeText(target + "/master.prj", "/src/a.f\n");  // new since the record: the mark is rewritten
    const std::string installed = dir.write("installed", std::string(4096, 'x'));
    struct Case {
        const char* what;
        const std::string& directory;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"stage file", database, [&] { (void)Write_Stage_Number(database, 3); }},
        {"project list", database,
         [&] {
             std::string error;
             (void)Write_Lines(database + "/project.prj", {"/src/a.f"}, error);
         }},
        {"LOAD", target,
         [&] {
             std::string error;
             (void)Copy_File(installed, target + "/LOAD", error);
         }},
        {"libZARN.a", target,
         [&] {
             std::string error;
             (void)Copy_File(installed, target + "/libZARN.a", error);
         }},
        {"target's record", target,
         [&] {
             std::string failed;
             (void)recordTargetFiles(target, "Makefile", {}, failed);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::string> before = namesIn(c.directory);
        ASSERT_TRUE(test::killedWhileWriting(c.write));
        std::vector<std::string> left;
        const std::set<std::string> after = namesIn(c.directory);
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
        ASSERT_EQ(left.size(), 1u);
        if (&c.directory == &database) {
            EXPECT_TRUE(isDatabaseTemporaryName(left[0])) << left[0];
        } else {
            const TargetClearing plan = planTargetClearing(target, "Makefile");
            EXPECT_TRUE(plan.refused.empty()) << plan.refused;
            EXPECT_NE(std::find(plan.remove.begin(), plan.remove.end(), left[0]), plan.remove.end()) << left[0];
        }
    }
}

// Every whole-file write of both programs goes through the file layer's one
// writer and its fault seam: a full disk, a failed sync or rename leaves the
// old file whole and no temporary behind, and says why.
TEST(SafeFileTest, FailuresThroughTheSeamLeaveTheOldFileWhole) {
    test::TempDir dir;
    const std::string stage = dir.file("stage");
    const std::string load = dir.file("LOAD");
    const std::string runtime = dir.file("runtime");
    dir.write("stage", "3\n");
    dir.write("LOAD", "old loader\n");
    dir.write("runtime", "new loader\n");
    struct Row {
        const char* what;
        OsCall call;
        int error;
    };
    const Row rows[] = {
        {"a full disk", OsCall::write, ENOSPC},
        {"no room for the new file", OsCall::mkstemp, ENOSPC},
        {"a failed sync", OsCall::fsync, EIO},
        {"a failed rename", OsCall::rename, EIO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        os_fail_nth(row.call, 1, row.error);
        EXPECT_FALSE(Replace_File(stage, "4\n", TemporaryName::pipeline, error));
        os_fail_nth(row.call, 1, row.error);
        std::string copyError;
        EXPECT_FALSE(Copy_File_Safely(runtime, load, TemporaryName::pipeline, copyError));
        os_fail_clear();
        EXPECT_NE(error.find(std::strerror(row.error)), std::string::npos) << error;
        EXPECT_NE(copyError.find(std::strerror(row.error)), std::string::npos) << copyError;
        EXPECT_EQ(dir.read("stage"), "3\n");
        EXPECT_EQ(dir.read("LOAD"), "old loader\n");
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"LOAD", "runtime", "stage"}));
    }
    std::string error;
    EXPECT_TRUE(Copy_File_Safely(runtime, load, TemporaryName::pipeline, error)) << error;
    EXPECT_EQ(dir.read("LOAD"), "new loader\n");
}

// A writer killed at any point of a replacement, stopped at the file
// layer's pause point and killed there: the old file stays whole, the only
// thing beside it is a temporary the driver removes, and the next write
// succeeds.
TEST(SafeFileTest, AWriterKilledMidWayLeavesTheOldFileWhole) {
    test::TempDir dir;
    const std::string stage = dir.write("stage", "3\n");
    for (const OsCall pauseAt : {OsCall::mkstemp, OsCall::write, OsCall::fsync, OsCall::rename}) {
        SCOPED_TRACE(static_cast<int>(pauseAt));
        const bool killed = test::killedWhenStopped(
            [&] {
                os_pause_nth(pauseAt, 1);
                std::string error;
                (void)Replace_File(stage, "4\n", TemporaryName::pipeline, error);
            },
            [&] { EXPECT_EQ(dir.read("stage"), "3\n") << "while the writer stands"; });
        ASSERT_TRUE(killed);
        EXPECT_EQ(dir.read("stage"), "3\n");
        for (const std::string& name : namesIn(dir.path()))
            if (name != "stage") {
                EXPECT_TRUE(isDatabaseTemporaryName(name)) << name;
                fs::remove(dir.file(name));
            }
    }
    std::string error;
    EXPECT_TRUE(Replace_File(stage, "4\n", TemporaryName::pipeline, error)) << error;
    EXPECT_EQ(dir.read("stage"), "4\n");
}

TEST(SafeFileTest, ReplacingKeepsPermissions) {
    test::TempDir dir;
    const std::string path = dir.write("p.xzp", "[Project]\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    std::string error;
    ASSERT_TRUE(Replace_File(path, "[Project]\nname=x\n", TemporaryName::hidden, error)) << error;
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_FALSE(Replace_File(dir.file("none/p.xzp"), "x", TemporaryName::hidden, error));
    EXPECT_NE(error.find("none"), std::string::npos) << error;
}

// The editor's save: the backup replaces a link at its name, the user's own
// link to a source stays a link, the file keeps its mode, and a file with a
// second name is rewritten in place so that both names see the new text.
TEST(SafeFileTest, EditorSaveBackupAndLinks) {
    test::TempDir dir;
    const std::string real = dir.write("real.f", "old\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string precious = dir.write("precious.bak", "the user's own backup\n");
    fs::create_symlink(precious, dir.file("real.f.bak"));
    fs::create_symlink(real, dir.file("link.f"));

    SaveOutcome outcome = Save_Text_File(dir.file("link.f"), "new\n", true);
    ASSERT_TRUE(outcome.saved) << outcome.error;
    EXPECT_FALSE(outcome.inPlace);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.f")));
    EXPECT_EQ(test::readText(real), "new\n");
    EXPECT_EQ(permissions(real), 0640u);
    EXPECT_EQ(outcome.backupPath, real + ".bak");
    EXPECT_FALSE(fs::is_symlink(real + ".bak"));
    EXPECT_EQ(test::readText(real + ".bak"), "old\n");
    EXPECT_EQ(test::readText(precious), "the user's own backup\n");

    fs::create_hard_link(real, dir.file("second.f"));
    outcome = Save_Text_File(real, "third\n", false);
    ASSERT_TRUE(outcome.saved) << outcome.error;
    EXPECT_TRUE(outcome.inPlace);
    EXPECT_EQ(test::readText(dir.file("second.f")), "third\n");

    outcome = Save_Text_File(dir.file("none/x.f"), "x", false);
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.error.empty());
}

// A save in place writes through the file layer's one whole-file writer
// and its seam: a full disk, a failed cut of the old tail or a failed sync
// is reported with its reason, never taken for a save.
TEST(SafeFileTest, AFailedSaveInPlaceSaysWhy) {
    test::TempDir dir;
    const std::string real = dir.write("real.f", "old text, longer than the new\n");
    // A file with a second name is written in place, so both names see it.
    fs::create_hard_link(real, dir.file("second.f"));
    struct Row {
        OsCall call;
        int error;
    };
    for (const Row row : {Row{OsCall::write, ENOSPC}, Row{OsCall::ftruncate, EIO}, Row{OsCall::fsync, EIO}}) {
        SCOPED_TRACE(static_cast<int>(row.call));
        os_fail_nth(row.call, 1, row.error);
        const SaveOutcome outcome = Save_Text_File(real, "new\n", false);
        os_fail_clear();
        EXPECT_TRUE(outcome.inPlace);
        EXPECT_FALSE(outcome.saved);
        EXPECT_NE(outcome.error.find(std::strerror(row.error)), std::string::npos) << outcome.error;
    }
    const SaveOutcome outcome = Save_Text_File(real, "new\n", false);
    EXPECT_TRUE(outcome.saved) << outcome.error;
    EXPECT_EQ(test::readText(dir.file("second.f")), "new\n");
}

// In a directory the user cannot write, the file is written in place after
// its backup; without a backup that can be made there, the save says why and
// writes nothing. Run as another account when the tests run as root, whom
// no directory refuses.
TEST(SafeFileTest, AnUnwritableDirectoryIsWrittenInPlace) {
    test::TempDir dir;
    const Account account = secondAccount();
    // The other account must reach the directory.
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    const std::string place = dir.file("readonly");
    fs::create_directory(place);
    const std::string file = dir.write("readonly/a.f", "old\n");
    const std::string other = dir.write("readonly/b.f", "old b\n");
    const std::string backup = dir.write("readonly/a.f.bak", "");
    for (const std::string& path : {place, file, other, backup}) {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), account.uid, account.gid), 0) << path;
        }
    }
    fs::permissions(place, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const test::ChildRun run = test::runChild([&] {
        if (geteuid() == 0 && (setgid(account.gid) != 0 || setuid(account.uid) != 0)) _exit(3);
        const SaveOutcome withBackup = Save_Text_File(file, "new\n", true);
        if (!withBackup.saved || !withBackup.inPlace) _exit(4);
        const SaveOutcome noBackupPossible = Save_Text_File(other, "new b\n", true);
        if (noBackupPossible.saved || noBackupPossible.error.find("not writable") == std::string::npos) _exit(5);
        if (!Save_Text_File(other, "new b\n", false).saved) _exit(6);
        _exit(0);
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readText(file), "new\n");
    EXPECT_EQ(test::readText(backup), "old\n");
    EXPECT_EQ(test::readText(other), "new b\n");
    EXPECT_FALSE(fs::exists(other + ".bak"));
    fs::permissions(place, fs::perms::owner_all);
}

// A defaults file or project that another account can plant in a shared
// directory (a link to a private file of the user's, a pipe, a device, a file
// of its own, a huge file): the INI store reads nothing of it, says why, and
// the file written in its place holds only what the GUI set, never the
// private lines, with no more than a new file's permissions. The defaults
// search passes over it to the installation's file.
TEST(SafeFileTest, PlantedSettingsFilesAreNeitherReadNorCopied) {
    test::TempDir dir;
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string secret = dir.write("private", "secret=1\n[Options]\nnp=5\n");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    const std::string install = dir.file("zarn");
    fs::create_directory(install);
    test::writeText(install + "/default.xzarn", "[Options]\nnp=3\n");
    const Account other = secondAccount();
    const std::vector<test::PlantedFile> cases = test::plantedFiles(secret, other.uid, other.gid, kIniSizeLimit);
    const mode_t mask = umask(022);
    for (const test::PlantedFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string found = shared + "/default.xzarn";
        if (!c.plant(found)) {
            // Not a plant this process can make (a device, another account's
            // file without root): the store reads its stand-in by its own
            // name (and is never given it to write), and the search runs
            // where the stand-in is mounted at the name.
            ASSERT_FALSE(c.standIn.empty()) << "a plant no process may fail to make";
            IniStore ini;
            EXPECT_EQ(ini.Get_Ini_Int(c.standIn, "Options", "np", 8), 8);
            ASSERT_NE(ini.Refusal_Of(c.standIn), nullptr);
            EXPECT_EQ(ini.Refusal_Of(c.standIn)->why(), c.why);
            test::writeText(found, "");
            const test::ChildRun search = test::runChild([&] {
                if (!test::mountFilesPrivately({{c.standIn, found}})) {
                    std::printf("no mount namespace of its own\n");
                    return;
                }
                IniStore store;
                const ResolvedDefaults defaults = resolveGuiDefaults(store, shared + "/", "xzarn", install.c_str());
                std::printf("%s\n", defaults.path.value_or("(none)").c_str());
                for (const auto& note : defaults.notes) std::printf("%s: %s\n", note.path.c_str(), note.why.c_str());
            });
            fs::remove(found);
            EXPECT_TRUE(search.returned) << search.err;
            EXPECT_EQ(search.out, install + "/default.xzarn\n" + found + ": " + c.why + "\n");
            continue;
        }
        fs::remove(found);
        for (const char* name : {"default.xzarn", "p.xzp"}) {
            const std::string path = shared + "/" + name;
            ASSERT_TRUE(c.plant(path));
            IniStore ini;
            EXPECT_EQ(ini.Get_Ini_Int(path, "Options", "np", 8), 8);
            ASSERT_NE(ini.Refusal_Of(path), nullptr);
            EXPECT_EQ(ini.Refusal_Of(path)->why(), c.why);
            ini.Set_Ini_Int(path, "Config", "ide", 1);
            ASSERT_TRUE(ini.Write_Ini_File(path));
            EXPECT_EQ(test::readText(path), "[Config]\nide=1\n");
            EXPECT_EQ(permissions(path), 0644u);
            EXPECT_EQ(test::readText(secret), "secret=1\n[Options]\nnp=5\n");
            fs::remove(path);
        }
        // The search passes over the planted file and names it.
        ASSERT_TRUE(c.plant(found));
        IniStore ini;
        const ResolvedDefaults defaults = resolveGuiDefaults(ini, shared + "/", "xzarn", install.c_str());
        EXPECT_EQ(defaults.path, install + "/default.xzarn");
        ASSERT_EQ(defaults.notes.size(), 1u);
        EXPECT_EQ(defaults.notes[0].path, found);
        EXPECT_EQ(defaults.notes[0].why, c.why);
        fs::remove(found);
    }

    // The user's own file keeps its mode when written back, but never more
    // than a new file's: what was read goes nowhere more accounts can read.
    const std::string own = dir.write("own.xzarn", "[Options]\nnp=4\n");
    for (const auto& [before, after] : {std::pair{0600u, 0600u}, {0666u, 0644u}}) {
        ASSERT_EQ(chmod(own.c_str(), before), 0);
        IniStore ini;
        ini.Set_Ini_Int(own, "Options", "np", 5);
        ASSERT_TRUE(ini.Write_Ini_File(own));
        EXPECT_EQ(permissions(own), after);
    }
    umask(mask);
}

// In a directory the user cannot write, the backup is rewritten in place:
// a pipe put at its name by the directory's owner must not hold the save,
// and a file of the owner's must not receive the user's old text. Nothing is
// written then. Run as another account, the directory being root's.
TEST(SafeFileTest, ABackupNameAnotherAccountPlantedIsNeverWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a directory of another account";
    test::TempDir dir;
    const Account user = secondAccount();
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    const std::string place = dir.file("theirs");
    fs::create_directory(place);
    const std::string piped = dir.write("theirs/a.f", "old a\n");
    const std::string kept = dir.write("theirs/b.f", "old b\n");
    ASSERT_EQ(mkfifo((piped + ".bak").c_str(), 0666), 0);
    ASSERT_EQ(chmod((piped + ".bak").c_str(), 0666), 0);  // past the umask: the user may open it
    const std::string theirs = dir.write("theirs/b.f.bak", "theirs\n");
    fs::permissions(theirs, fs::perms::all);
    for (const std::string& path : {piped, kept}) {
        ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0) << path;
    }
    fs::permissions(place, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const test::ChildRun run = test::runChild([&] {
        if (setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(3);
        alarm(60);  // a save that hangs ends the child rather than the test
        const SaveOutcome toPipe = Save_Text_File(piped, "new a\n", true);
        if (toPipe.saved || toPipe.error.find("is not a regular file") == std::string::npos) _exit(4);
        const SaveOutcome toTheirs = Save_Text_File(kept, "new b\n", true);
        if (toTheirs.saved || toTheirs.error.find("belongs to another user") == std::string::npos) _exit(5);
        _exit(0);
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readText(piped), "old a\n");
    EXPECT_EQ(test::readText(kept), "old b\n");
    EXPECT_EQ(test::readText(theirs), "theirs\n");
}

}  // namespace
}  // namespace zarn::xgui
